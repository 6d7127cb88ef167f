#include "kernel/globals/text_sql_xml.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/globals/global_params.h"

namespace qardoa::krn {
namespace {

struct SqlXmlCase {
  std::string In;
  std::string Out;
};

TEST(TextSqlXml, Quoting) {
  for (const SqlXmlCase& c : {SqlXmlCase{"O'Neil", "O''Neil"}, {"O''Neil", "O''Neil"},
                              {"'''", "''''"}, {"", ""}, {"'a'", "''a''"}}) {
    EXPECT_EQ(QuoteSQLStr(c.In), c.Out) << c.In;
  }
  EXPECT_EQ(EscapeApostrophes("a''b"), "a''''b");
  EXPECT_EQ(EscapeApostrophes("ab"), "ab");
  EXPECT_EQ(DoubleApostrophes("'"), "''");
  EXPECT_EQ(checkString("it's"), "it\"s");
}

TEST(TextSqlXml, XmlEscaping) {
  EXPECT_EQ(getPreparedString("a<b&c"), "a&lt;b&amp;c");
  EXPECT_EQ(getPreparedString(" x'>& "), "x\"&gt;&amp;");
  EXPECT_EQ(getPreparedString(""), "");
  EXPECT_EQ(XMLEscapeAngles("<a>\tb"), "&#060;a&#062; b");
  EXPECT_EQ(XMLEscapeAnglesKeepLines("a\r\nb\rc\n"), "a^-!-^b c ");
  EXPECT_EQ(XMLEscapeAngles("a\r\nb"), "a  b");
  EXPECT_EQ(XMLUnescapeAngles("&#060;a&#062;"), "<a>");
}

TEST(TextSqlXml, Fitting) {
  EXPECT_EQ(TruncAtWord("ab cd ef", 6), "abcdef");
  EXPECT_EQ(TruncAtWord("ab cd ef", 7), "ab cdef");
  EXPECT_EQ(TruncAtWord("abcdefgh", 5), "abcde");
  EXPECT_EQ(TruncAtWord("abc", 0), "abc");
  EXPECT_EQ(TruncAtWord("Тест ож", 6), "Тестож");   // characters, not bytes
  EXPECT_EQ(PadStrToLen("7", 3, '0', false), "007");
  EXPECT_EQ(PadStrToLen("7", 3, ' ', true), "7  ");
  EXPECT_EQ(PadStrToLen("Ж", 2, '.', true), "Ж.");
  EXPECT_EQ(PadStrToLen("1234", 3, '0', false), "1234");
  EXPECT_EQ(Phone_DelNotDigit("+7 (495) 123-45-67"), "74951234567");
}

TEST(TextSqlXml, AddressAndGprsParams) {
  parHowToShowAOInAddress.Set("р-н");
  parHowToShowStreetInAddress.Set("ул.");
  parHowToShowHouseInAddress.Set("д.");
  parHowToShowBuildingInAddress.Set("стр.");
  parHowToShowKorpusInAddress.Set("корп.");
  parHowToShowBSInAddress.Set("соор.");
  parHowToShowFlatInAddress.Set("кв.");
  EXPECT_EQ(MakeAddressText("", "Ленина", "", "", "", "", ""), " ул. Ленина");
  EXPECT_EQ(MakeAddressText("Центр", "Ленина", "1", "2", "3", "4", "5"),
            "р-н Центр ул. Ленина д. 1 стр. 2 корп. 3 соор. 4 кв. 5");
  EXPECT_EQ(MakeAddressText("", "", "", "", "", "", ""), "");

  EXPECT_EQ(MakeGprsParamsXml("n", "apn", "l", "p", "1.2.3.4", "80", 2),
            "<?xml version=\"1.0\" encoding=\"Windows-1251\" standalone=\"yes\"?><PARAMS>"
            "<NAME>n</NAME><OPSOS>2</OPSOS><APN>apn</APN><LOGIN>l</LOGIN>"
            "<PASSWORD>p</PASSWORD><IP>1.2.3.4</IP><PORT>80</PORT></PARAMS>");
}

TEST(TextSqlXml, LightTemplate) {
  EXPECT_EQ(makeLightTemplate("<?xml version=\"1.0\"?><R><A id=\"1\"><NAME>n</NAME>"
                              "<VALUE>5</VALUE></A><B><VALUE>x</VALUE></B><C/></R>"),
            "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><R><A>5</A><B>x</B><C/></R>");
  EXPECT_EQ(makeLightTemplate("<R><A><VALUE>1</VALUE></A></R>"),
            "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><R><A>1</A></R>");
  EXPECT_EQ(makeLightTemplate("<R><A>"), "");
}

TEST(TextSqlXml, XmlForLogMasksSecretsAndCuts) {
  EXPECT_EQ(XmlTextForLog("<a><PASSWORD>top</PASSWORD><pass>x</pass><b>1</b></a>"),
            "<a><PASSWORD>***</PASSWORD><pass>***</pass><b>1</b></a>");
  const std::string longText = "<a>" + std::string(2000, 'x') + "</a>";
  EXPECT_LE(XmlTextForLog(longText).size(), 520u);
}

}  // namespace
}  // namespace qardoa::krn
