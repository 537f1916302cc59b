#pragma once

// Finds the folder that holds gridmark's data files and makes the loaders read
// from it. A named folder is the only one tried. Otherwise, in this order: the
// working directory; the installed data folder, found from the program's own
// place so that a moved install still finds its data; and the build's data
// folder when the program runs from its build. The first folder holding any
// one data file is taken: one with a file missing or damaged is still the data
// folder, and the loaders report what is wrong with it. When none is found,
// prints the places tried on standard error and returns false, having touched
// neither terminal nor display.
bool ChooseDataFolder(const char* pNamedFolder);

// The folder ChooseDataFolder took, as an absolute path where it can be
// resolved; empty before.
const char* ChosenDataFolder();
