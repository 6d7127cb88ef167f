#include "workbook_reader.h"

#include <unzip.h>

#include <pugixml.hpp>
#include <stdexcept>

namespace qardoa::helpers::testing {
namespace {

std::string Entry(unzFile Zip, const char* Name) {
  if (unzLocateFile(Zip, Name, 0) != UNZ_OK) return {};
  if (unzOpenCurrentFile(Zip) != UNZ_OK) throw std::runtime_error(Name);
  std::string data;
  char buffer[8192];
  int got = 0;
  while ((got = unzReadCurrentFile(Zip, buffer, sizeof buffer)) > 0) data.append(buffer, got);
  unzCloseCurrentFile(Zip);
  if (got < 0) throw std::runtime_error(Name);
  return data;
}

pugi::xml_document Parse(const std::string& Xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(Xml.data(), Xml.size(), pugi::parse_default | pugi::parse_ws_pcdata))
    throw std::runtime_error("bad XML");
  return doc;
}

std::vector<TCellStyle> Styles(const pugi::xml_document& Doc) {
  const pugi::xml_node root = Doc.child("styleSheet");
  std::vector<pugi::xml_node> fonts, fills, borders;
  for (pugi::xml_node n : root.child("fonts").children("font")) fonts.push_back(n);
  for (pugi::xml_node n : root.child("fills").children("fill")) fills.push_back(n);
  for (pugi::xml_node n : root.child("borders").children("border")) borders.push_back(n);
  std::vector<TCellStyle> styles;
  for (pugi::xml_node xf : root.child("cellXfs").children("xf")) {
    TCellStyle s;
    const pugi::xml_node font = fonts.at(xf.attribute("fontId").as_uint());
    s.Bold = static_cast<bool>(font.child("b"));
    s.Size = font.child("sz").attribute("val").as_double();
    s.Fill = fills.at(xf.attribute("fillId").as_uint())
                 .child("patternFill")
                 .child("fgColor")
                 .attribute("rgb")
                 .as_string();
    const pugi::xml_node border = borders.at(xf.attribute("borderId").as_uint());
    s.Left = border.child("left").attribute("style").as_string();
    s.Right = border.child("right").attribute("style").as_string();
    s.Top = border.child("top").attribute("style").as_string();
    s.Bottom = border.child("bottom").attribute("style").as_string();
    s.Align = xf.child("alignment").attribute("horizontal").as_string();
    s.Wrap = xf.child("alignment").attribute("wrapText").as_bool();
    styles.push_back(s);
  }
  return styles;
}

std::string Text(pugi::xml_node Node) {
  std::string text;
  for (const pugi::xpath_node& t : Node.select_nodes(".//t")) text += t.node().text().get();
  return text;
}

}  // namespace

bool TSheet::RowEmpty(int Row) const {
  const std::string suffix = std::to_string(Row);
  for (const auto& [ref, cell] : Cells) {
    const std::size_t digits = ref.find_first_of("0123456789");
    if (ref.substr(digits) == suffix) return false;
  }
  return true;
}

TSheet ReadWorkbook(const std::string& Path) {
  unzFile zip = unzOpen64(Path.c_str());
  if (!zip) throw std::runtime_error("not a ZIP file: " + Path);
  std::string workbookXml, stringsXml, sheetXml, stylesXml;
  try {
    workbookXml = Entry(zip, "xl/workbook.xml");
    stringsXml = Entry(zip, "xl/sharedStrings.xml");
    sheetXml = Entry(zip, "xl/worksheets/sheet1.xml");
    stylesXml = Entry(zip, "xl/styles.xml");
  } catch (...) {
    unzClose(zip);
    throw;
  }
  unzClose(zip);

  TSheet sheet;
  const pugi::xml_document workbook = Parse(workbookXml);
  sheet.Name = workbook.child("workbook").child("sheets").child("sheet").attribute("name").as_string();
  std::vector<std::string> strings;
  if (!stringsXml.empty()) {
    const pugi::xml_document doc = Parse(stringsXml);
    for (pugi::xml_node si : doc.child("sst").children("si")) strings.push_back(Text(si));
  }
  const std::vector<TCellStyle> styles = Styles(Parse(stylesXml));

  const pugi::xml_document doc = Parse(sheetXml);
  const pugi::xml_node root = doc.child("worksheet");
  for (pugi::xml_node col : root.child("cols").children("col")) {
    for (unsigned c = col.attribute("min").as_uint(); c <= col.attribute("max").as_uint(); ++c) {
      if (sheet.ColumnWidths.size() < c) sheet.ColumnWidths.resize(c);
      sheet.ColumnWidths[c - 1] = col.attribute("width").as_double();
    }
  }
  for (pugi::xml_node row : root.child("sheetData").children("row")) {
    const int r = row.attribute("r").as_int();
    sheet.Rows.push_back(r);
    sheet.Heights[r] = row.attribute("ht").as_string();
    for (pugi::xml_node c : row.children("c")) {
      TCell cell;
      cell.Style = styles.at(c.attribute("s").as_uint());
      const std::string type = c.attribute("t").as_string();
      if (type == "s") {
        cell.Text = strings.at(c.child("v").text().as_uint());
      } else if (type == "inlineStr") {
        cell.Text = Text(c.child("is"));
      } else if (c.child("v")) {
        cell.Text = c.child("v").text().get();
      } else {
        cell.Blank = true;
      }
      sheet.Cells[c.attribute("r").as_string()] = cell;
    }
  }
  for (pugi::xml_node m : root.child("mergeCells").children("mergeCell"))
    sheet.Merges.push_back(m.attribute("ref").as_string());
  return sheet;
}

}  // namespace qardoa::helpers::testing
