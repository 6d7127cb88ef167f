#include "kernel/globals/request_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/globals/xml_values.h"

namespace qardoa::krn {
namespace {

TEST(RequestTexts, CommandByCardRequest) {
  EXPECT_EQ(SendCommandByCustIdXml(7, 15, 0, "", 0, 0, "", 0),
            "<SendCommandByCustId><command>7</command><cust>15</cust><cmdFlag>0</cmdFlag>"
            "</SendCommandByCustId>");
  EXPECT_EQ(SendCommandByCustIdXml(3, 15, 2, "1234", 4, 0x10, "Г1", 9),
            "<SendCommandByCustId><command>3</command><cust>15</cust><xoid>2</xoid>"
            "<pswrd>1234</pswrd><zonenum>4</zonenum><cmdFlag>17</cmdFlag><group>Г1</group>"
            "<oper>9</oper></SendCommandByCustId>");
  for (const std::int32_t flagged : {15, 195, 196, 200})
    EXPECT_NE(SendCommandByCustIdXml(flagged, 1, 0, "", 0, 0, "", 0).find("<cmdFlag>1<"),
              std::string::npos)
        << flagged;
  EXPECT_EQ(SendCommandByCustIdXml2(7, 9, 15, 4),
            "<SendCommandByCustId><command>7</command><cust>15</cust><xoid>-1</xoid>"
            "<zonenum>4</zonenum><cmdFlag>0</cmdFlag><oper>9</oper></SendCommandByCustId>");
}

TEST(RequestTexts, PasswordAndGroupCannotAddElements) {
  const std::string password = "x</pswrd><oper>1</oper><pswrd>y";
  const std::string group = "</group><command>11</command>";
  const std::string xml = SendCommandByCustIdXml(7, 15, 0, password, 0, 0, group, 5);
  EXPECT_EQ(xml.find("<oper>1</oper>"), std::string::npos);
  EXPECT_EQ(GetValueFromXML(xml, "oper", -1), 5);
  EXPECT_EQ(GetValueFromXML(xml, "command", -1), 7);
  EXPECT_EQ(GetValueFromXML(xml, "pswrd"), password);
  EXPECT_EQ(GetValueFromXML(xml, "group"), group);
}

TEST(RequestTexts, ProgramRunRight) {
  std::string rights =
      "<RIGHTS><OPERATOR ID=\"5\"><PROGRAM ID=\"1\" RUN=\"1\"></PROGRAM>"
      "<PROGRAM ID=\"2\" RUN=\"1\"><OBJ ID=\"3\"/></PROGRAM><PROGRAM ID=\"21\" RUN=\"0\">"
      "</PROGRAM></OPERATOR></RIGHTS>";
  std::string fragment = "<X><PROGRAM ID=\"2\" RUN=\"0\"><A/></PROGRAM><PROGRAM ID=\"3\"/></X>";
  bool run = false;
  ASSERT_TRUE(SetProgramRunRight(2, rights, fragment, run));
  EXPECT_TRUE(run);
  EXPECT_EQ(rights,
            "<RIGHTS><OPERATOR ID=\"5\"><PROGRAM ID=\"2\" RUN=\"1\"><OBJ ID=\"3\"/></PROGRAM>"
            "</OPERATOR></RIGHTS>");
  EXPECT_EQ(fragment, "<PROGRAM ID=\"2\" RUN=\"0\"><A/></PROGRAM>");

  // RUN="1" of a later element does not count; a fragment without the program gets one.
  rights = "<OPERATOR><PROGRAM ID=\"7\"><OBJ RUN=\"1\"/></PROGRAM></OPERATOR>";
  fragment = "<PROGRAM ID=\"8\"></PROGRAM>";
  ASSERT_TRUE(SetProgramRunRight(7, rights, fragment, run));
  EXPECT_FALSE(run);
  EXPECT_EQ(fragment, "<PROGRAM ID=\"7\"></PROGRAM>");

  // Without the program the rights lose every program element.
  rights = "<OPERATOR ID=\"1\"><PROGRAM ID=\"1\"></PROGRAM></OPERATOR>";
  ASSERT_TRUE(SetProgramRunRight2(4, rights, fragment));
  EXPECT_EQ(rights, "<OPERATOR ID=\"1\"></OPERATOR>");
}

TEST(RequestTexts, NamesAndSmallEdits) {
  EXPECT_EQ(IdListsToStr("Иванов", "Иван", "", true), "Иванов И.");
  EXPECT_EQ(IdListsToStr("Иванов", "Иван", "Петрович", true), "Иванов И. П.");
  EXPECT_EQ(IdListsToStr("Иванов", "Иван", "Петрович", false), "Иванов И П");
  EXPECT_EQ(JoinWithSpaces("a", "", "c"), "a c");
  EXPECT_EQ(JoinWithSpaces("", "b", "c"), " b c");
  EXPECT_EQ(DeleteSubstring("Привет", 2, 3), "Пет");
  EXPECT_EQ(DeleteSubstring("abc", 3, 10), "ab");
  EXPECT_EQ(DeleteSubstring("abc", 0, 1), "abc");
  EXPECT_EQ(DeleteSubstring("abc", 4, 1), "abc");
  EXPECT_EQ(KeepTemplateText(5, "<T/>"), "<T/>");
}

}  // namespace
}  // namespace qardoa::krn
