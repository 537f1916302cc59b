/*
 * Prints rows in two passes, first finding the widest cell of each column, then padding to it,
 * with the first column aligned left and the others right.
 */
#include "app/figures/printedTable.h"

#include <algorithm>

void PrintAlignedTable(FILE* pStream, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const std::vector<std::string>& row : rows) {
    // Rows may differ in length, so the widths grow to the longest.
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  for (const std::vector<std::string>& row : rows) {
    std::string line;
    for (size_t column = 0; column < row.size(); ++column) {
      const std::string padding(widths[column] - row[column].size(), ' ');
      line += column == 0 ? row[column] + padding : "  " + padding + row[column];
    }
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    fprintf(pStream, "%s\n", line.c_str());
  }
}
