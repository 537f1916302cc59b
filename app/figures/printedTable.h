#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Rows of cells, the first row the header, printed with each column as wide
// as its widest cell: the first column left-aligned, the others right-aligned.
void PrintAlignedTable(FILE* pStream, const std::vector<std::vector<std::string>>& rows);
