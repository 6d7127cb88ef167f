#include "framework/kernelsvc/xml_utils.h"

#include <gtest/gtest.h>

namespace qardoa::kxml {
namespace {

TEST(KxmlText, EscapeAndUnescape) {
  EXPECT_EQ(XmlEscape("a&lt;"), "a&amp;lt;");
  EXPECT_EQ(XmlUnescape("&amp;lt;"), "&lt;");
  EXPECT_EQ(XmlEscape("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;");
  EXPECT_EQ(XmlUnescape(XmlEscape("<a href=\"x\">'&'</a>")), "<a href=\"x\">'&'</a>");
}

TEST(KxmlText, Elements) {
  EXPECT_EQ(XmlElement("5", "item", {"id=\"7\""}), "<item id=\"7\">5</item>");
  EXPECT_EQ(XmlIntElement(-3, "n"), "<n>-3</n>");
}

TEST(KxmlText, LoadAndWriteDocuments) {
  auto doc = LoadXmlDocument("<r><a>1</a></r>", "1.0");
  ASSERT_TRUE(doc);
  EXPECT_STREQ(doc->document_element().child_value("a"), "1");
  EXPECT_STREQ(doc->first_child().attribute("standalone").value(), "yes");
  EXPECT_TRUE(FreeXmlDocument(doc));
  EXPECT_FALSE(FreeXmlDocument(doc));

  auto empty = LoadXmlDocument("", "1.0");
  EXPECT_FALSE(empty->document_element());
  EXPECT_THROW(LoadXmlDocument("<r>", "1.0"), EXmlSyntaxException);

  EXPECT_EQ(XmlDocumentText(
                [](pugi::xml_document& d) { d.append_child("list").append_child("i").text().set(1); },
                true, true, true, "1.0"),
            "<i>1</i>");
}

}  // namespace
}  // namespace qardoa::kxml
