#include "framework/kernelsvc/crossfmt.h"

#include <gtest/gtest.h>

#include "framework/xml/xml_text.h"

namespace qardoa {
namespace {

using Path = std::vector<std::string>;

TEST(CrossfmtJsonPrinter, WritesGroupsListsAndValues) {
  std::string out;
  {
    TJsonCrossfmtPrinter p(out);
    p.BeginGroup("a").AddElement("x", 1).BeginList("l").AddElement("y", 2);
  }
  EXPECT_EQ(out, "{\"x\":1,\"l\":[2]}");
}

TEST(CrossfmtJsonPrinter, ValueKindsAndNesting) {
  std::string out;
  {
    TJsonCrossfmtPrinter p(out);
    EXPECT_EQ(p.ContentType(), "application/json");
    p.BeginGroup("r")
        .AddElement("s", "q\"\\\n")
        .AddElement("b", true)
        .AddElement("n", TCrossValue{})
        .AddElement("d", 1.5)
        .BeginList("l")
        .BeginGroup("i")
        .AddElement("k", "v")
        .EndGroup()
        .EndList()
        .EndGroup();
  }
  EXPECT_EQ(out, R"({"s":"q\"\\\n","b":true,"n":null,"d":1.5,"l":[{"k":"v"}]})");
}

TEST(CrossfmtJsonPrinter, BadContainer) {
  std::string out;
  TJsonCrossfmtPrinter p(out);
  try {
    p.AddElement("x", 1);
    FAIL() << "no exception";
  } catch (const ECrossfmtException& e) {
    EXPECT_STREQ(e.what(), "Bad container");
  }
  EXPECT_THROW(p.EndGroup(), ECrossfmtException);
  p.BeginList("l");
  EXPECT_THROW(p.EndGroup(), ECrossfmtException);
  p.EndList();
  // Nothing may follow the closed top-level value.
  EXPECT_THROW(p.BeginGroup("again"), ECrossfmtException);
  EXPECT_EQ(out, "[]");
}

TEST(CrossfmtXmlPrinter, WritesElements) {
  struct Case {
    std::function<void(ACrossfmtPrinter&)> write;
    const char* expect;
  };
  const Case cases[] = {
      {[](ACrossfmtPrinter& p) { p.BeginGroup("a").EndGroup(); }, "<a/>"},
      {[](ACrossfmtPrinter& p) { p.BeginGroup("a").AddElement("x", 1).EndGroup(); },
       "<a><x>1</x></a>"},
      {[](ACrossfmtPrinter& p) { p.BeginGroup("a").BeginList("l").AddElement("i", 1).AddElement("i", 2); },
       "<a><l><i>1</i><i>2</i></l></a>"},
      // Outside text cannot break the document.
      {[](ACrossfmtPrinter& p) { p.BeginGroup("a").AddElement("t", "<b>&'\""); },
       "<a><t>&lt;b&gt;&amp;&apos;&quot;</t></a>"},
  };
  for (const auto& c : cases) {
    std::string out;
    {
      TXmlCrossfmtPrinter p(out);
      EXPECT_EQ(p.ContentType(), "application/xml");
      c.write(p);
    }
    EXPECT_EQ(out, c.expect);
  }
  std::string out;
  {
    TXmlCrossfmtPrinter p(out, true, false);
    p.BeginGroup("a").EndGroup();
  }
  EXPECT_EQ(out, "<a></a>");
}

TEST(CrossfmtXmlParser, Paths) {
  TXmlCrossfmtParser r(
      "<root><list><item>a</item><item>b</item><item>c</item></list>"
      "<n>5</n><e/><mixed><x>1</x>tail</mixed></root>");
  struct Case {
    Path path;
    TCrossValue expect;
  };
  const Case cases[] = {
      {{"root", "list", "item[2]"}, std::string("c")},
      {{"root", "list", "item"}, std::string("a")},
      {{"root", "list", "item[1][0]"}, std::string("a")},
      {{"ROOT", "n"}, std::string("5")},
      {{"root"}, std::monostate{}},
      {{"other", "n"}, std::monostate{}},
      {{"root", "list", "item[3]"}, std::monostate{}},
      {{"root", "list", "item[99999999999999999999]"}, std::monostate{}},
      {{"root", "none"}, std::monostate{}},
      {{"root", "[0]"}, std::monostate{}},
      {{"root", "e"}, std::monostate{}},
      {{"root", "mixed", "x[1]"}, std::string("tail")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(r.GetValue(c.path), c.expect) << ::testing::PrintToString(c.path);
  }
  TCrossValue v;
  EXPECT_TRUE(r.GetValue({"root", "n"}, v));
  EXPECT_FALSE(r.GetValue({"root", "none"}, v));
  EXPECT_EQ(r.LastPath(), "root -> none");
}

TEST(CrossfmtXmlParser, MalformedInputRaisesAtCreation) {
  EXPECT_THROW(TXmlCrossfmtParser("<root><a></root>"), EXmlSyntaxException);
}

TEST(CrossfmtJsonParser, BuildsJsonPaths) {
  std::string p;
  ASSERT_TRUE(TJsonCrossfmtParser::BuildJsonPath({"root", "data", "items", "item[1]", "id"}, p));
  EXPECT_EQ(p, "data.items[1].id");
  ASSERT_TRUE(TJsonCrossfmtParser::BuildJsonPath({"root", "item[0]", "x"}, p));
  EXPECT_EQ(p, "[0].x");
  EXPECT_FALSE(TJsonCrossfmtParser::BuildJsonPath({"root", "-bad"}, p));
}

TEST(CrossfmtJsonParser, Paths) {
  TJsonCrossfmtParser r(R"({"data":{"items":[{"id":7},{"id":8,"s":"t","b":false,"f":2.5}],"e":""}})");
  struct Case {
    Path path;
    TCrossValue expect;
  };
  const Case cases[] = {
      {{"root", "data", "items", "item[1]", "id"}, int64_t{8}},
      {{"root", "data", "items", "item[1]", "s"}, std::string("t")},
      {{"root", "data", "items", "item[1]", "b"}, false},
      {{"root", "data", "items", "item[1]", "f"}, 2.5},
      {{"root", "data", "items", "item[2]", "id"}, std::monostate{}},
      {{"root", "data", "missing"}, std::monostate{}},
      {{"root", "data"}, std::monostate{}},
      {{"root"}, std::monostate{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(r.GetValue(c.path), c.expect) << ::testing::PrintToString(c.path);
  }
  TCrossValue v;
  EXPECT_FALSE(r.GetValue({"root", "data", "e"}, v));
  EXPECT_TRUE(r.GetValue({"root", "data", "items", "item[0]", "id"}, v));
}

TEST(CrossfmtJsonParser, TopLevelArray) {
  TJsonCrossfmtParser r(R"([{"id":1},{"id":2}])");
  EXPECT_EQ(r.GetValue({"root", "item[0]", "id"}), TCrossValue(int64_t{1}));
  EXPECT_EQ(r.GetValue({"root", "item[1]", "id"}), TCrossValue(int64_t{2}));
}

TEST(CrossfmtJsonParser, MalformedInputRaises) {
  EXPECT_THROW(TJsonCrossfmtParser("{\"a\":"), ECrossfmtException);
}

}  // namespace
}  // namespace qardoa
