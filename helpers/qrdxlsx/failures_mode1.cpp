#include "helpers/qrdxlsx/failures_mode1.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "framework/text/utf8_chars.h"

namespace qardoa::helpers {
namespace {

constexpr double kMillimetresPerPoint = 0.3528;
constexpr double kRowHeightMm = 4.5;
constexpr double kCountRowHeightMm = 9;
constexpr double kColumnWidthsMm[] = {31, 31, 43.5, 72.5, 47.5, 116.5};
constexpr std::uint32_t kGrey = 0xC0C0C0;
constexpr double kLabelFontSize = 12;

// Millimetres in points, to two decimals.
double Points(double Millimetres) {
  return std::round(Millimetres / kMillimetresPerPoint * 100) / 100;
}

// The writer takes column widths in pixels of a 96 dpi screen.
std::uint16_t Pixels(double Millimetres) {
  return static_cast<std::uint16_t>(std::lround(Points(Millimetres) * 96 / 72));
}

void Check(lxw_error Error, const char* Step) {
  if (Error != LXW_NO_ERROR) throw Exception(Format("%s: %s", Step, lxw_strerror(Error)));
}

// A file of our own outside the export and temporary folders that the writer fills; it is
// read back and removed whatever happens.
class TPrivateFile {
 public:
  TPrivateFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrdxlsx-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw EOSError("cannot create a private workbook file", errno);
    ::close(fd);
    fPath = std::move(pattern);
  }
  ~TPrivateFile() { ::unlink(fPath.c_str()); }
  TPrivateFile(const TPrivateFile&) = delete;
  TPrivateFile& operator=(const TPrivateFile&) = delete;

  const std::string& Path() const { return fPath; }
  std::string Read() const {
    std::ifstream in(fPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EOSError("cannot read the workbook back");
    return bytes;
  }

 private:
  std::string fPath;
};

struct TWorkbookCloser {
  void operator()(lxw_workbook* Workbook) const { workbook_close(Workbook); }
};
using TWorkbook = std::unique_ptr<lxw_workbook, TWorkbookCloser>;

lxw_format* ThinFrame(lxw_format* Format) {
  format_set_border(Format, LXW_BORDER_THIN);
  format_set_border_color(Format, LXW_COLOR_BLACK);
  return Format;
}

struct TStyles {
  lxw_format* Region;
  lxw_format* Label;
  lxw_format* CountCaption;
  lxw_format* Count;
  lxw_format* Header;
  lxw_format* FirstHeader;
  lxw_format* Left;
  lxw_format* Centre;

  explicit TStyles(lxw_workbook* Workbook) {
    Region = workbook_add_format(Workbook);
    format_set_font_size(Region, kLabelFontSize);
    format_set_bg_color(Region, kGrey);

    Label = ThinFrame(workbook_add_format(Workbook));
    format_set_align(Label, LXW_ALIGN_LEFT);
    format_set_font_size(Label, kLabelFontSize);
    format_set_bold(Label);
    format_set_bg_color(Label, kGrey);

    CountCaption = ThinFrame(workbook_add_format(Workbook));
    format_set_text_wrap(CountCaption);

    Count = ThinFrame(workbook_add_format(Workbook));
    format_set_align(Count, LXW_ALIGN_LEFT);

    Header = ThinFrame(workbook_add_format(Workbook));
    format_set_align(Header, LXW_ALIGN_CENTER);
    format_set_bold(Header);
    format_set_top(Header, LXW_BORDER_MEDIUM);

    FirstHeader = ThinFrame(workbook_add_format(Workbook));
    format_set_align(FirstHeader, LXW_ALIGN_CENTER);
    format_set_bold(FirstHeader);
    format_set_top(FirstHeader, LXW_BORDER_MEDIUM);
    format_set_left(FirstHeader, LXW_BORDER_MEDIUM);

    Left = ThinFrame(workbook_add_format(Workbook));
    format_set_align(Left, LXW_ALIGN_LEFT);

    Centre = ThinFrame(workbook_add_format(Workbook));
    format_set_align(Centre, LXW_ALIGN_CENTER);
  }
};

// The four texts of one failure, freed with the C heap as the consumer allocated them.
struct TFailureTexts {
  qrdxlsx_char* Device = nullptr;
  qrdxlsx_char* Date = nullptr;
  qrdxlsx_char* Object = nullptr;
  qrdxlsx_char* Address = nullptr;
  ~TFailureTexts() {
    std::free(Device);
    std::free(Date);
    std::free(Object);
    std::free(Address);
  }
};

bool IsSheetNameTrim(char32_t C) { return C <= U' ' || C == U'\''; }

void WriteText(lxw_worksheet* Sheet, lxw_row_t Row, lxw_col_t Column, const std::string& Text,
               lxw_format* Format) {
  Check(worksheet_write_string(Sheet, Row, Column, Text.c_str(), Format), "write");
}

}  // namespace

std::string ValidSheetName(std::string_view Label) {
  std::u32string chars = Utf8ToChars(Label);
  if (chars.size() > LXW_SHEETNAME_MAX) chars.resize(LXW_SHEETNAME_MAX);
  std::u32string kept;
  for (const char32_t c : chars) {
    if (std::u32string_view(U"\\/*[]?:").find(c) == std::u32string_view::npos) kept += c;
  }
  std::size_t first = 0;
  std::size_t last = kept.size();
  while (first < last && IsSheetNameTrim(kept[first])) ++first;
  while (last > first && IsSheetNameTrim(kept[last - 1])) --last;
  if (first == last) return "Лист1";
  return CharsToUtf8(std::u32string_view(kept).substr(first, last - first));
}

TReportExpFailuresMode1::TReportExpFailuresMode1(
    std::string aLabel, std::int32_t aCount, std::string aExpFileName,
    const TExportConsumerFailure* aConsumer, std::string aFileDir, std::string aLogin,
    std::string aPassword, std::string aTempFolder, TExportLogLevel aLogLevel,
    const TExportLogInfo* aProcLogInfo, const TExportLogErr* aProcLogErr)
    : AReportExp(std::move(aFileDir), std::move(aLogin), std::move(aPassword),
                 std::move(aTempFolder), aLogLevel, aProcLogInfo, aProcLogErr),
      fLabel(std::move(aLabel)),
      fCount(aCount),
      fConsumer(aConsumer),
      fExpFileName(std::move(aExpFileName)) {}

TExportResult TReportExpFailuresMode1::Build() {
  std::string image;
  try {
    image = BuildWorkbook();
  } catch (const std::exception& e) {
    LogErr(e, "Build");
    return erProcessError;
  }
  return SaveFile(image, fExpFileName);
}

std::string TReportExpFailuresMode1::BuildWorkbook() {
  if (!fConsumer.IsSet() || !fConsumer->Next) throw Exception("no failure consumer");
  TPrivateFile file;
  {
    TWorkbook workbook(workbook_new(file.Path().c_str()));
    if (!workbook) throw Exception("cannot create the workbook");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), ValidSheetName(fLabel).c_str());
    if (!sheet) throw Exception("cannot add the sheet");
    const TStyles styles(workbook.get());

    const std::int64_t rows = static_cast<std::int64_t>(fCount) + 5;
    for (std::int64_t row = 0; row < rows; ++row)
      Check(worksheet_set_row(sheet, static_cast<lxw_row_t>(row),
                              Points(row == 1 ? kCountRowHeightMm : kRowHeightMm), nullptr),
            "row height");
    for (lxw_col_t column = 0; column < std::size(kColumnWidthsMm); ++column)
      Check(worksheet_set_column_pixels(sheet, column, column, Pixels(kColumnWidthsMm[column]),
                                        nullptr),
            "column width");

    WriteText(sheet, 0, 0, "Область:", styles.Region);
    Check(worksheet_merge_range(sheet, 0, 1, 0, 2, fLabel.c_str(), styles.Label), "merge");
    WriteText(sheet, 1, 0, "Кол-во устройств в аварии связи:", styles.CountCaption);
    Check(worksheet_merge_range(sheet, 1, 1, 1, 2, std::to_string(fCount).c_str(), styles.Count),
          "merge");
    const char* headers[] = {"№ п/п", "П/Н устройства", "Дата аварии",
                             "Объект", "Район дислокации", "Адрес"};
    for (lxw_col_t column = 0; column < std::size(headers); ++column)
      WriteText(sheet, 2, column, headers[column],
                column == 0 ? styles.FirstHeader : styles.Header);

    for (std::int64_t n = 1;; ++n) {
      TFailureTexts texts;
      if (!fConsumer->Next(fConsumer->Context, &texts.Device, &texts.Date, &texts.Object,
                           &texts.Address))
        break;
      if (n > fCount) break;
      const auto row = static_cast<lxw_row_t>(2 + n);
      WriteText(sheet, row, 0, std::to_string(n), styles.Left);
      WriteText(sheet, row, 1, Utf16ToUtf8(texts.Device), styles.Left);
      WriteText(sheet, row, 2, Utf16ToUtf8(texts.Date), styles.Centre);
      WriteText(sheet, row, 3, Utf16ToUtf8(texts.Object), styles.Left);
      WriteText(sheet, row, 4, " ", styles.Left);
      WriteText(sheet, row, 5, Utf16ToUtf8(texts.Address), styles.Left);
      WriteText(sheet, row, 6, " ", nullptr);
    }
    const lxw_error saved = workbook_close(workbook.release());
    Check(saved, "save");
  }
  return file.Read();
}

}  // namespace qardoa::helpers
