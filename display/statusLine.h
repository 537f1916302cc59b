#pragma once

// A line on standard error, rewritten in place at most four times a second,
// for a display that nobody can see. Only a terminal gets it.
void StatusLineInit();
void StatusLineShow(const char* pText);
void StatusLineEnd();
