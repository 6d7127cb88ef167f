// Reads a saved workbook back (minizip and pugixml) into what the tests compare: the sheet
// name, rows with heights, cells with their texts and styles, merges and column widths.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qardoa::helpers::testing {

struct TCellStyle {
  std::string Left, Right, Top, Bottom;  // border styles, "" for none
  bool Bold = false;
  double Size = 0;
  std::string Fill;   // pattern foreground colour, "" for none
  std::string Align;  // horizontal alignment, "" for the default
  bool Wrap = false;

  bool Framed() const { return !Left.empty() && !Right.empty() && !Top.empty() && !Bottom.empty(); }
};

struct TCell {
  std::string Text;
  bool Blank = false;  // a styled cell without a value
  TCellStyle Style;
};

struct TSheet {
  std::string Name;
  std::vector<int> Rows;           // numbers of the rows present, in order
  std::map<int, std::string> Heights;  // row number -> ht as written
  std::map<std::string, TCell> Cells;  // "B2" -> cell
  std::vector<std::string> Merges;
  std::vector<double> ColumnWidths;  // A, B, … as written

  bool RowEmpty(int Row) const;
};

// Raises std::runtime_error when the file is not a readable workbook.
TSheet ReadWorkbook(const std::string& Path);

}  // namespace qardoa::helpers::testing
