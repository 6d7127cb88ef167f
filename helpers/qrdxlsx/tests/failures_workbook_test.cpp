#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "framework/testing/test_files.h"
#include "helpers/qrdxlsx/failures_mode1.h"
#include "workbook_reader.h"

namespace qardoa::helpers {
namespace {

using testing::TFailure;
using testing::TFailureList;
using testing::TLogRecorder;
using testing::TSheet;

class FailuresWorkbookTest : public ::testing::Test {
 protected:
  TExportResult Export(const std::string& Label, std::int32_t Count, TFailureList& List,
                       TExportLogLevel Level = ellOn) {
    const TExportConsumerFailure consumer = List.Record();
    const TExportLogInfo info = Log.InfoRecord();
    const TExportLogErr err = Log.ErrRecord();
    TReportExpFailuresMode1 exporter(Label, Count, "r.xlsx", &consumer, ExportDir.Path(),
                                     "operator", "s3cret-pass", TempDir.Path() + "/", Level,
                                     &info, &err);
    return exporter.Build();
  }
  TSheet Sheet() const { return testing::ReadWorkbook(ExportDir.Path() + "/r.xlsx"); }

  test::TempFolder ExportDir{"qrdxlsx-export"};
  test::TempFolder TempDir{"qrdxlsx-temp"};
  TLogRecorder Log;
};

TEST_F(FailuresWorkbookTest, WithoutFailuresTheSheetHasItsHeaderAndTwoEmptyRows) {
  TFailureList list({{"1", "01.01.2024", "obj", "addr"}});
  ASSERT_EQ(Export("Север", 0, list), erSuccess);
  EXPECT_EQ(list.Calls(), 1);
  const TSheet sheet = Sheet();
  EXPECT_EQ(sheet.Name, "Север");
  EXPECT_EQ(sheet.Rows, (std::vector<int>{1, 2, 3, 4, 5}));
  for (const int row : {1, 3, 4, 5}) EXPECT_EQ(sheet.Heights.at(row), "12.76") << row;
  EXPECT_EQ(sheet.Heights.at(2), "25.51");
  EXPECT_TRUE(sheet.RowEmpty(4));
  EXPECT_TRUE(sheet.RowEmpty(5));

  const auto& a1 = sheet.Cells.at("A1");
  EXPECT_EQ(a1.Text, "Область:");
  EXPECT_EQ(a1.Style.Size, 12);
  EXPECT_EQ(a1.Style.Fill, "FFC0C0C0");
  EXPECT_FALSE(a1.Style.Framed());
  const auto& b1 = sheet.Cells.at("B1");
  EXPECT_EQ(b1.Text, "Север");
  EXPECT_TRUE(b1.Style.Bold && b1.Style.Framed());
  EXPECT_EQ(b1.Style.Align, "left");
  EXPECT_EQ(b1.Style.Fill, "FFC0C0C0");
  EXPECT_EQ(sheet.Cells.at("A2").Text, "Кол-во устройств в аварии связи:");
  EXPECT_TRUE(sheet.Cells.at("A2").Style.Wrap && sheet.Cells.at("A2").Style.Framed());
  EXPECT_EQ(sheet.Cells.at("B2").Text, "0");
  EXPECT_EQ(sheet.Cells.at("B2").Style.Align, "left");
  EXPECT_EQ(sheet.Merges, (std::vector<std::string>{"B1:C1", "B2:C2"}));

  const char* headers[] = {"№ п/п", "П/Н устройства", "Дата аварии", "Объект", "Район дислокации", "Адрес"};
  for (int c = 0; c < 6; ++c) {
    const auto& cell = sheet.Cells.at(std::string(1, static_cast<char>('A' + c)) + "3");
    EXPECT_EQ(cell.Text, headers[c]);
    EXPECT_EQ(cell.Style.Align, "center");
    EXPECT_TRUE(cell.Style.Bold);
    EXPECT_EQ(cell.Style.Top, "medium");
    EXPECT_EQ(cell.Style.Bottom, "thin");
    EXPECT_EQ(cell.Style.Left, c == 0 ? "medium" : "thin");
  }
  // Widths are stored in characters of the default font (7 pixels each, 5 pixels of padding
  // on a 96 dpi screen); back in millimetres they are the columns' widths.
  ASSERT_EQ(sheet.ColumnWidths.size(), 6u);
  const double widthsMm[] = {31, 31, 43.5, 72.5, 47.5, 116.5};
  for (std::size_t c = 0; c < 6; ++c) {
    const double pixels = (sheet.ColumnWidths[c] - 0.7109375) * 7 + 5;
    EXPECT_NEAR(pixels * 72 / 96 * 0.3528, widthsMm[c], 0.3) << c;
  }
  EXPECT_EQ(list.Refs(), 0);
  EXPECT_EQ(Log.Refs(), 0);
}

TEST_F(FailuresWorkbookTest, FewerFailuresThanAnnouncedLeaveTheRestEmpty) {
  TFailureList list({{"", "01.02.2024 10:00", "Магазин", "ул. Мира, 1"},
                     {"4711", "02.02.2024 11:00", "", "ул. Ленина, 2"}});
  ASSERT_EQ(Export("Юг", 5, list), erSuccess);
  EXPECT_EQ(list.Calls(), 3);
  const TSheet sheet = Sheet();
  EXPECT_EQ(sheet.Rows.size(), 10u);
  EXPECT_EQ(sheet.Cells.at("B2").Text, "5");
  EXPECT_EQ(sheet.Cells.at("A4").Text, "1");
  EXPECT_EQ(sheet.Cells.at("A5").Text, "2");
  EXPECT_EQ(sheet.Cells.at("B5").Text, "4711");
  EXPECT_EQ(sheet.Cells.at("C4").Text, "01.02.2024 10:00");
  EXPECT_EQ(sheet.Cells.at("C4").Style.Align, "center");
  EXPECT_EQ(sheet.Cells.at("F5").Text, "ул. Ленина, 2");
  // Empty texts give framed empty cells.
  for (const char* ref : {"B4", "D5"}) {
    EXPECT_TRUE(sheet.Cells.at(ref).Blank) << ref;
    EXPECT_TRUE(sheet.Cells.at(ref).Style.Framed()) << ref;
  }
  for (const char* ref : {"A4", "B5", "D4", "E4", "F4"}) {
    EXPECT_TRUE(sheet.Cells.at(ref).Style.Framed()) << ref;
    EXPECT_EQ(sheet.Cells.at(ref).Style.Align, "left") << ref;
  }
  for (const char* ref : {"E4", "E5", "G4", "G5"}) EXPECT_EQ(sheet.Cells.at(ref).Text, " ") << ref;
  EXPECT_FALSE(sheet.Cells.at("G4").Style.Framed());
  for (int row = 6; row <= 10; ++row) EXPECT_TRUE(sheet.RowEmpty(row)) << row;
}

TEST_F(FailuresWorkbookTest, MoreFailuresThanAnnouncedTakeOneMoreAndDropIt) {
  std::vector<TFailure> failures;
  for (int i = 1; i <= 5; ++i) failures.push_back({std::to_string(i), "d", "o", "a"});
  TFailureList list(failures);
  ASSERT_EQ(Export("R", 3, list), erSuccess);
  EXPECT_EQ(list.Calls(), 4);
  const TSheet sheet = Sheet();
  EXPECT_EQ(sheet.Rows.size(), 8u);
  EXPECT_EQ(sheet.Cells.at("B6").Text, "3");
  EXPECT_TRUE(sheet.RowEmpty(7));
}

TEST_F(FailuresWorkbookTest, AnInvalidSheetNameIsMadeValidWhileB1KeepsTheLabel) {
  TFailureList list({});
  const std::string label = "\\ / * [ ] ? : ";
  ASSERT_EQ(Export(label, 0, list), erSuccess);
  const TSheet sheet = Sheet();
  EXPECT_EQ(sheet.Name, "Лист1");
  EXPECT_EQ(sheet.Cells.at("B1").Text, label);
}

TEST(ValidSheetNameTest, CutsRemovesAndTrims) {
  struct Case {
    std::string Label, Name;
  };
  const std::string cyrillic40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "Ж";
    return s;
  }();
  const std::vector<Case> cases = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"},
      {cyrillic40, cyrillic40.substr(0, 31 * 2)},
      {"a:b/c", "abc"},
      {"  Север  ", "Север"},
      {"", "Лист1"},
      {"   ", "Лист1"},
      {"'quoted'", "quoted"},
      {"it's", "it's"},
      {"[]", "Лист1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidSheetName(c.Label), c.Name) << c.Label;
}

TEST_F(FailuresWorkbookTest, WithoutAConsumerNothingIsWritten) {
  const TExportLogErr err = Log.ErrRecord();
  TReportExpFailuresMode1 exporter("R", 1, "r.xlsx", nullptr, ExportDir.Path(), "", "",
                                   TempDir.Path() + "/", ellOn, nullptr, &err);
  EXPECT_EQ(exporter.Build(), erProcessError);
  ASSERT_EQ(Log.Errors.size(), 1u);
  EXPECT_EQ(Log.Errors[0].Place, "TReportExpFailuresMode1.Build");
  EXPECT_TRUE(std::filesystem::is_empty(ExportDir.Path()));
  EXPECT_TRUE(std::filesystem::is_empty(TempDir.Path()));
}

TEST_F(FailuresWorkbookTest, TheShareAccountNeverReachesASink) {
  TFailureList list({{"1", "d", "o", "a"}});
  ASSERT_EQ(Export("R", 1, list), erSuccess);
  std::filesystem::remove_all(ExportDir.Path());
  EXPECT_EQ(Export("R", 1, list), erDirectoryAccessFailed);
  ASSERT_FALSE(Log.Info.empty());
  for (const auto& m : Log.Info) {
    EXPECT_EQ(m.Message.find("s3cret"), std::string::npos);
    EXPECT_EQ(m.Message.find("operator"), std::string::npos);
  }
  for (const auto& e : Log.Errors) EXPECT_EQ(e.Message.find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace qardoa::helpers
