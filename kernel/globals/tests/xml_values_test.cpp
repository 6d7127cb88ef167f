#include "kernel/globals/xml_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(XmlValues, TextAndIntegerReaders) {
  EXPECT_EQ(GetValueFromXML("<a><B>x&#060;1</b></a>", "b"), "x<1");
  EXPECT_EQ(GetValueFromXML("<Имя>Ёж</ИМЯ>", "имя"), "Ёж");
  EXPECT_EQ(GetValueFromXML("<a>1", "a"), "");
  EXPECT_EQ(GetValueFromXML("<N> 42 </n>", "n", 7), 42);
  EXPECT_EQ(GetValueFromXML("<n>4x</n>", "n", 7), 7);
  EXPECT_EQ(GetValueFromXML("<n></n>", "n", 7), 7);
  EXPECT_EQ(GetValueFromXML("<m>1</m>", "n", 7), 7);

  const std::string two = "<v>1</v><v>2</v>";
  std::int32_t pos = -1;
  EXPECT_EQ(GetValueFromXML(two, "v", &pos), "1");
  EXPECT_EQ(pos, -1);
  pos = 1;
  EXPECT_EQ(GetValueFromXML(two, "v", &pos), "1");
  EXPECT_EQ(pos, 8);
  EXPECT_EQ(GetValueFromXML(two, "v", 0, &pos), 2);
  EXPECT_EQ(pos, 16);
  EXPECT_EQ(GetValueFromXML(two, "v", &pos), "");
  EXPECT_EQ(pos, 16);
  EXPECT_EQ(GetValueFromXML(two, "V", &pos), "");  // case-sensitive

  EXPECT_EQ(GetValueFromXMLWithParam("<p id=\"1\">a</p><P ID=\"2\">b&#062;</p>", "p", "id", "2"),
            "b>");
  EXPECT_EQ(findNodeFromXMLByAttribute("<o k=\"1\">a</o><o k=\"2\">b</o>", "o", "k", "2"),
            "<O K=\"2\">B</O>");
  EXPECT_EQ(findNodeFromXMLByAttribute("<o k=\"1\">a</o>", "o", "k", "2"), "");
  EXPECT_TRUE(XMLNodeAssigned("<X></x>", "x"));
  EXPECT_FALSE(XMLNodeAssigned("<x>", "x"));
}

TEST(XmlValues, TagReaders) {
  std::string value = "keep";
  EXPECT_FALSE(TryGetTagValue("<t>1", "t", value));
  EXPECT_EQ(value, "keep");
  EXPECT_TRUE(TryGetTagValue("<t>1</t>", "t", value));
  EXPECT_EQ(value, "1");
  EXPECT_EQ(GetTagValue("<t>x</t>", "t"), "x");
  EXPECT_EQ(GetTagValue("<t>x</t>", ""), "");
  std::int32_t n = 0;
  EXPECT_TRUE(TryGetTagIntValue("<t> 5 </t>", "t", n));
  EXPECT_EQ(n, 5);
  EXPECT_FALSE(TryGetTagIntValue("<t>z</t>", "t", n));
  EXPECT_EQ(GetTagValueEx("<e a=\"1\">v</e>", "e a", "e"), "v");
  std::string name;
  EXPECT_TRUE(GetFirstTagName("  <root x>", name));
  EXPECT_EQ(name, "root x");
  EXPECT_FALSE(GetFirstTagName("<>", name));
}

TEST(XmlValues, ReadersThatDelete) {
  std::string xml = "<a>1</a><B>two</b><c>3</c>";
  EXPECT_EQ(GetValueFromXMLwithDelete(xml, "b"), "two");
  EXPECT_EQ(xml, "<a>1</a><c>3</c>");
  EXPECT_EQ(GetValueFromXMLwithDelete(xml, "a", 0), 1);
  EXPECT_EQ(xml, "<c>3</c>");
  EXPECT_EQ(GetValueFromXMLwithDeleteAnythere(xml, "C", 0), 3);
  EXPECT_EQ(xml, "");

  xml = "<q>v</q><r/>";
  std::string value = "old";
  EXPECT_TRUE(TryGetTagValueCI(xml, "R", value, true));
  EXPECT_EQ(value, "old");
  EXPECT_TRUE(TryGetTagValueCI(xml, "Q", value, true));
  EXPECT_EQ(value, "v");
  EXPECT_EQ(xml, "<r/>");
  EXPECT_FALSE(TryGetTagValueCI(xml, "s", value, true));
  std::int32_t n = 0;
  xml = "<n>12</n>";
  EXPECT_TRUE(TryGetTagIntValueCI(xml, "N", n, false));
  EXPECT_EQ(n, 12);
  EXPECT_EQ(xml, "<n>12</n>");

  std::string attrs;
  xml = "<x a=\"1\"/><y/>";
  EXPECT_TRUE(GetValueAndAttrFromXMLwithDelete(xml, "x", attrs, value, true));
  EXPECT_EQ(attrs, "a=\"1\"/");
  EXPECT_EQ(value, "");
  EXPECT_EQ(xml, "<y/>");
  xml = "<xy>0</xy><x b=\"2\"> v </x>";
  EXPECT_TRUE(GetValueAndAttrFromXMLwithDelete(xml, "x", attrs, value, true));
  EXPECT_EQ(attrs, "b=\"2\"");
  EXPECT_EQ(value, "v");
  EXPECT_EQ(xml, "<xy>0</xy>");
  EXPECT_TRUE(GetValueAndAttrFromXMLwithDelete(xml, "XY", value));
  EXPECT_EQ(value, "0");
  EXPECT_FALSE(GetValueAndAttrFromXMLwithDelete(xml, "XY", value));
}

TEST(XmlValues, Walkers) {
  std::vector<std::int32_t> values;
  EXPECT_TRUE(GetIntArrayFromXMLString("<i>1</i><i>z</i><i>3</i>", "i", values));
  EXPECT_EQ(values, (std::vector<std::int32_t>{1, -1, 3}));
  EXPECT_EQ(GetIntValuesFromAngleBracketedList("<1><2><x><30>", values), 3);
  EXPECT_EQ(values, (std::vector<std::int32_t>{1, 2, 30}));
  EXPECT_EQ(GetIntValuesFromAngleBracketedList("", values), 0);

  std::string attrs = " a = \"1\" b=\" x \"";
  std::string name;
  std::string value;
  EXPECT_TRUE(GetNextXMLAttr(attrs, name, value));
  EXPECT_EQ(name, "a");
  EXPECT_EQ(value, "1");
  EXPECT_TRUE(GetNextXMLAttr(attrs, name, value));
  EXPECT_EQ(name, "b");
  EXPECT_EQ(value, "x");
  EXPECT_FALSE(GetNextXMLAttr(attrs, name, value));
}

TEST(XmlValues, Writers) {
  struct WriterCase {
    std::string Xml;
    std::string Name;
    bool Add;
    std::string After;
    bool Result;
  };
  for (const WriterCase& c : {WriterCase{"<a>1</a>", "a", false, "<a>2</a>", true},
                              {"<b/>", "b", false, "<b>2</b>", true},
                              {"<c>1</c>", "a", true, "<a>2</a><c>1</c>", false},
                              {"<c>1</c>", "a", false, "<c>1</c>", false},
                              {"", "a", true, "<a>2</a>", false},
                              {"<a></a>", "a", false, "<a>2</a>", true}}) {
    std::string xml = c.Xml;
    EXPECT_EQ(SetParamInXMLString(xml, c.Name, "2", c.Add), c.Result) << c.Xml;
    EXPECT_EQ(xml, c.After) << c.Xml;
  }
  std::string xml = "<e a=\"1\">old</e>";
  EXPECT_TRUE(SetParamInXMLStringEx(xml, "e a=\"1\"", "e", "new", false));
  EXPECT_EQ(xml, "<e a=\"1\">new</e>");
  xml.clear();
  EXPECT_FALSE(SetParamInXMLStringEx(xml, "e a=\"1\"", "e", "v", true));
  EXPECT_EQ(xml, "<e a=\"1\">v</e>");
  xml.clear();
  EXPECT_FALSE(SetParamInXMLStringEx(xml, "e", "e", "", true));
  EXPECT_EQ(xml, "");
}

}  // namespace
}  // namespace qardoa::krn
