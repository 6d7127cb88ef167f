#include "framework/xml/xml_text.h"

#include <gtest/gtest.h>

namespace qardoa {
namespace {

TEST(XmlText, ElementTexts) {
  EXPECT_EQ(XmlEmptyElement("item"), "<item />");
  EXPECT_EQ(XmlElement("item", "5", {"id=\"7\"", "x=\"1\""}), "<item id=\"7\" x=\"1\">5</item>");
  EXPECT_EQ(XmlElement("item", "5"), "<item>5</item>");
  EXPECT_EQ(XmlElement("item", "%s", {"p=\"100%d\""}), "<item p=\"100%d\">%s</item>");
}

TEST(XmlText, NewDocCarriesDeclaration) {
  auto doc = XmlNewDoc("1.0");
  ASSERT_TRUE(doc);
  const auto decl = doc->first_child();
  EXPECT_EQ(decl.type(), pugi::node_declaration);
  EXPECT_STREQ(decl.attribute("version").value(), "1.0");
  EXPECT_STREQ(decl.attribute("encoding").value(), "UTF-8");
  EXPECT_STREQ(decl.attribute("standalone").value(), "yes");
  EXPECT_TRUE(XmlFreeDoc(doc));
  EXPECT_FALSE(doc);
  EXPECT_FALSE(XmlFreeDoc(doc));
}

TEST(XmlText, DocToStrWithAndWithoutStripping) {
  auto build = [](pugi::xml_document& d) {
    auto list = d.append_child("list");
    list.append_child("a").text().set("1\n2");
    list.append_child("b").append_attribute("k").set_value("v");
  };
  EXPECT_EQ(XmlDocToStr(build, false, false, false, "1.0"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<list><a>1\n2</a><b k=\"v\"/></list>");
  EXPECT_EQ(XmlDocToStr(build, true, true, true, "1.0"), "<a>12</a><b k=\"v\"/>");
  EXPECT_EQ(XmlDocToStr(build, false, true, false, "1.0"), "<list><a>1\n2</a><b k=\"v\"/></list>");
  // Without a root nothing is cut for it; an empty builder leaves the declaration.
  EXPECT_EQ(XmlDocToStr(nullptr, false, true, true, "1.0"), "");
}

TEST(XmlText, StrToDocAddsDeclarationOnlyWhenMissing) {
  std::string version, standalone, value;
  auto handler = [&](pugi::xml_document& d) {
    const auto decl = d.first_child();
    version = decl.attribute("version").value();
    standalone = decl.attribute("standalone").value();
    value = d.document_element().child_value("v");
    return true;
  };
  EXPECT_TRUE(XmlStrToDoc("<r><v>x</v></r>", handler, "1.0"));
  EXPECT_EQ(version, "1.0");
  EXPECT_EQ(standalone, "yes");
  EXPECT_EQ(value, "x");

  EXPECT_TRUE(XmlStrToDoc("<?xml version=\"1.1\"?><r><v>y</v></r>", handler, "1.0"));
  EXPECT_EQ(version, "1.1");
  EXPECT_EQ(standalone, "");
  EXPECT_EQ(value, "y");

  EXPECT_FALSE(XmlStrToDoc("<r/>", [](pugi::xml_document&) { return false; }, "1.0"));

  // A processing instruction whose name starts with "xml" is no declaration.
  EXPECT_TRUE(XmlStrToDoc("<?xml-stylesheet href=\"a\"?><r><v>z</v></r>", handler, "1.0"));
  EXPECT_EQ(version, "1.0");
  EXPECT_EQ(value, "z");
  EXPECT_EQ(XmlWithDeclaration("<?xml\nversion=\"1.1\"?><r/>", "1.0"), "<?xml\nversion=\"1.1\"?><r/>");
}

TEST(XmlText, StrToDocDropsWhitespaceOnlyText) {
  XmlStrToDoc("<r>\n  <a/>\n  <b/>\n</r>", [](pugi::xml_document& d) {
    auto first = d.document_element().first_child();
    EXPECT_STREQ(first.name(), "a");
    EXPECT_STREQ(first.next_sibling().name(), "b");
    EXPECT_FALSE(first.next_sibling().next_sibling());
    return true;
  }, "1.0");
}

TEST(XmlText, SyntaxErrorReachesCallerAndHandlerNeverRuns) {
  bool called = false;
  EXPECT_THROW(XmlStrToDoc("<r><a></r>", [&](pugi::xml_document&) { return called = true; }, "1.0"),
               EXmlSyntaxException);
  EXPECT_FALSE(called);
}

TEST(XmlText, HandlerErrorPassesOn) {
  EXPECT_THROW(XmlStrToDoc("<r/>", [](pugi::xml_document&) -> bool { throw std::logic_error("h"); },
                           "1.0"),
               std::logic_error);
}

TEST(XmlText, ExternalEntitiesAreNeverResolved) {
  const char* text =
      "<?xml version=\"1.0\"?>"
      "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file:///etc/passwd\"><!ENTITY in \"inner\">]>"
      "<r><a>&xxe;</a><b>&in;</b><c>&amp;&#65;</c></r>";
  std::string a, b, c;
  XmlStrToDoc(text, [&](pugi::xml_document& d) {
    auto r = d.document_element();
    a = r.child_value("a");
    b = r.child_value("b");
    c = r.child_value("c");
    return true;
  }, "1.0");
  EXPECT_EQ(a, "&xxe;");
  EXPECT_EQ(b, "&in;");
  EXPECT_EQ(c, "&A");
}

TEST(XmlText, AttributeReads) {
  XmlStrToDoc("<r id=\"7\" neg=\"-12\" hex=\"$1F\" hx=\"0x10\" bad=\"12a\" big=\"2147483648\"/>",
              [](pugi::xml_document& d) {
                const auto r = d.document_element();
                std::string s;
                EXPECT_TRUE(XmlTryGetAttr(r, "id", s));
                EXPECT_EQ(s, "7");
                // A missing attribute of a given node reads as the empty text.
                EXPECT_TRUE(XmlTryGetAttr(r, "none", s));
                EXPECT_EQ(s, "");
                EXPECT_FALSE(XmlTryGetAttr(pugi::xml_node(), "id", s));

                struct Case { const char* name; int32_t expect; };
                for (const Case& c : {Case{"id", 7}, Case{"neg", -12}, Case{"hex", 31},
                                      Case{"hx", 16}, Case{"bad", -1}, Case{"big", -1},
                                      Case{"none", -1}}) {
                  EXPECT_EQ(XmlGetIntAttr(r, c.name, -1), c.expect) << c.name;
                }
                int32_t v = 99;
                EXPECT_FALSE(XmlTryGetIntAttr(r, "bad", v));
                EXPECT_FALSE(XmlTryGetIntAttr(pugi::xml_node(), "id", v));
                return true;
              },
              "1.0");
}

}  // namespace
}  // namespace qardoa
