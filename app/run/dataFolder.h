#pragma once

// Finds the folder that holds gridmark's data files and makes the loaders read
// from it. A named folder is the only one tried. Otherwise, in this order: the
// working directory; a folder named data beside the program, so that the
// program and its data copied side by side run from any folder; the installed
// data folder, found from the program's own place so that a moved install
// still finds its data; and the build's data folder when the program runs
// from its build. The first folder holding every file that nothing can be
// drawn without (the shaders and the font) is taken: a folder holding other
// data files alone (a copied load list) is passed over, and one with a model
// or texture missing or damaged is still the data folder, whose loaders
// report what is wrong with it. When none is found, prints the places tried on
// standard error, with what each that holds some data files lacks, and
// returns false, having touched neither terminal nor display.
bool ChooseDataFolder(const char* pNamedFolder);

// The folder ChooseDataFolder took, as an absolute path where it can be
// resolved; empty before.
const char* ChosenDataFolder();
