#include "dbupdate/qrddbupdate/xml_parser.h"

#include <gtest/gtest.h>

#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"

namespace qardoa::dbup {
namespace {

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* kErrorLine = "[ERROR] TXMLParser.getNextState Error! ";

struct TNode {
  std::string name, value;
  std::int32_t level;
  bool operator==(const TNode&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TNode& N) {
  return Out << N.name << "=" << N.value << "@" << N.level;
}

class XmlParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    test::ClearNotices();
  }
  void TearDown() override { SetNotifyCallback(nullptr); }

  std::vector<TNode> Parse(const std::string& Xml, std::int32_t Level) {
    Parser.xmlToParse(Xml);
    EXPECT_TRUE(Parser.Parse(Level));
    std::vector<TNode> Nodes;
    for (const TNodeListRec& R : Parser.nodesList) Nodes.push_back({R.name, R.value, R.level});
    return Nodes;
  }
  TXMLParser Parser;
};

TEST_F(XmlParserTest, ListsTheElementsOfALevel) {
  const struct {
    const char* Name;
    std::string Xml;
    std::int32_t Level;
    std::vector<TNode> Nodes;
  } Cases[] = {
      {"children", std::string(kDecl) + "\r\n<R>\r\n<A>one</A>\r\n<B>two</B>\r\n</R>\r\n", 2,
       {{"A", "one", 2}, {"B", "two", 2}}},
      {"all levels", std::string(kDecl) + "\r\n<R>\r\n<A>one</A>\r\n<B>two</B>\r\n</R>", -1,
       {{"R", "", 1}, {"A", "one", 2}, {"B", "two", 2}}},
      {"empty element keeps the level", std::string(kDecl) + "<R><E/><F>x</F></R>", -1,
       {{"R", "", 1}, {"E", "", 2}, {"F", "x", 2}}},
      {"attributes ignored", std::string(kDecl) + "<R a=\"1\"><C k=\"v\">t</C><E x=\"2\"/><G>u</G></R>",
       -1, {{"R", "", 1}, {"C", "t", 2}, {"E", "", 2}, {"G", "u", 2}}},
      {"line breaks inside a text kept", std::string(kDecl) + "<R><T>a\r\nb</T></R>", 2,
       {{"T", "a\r\nb", 2}}},
      {"text behind an end tag skipped", std::string(kDecl) + "<R><A>x</A>tail</R>", -1,
       {{"R", "", 1}, {"A", "x", 2}}},
      {"deeper level", std::string(kDecl) + "<R><A><B>b</B></A><C>c</C></R>", 3, {{"B", "b", 3}}},
      {"multi-byte text", std::string(kDecl) + "<R><Имя>Значение</Имя></R>", 2,
       {{"Имя", "Значение", 2}}},
  };
  for (const auto& C : Cases) {
    test::ClearNotices();
    EXPECT_EQ(Parse(C.Xml, C.Level), C.Nodes) << C.Name;
    EXPECT_TRUE(test::Notices().empty()) << C.Name;
  }
}

TEST_F(XmlParserTest, WithoutADeclarationFirstItStopsAtOnce) {
  const struct {
    const char* Xml;
    std::size_t StoppedAt;  // the position behind the character that ended it
  } Cases[] = {
      {"<R><A>x</A></R>", 3},
      {"\r\n<?xml version=\"1.0\"?><R/>", 4},
      {" <?xml version=\"1.0\"?><R/>", 3},
  };
  for (const auto& C : Cases) {
    test::ClearNotices();
    EXPECT_TRUE(Parse(C.Xml, -1).empty()) << C.Xml;
    EXPECT_EQ(Parser.State(), 12) << C.Xml;
    EXPECT_EQ(Parser.Position(), C.StoppedAt) << C.Xml;
    EXPECT_EQ(test::NoticeTexts(4), std::vector<std::string>{kErrorLine}) << C.Xml;
  }
}

TEST_F(XmlParserTest, MalformedTextsEndQuietlyWithWhatWasFound) {
  for (const std::string& Xml : {std::string(), std::string("<"), std::string("<?"),
                                std::string(kDecl) + "<", std::string(kDecl) + "<R><",
                                std::string(kDecl) + "<R><A>x</A></R>>", std::string(kDecl) + "<<R>",
                                std::string(kDecl) + "<R></<A>", std::string(kDecl) + "<R>x</R>\n"}) {
    Parser.xmlToParse(Xml);
    EXPECT_TRUE(Parser.Parse(-1)) << Xml;
    EXPECT_LE(Parser.nodesList.size(), 2u) << Xml;
  }
  EXPECT_EQ(Parse(std::string(kDecl) + "<R><A>x</A><", -1), (std::vector<TNode>{{"R", "", 1}, {"A", "x", 2}}));
  EXPECT_EQ(Parser.State(), 12);
}

TEST_F(XmlParserTest, NamesAreCutTo255Characters) {
  const std::string Long(300, 'n');
  const std::vector<TNode> Nodes = Parse(std::string(kDecl) + "<" + Long + ">v</" + Long + ">", 1);
  ASSERT_EQ(Nodes.size(), 1u);
  EXPECT_EQ(Nodes[0].name, std::string(255, 'n'));
  EXPECT_EQ(Nodes[0].value, "v");
}

TEST_F(XmlParserTest, NodeListAsText) {
  Parse(std::string(kDecl) + "<R><A>one</A><B/></R>", -1);
  EXPECT_EQ(Parser.getNodeListAsText(), "R = \r\nA = one\r\nB = \r\n");
}

}  // namespace
}  // namespace qardoa::dbup
