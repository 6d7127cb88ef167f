#include "dbupdate/qrddbupdate/xml_routines.h"

#include <gtest/gtest.h>

#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/scrambler.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"

namespace qardoa::dbup {
namespace {

class XmlRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    test::ClearNotices();
  }
  void TearDown() override { SetNotifyCallback(nullptr); }
};

constexpr const char* kTemplates =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
    "<TEMPLATES VERSION=\"1.0\">\r\n"
    "  <PROGRAMS>\r\n"
    "    <PROGRAM NCN=\"1\"><ACTIONS><A id=\"1\">Вызов</A></ACTIONS></PROGRAM>\r\n"
    "    <PROGRAM NCN=\"4\"><ACTIONS><A id=\"2\">Звонок &amp; SMS</A></ACTIONS></PROGRAM>\r\n"
    "  </PROGRAMS>\r\n"
    "</TEMPLATES>";

TEST_F(XmlRoutinesTest, InsertsAnElementBehindTheRootTagOrTheDeclaration) {
  const struct {
    std::string Xml;
    bool AfterDecl;
    bool Inserted;
    std::string Result;
    std::string Line;
  } Cases[] = {
      {"<?xml version=\"1.0\"?><R/>", false, true, "<?xml version=\"1.0\"?><R/><P>5</P>", ""},
      {"<?xml version=\"1.0\"?><R><A/></R>", false, true, "<?xml version=\"1.0\"?><R><P>5</P><A/></R>", ""},
      {"<?xml version=\"1.0\"?><R/>", true, true, "<?xml version=\"1.0\"?><P>5</P><R/>", ""},
      {"<R/>", false, false, "<R/>", "[ERROR] insertParamToXMLString - XML-ка без заголовка: "},
      {"<R/>", true, false, "<R/>", "[ERROR] insertParamToXMLString - неправильная XML-ка: P"},
      {"<?xml version=\"1.0\"?>", false, false, "<?xml version=\"1.0\"?>",
       "[ERROR] insertParamToXMLString - неправильная XML-ка: P"},
  };
  for (const auto& C : Cases) {
    test::ClearNotices();
    std::string Xml = C.Xml;
    EXPECT_EQ(insertParamToXMLString(Xml, "P", "5", C.AfterDecl), C.Inserted) << C.Xml;
    EXPECT_EQ(Xml, C.Result) << C.Xml;
    EXPECT_EQ(test::NoticeTexts(4), C.Line.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{C.Line})
        << C.Xml;
  }
}

TEST_F(XmlRoutinesTest, ExtractsTheActionsOfOneProgram) {
  EXPECT_EQ(ExtractActionsXMLfromFileByProgramID(kTemplates, 4),
            "<?xml version = \"1.0\" encoding=\"Windows-1251\" standalone = \"yes\"?>"
            "<ACTIONS><A id=\"2\">Звонок &amp; SMS</A></ACTIONS>");
  EXPECT_EQ(ExtractActionsXMLfromFileByProgramID(kTemplates, 7), "");
  EXPECT_TRUE(test::Notices().empty());
}

TEST_F(XmlRoutinesTest, ExtractionRefusesBadNumbersAndFormats) {
  std::string OtherVersion = kTemplates;
  OtherVersion.replace(OtherVersion.find("VERSION=\"1.0\""), 13, "VERSION=\"2.0\"");
  const struct {
    std::string Templates;
    std::int32_t Number;
    std::string Line;
  } Cases[] = {
      {kTemplates, 0,
       "[EXCEPTION] ExtractActionsXMLfromFileByProgramNCN: ExtractActionsXMLfromFileByProgramID-> "
       "NCN программы<=0!"},
      {OtherVersion, 1,
       "[EXCEPTION] ExtractActionsXMLfromFileByProgramNCN: ExtractActionsXMLfromFileByProgramID -> "
       "Неподдерживаемый формат файла!"},
      {"<?xml version=\"1.0\"?><T VERSION=\"1.0\"><P><Q NCN=\"1\">", 1, ""},
  };
  for (const auto& C : Cases) {
    test::ClearNotices();
    EXPECT_EQ(ExtractActionsXMLfromFileByProgramID(C.Templates, C.Number), "");
    const std::vector<std::string> Lines = test::NoticeTexts(4);
    ASSERT_EQ(Lines.size(), 1u) << C.Templates;
    if (!C.Line.empty())
      EXPECT_EQ(Lines[0], C.Line);
    else
      EXPECT_EQ(Lines[0].rfind("[EXCEPTION] ExtractActionsXMLfromFileByProgramNCN: ", 0), 0u) << Lines[0];
  }
}

TEST_F(XmlRoutinesTest, EncodingDeclarationRemovedInAnyLetterCase) {
  EXPECT_EQ(RemoveWin1251EncodingDecl("<?xml version=\"1.0\" ENCODING=\"windows-1251\"?><a encoding=\"Windows-1251\"/>"),
            "<?xml version=\"1.0\"  ?><a  />");
  EXPECT_EQ(RemoveWin1251EncodingDecl("<?xml encoding=\"UTF-8\"?>"), "<?xml encoding=\"UTF-8\"?>");
}

TEST_F(XmlRoutinesTest, NewDocumentCarriesItsDeclaration) {
  XmlDocPtr Doc = NewXMLDocument();
  Doc->append_child("R");
  EXPECT_EQ(XmlSaveText(*Doc), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><R/>");
}

TEST_F(XmlRoutinesTest, CombineKeepsTheSecondTemplate) {
  EXPECT_EQ(combine2ActionTemplates("<a/>", "<b/>"), "<b/>");
}

TEST(Scrambler, UnscrambleGivesEveryByteBack) {
  std::string All;
  for (int B = 0; B < 256; ++B) All += static_cast<char>(B);
  const std::string Scrambled = ScrambleText(All);
  ASSERT_EQ(Scrambled.size(), 512u);
  for (std::size_t I = 0; I < Scrambled.size(); I += 2) {
    const unsigned First = static_cast<unsigned char>(Scrambled[I]);
    EXPECT_GE(First, kScrambleBase);
    EXPECT_LT(First, kScrambleBase + kScrambleOffsets);
  }
  EXPECT_EQ(UnscrambleText(Scrambled), All);
  EXPECT_EQ(UnscrambleText(Scrambled + "Z"), All);
  EXPECT_EQ(UnscrambleText("Z"), "");
  EXPECT_EQ(UnscrambleText(""), "");
}

}  // namespace
}  // namespace qardoa::dbup
