#include "framework/config/properties.h"

#include <map>

#include "framework/config/tests/config_test_support.h"

namespace qardoa {
namespace {

using testing::ReadFile;
using testing::WithoutChangeMarks;
using testing::WriteFile;

const std::string kPropertiesBom = "\xEF\xBB\xBF";

std::map<std::string, std::string> Contents(TPropertiesParams& Params) {
  std::map<std::string, std::string> result;
  Params.ForEach([&](const std::string& K, const std::string& V) { result[K] = V; });
  return result;
}

TEST(PropertiesParamsTest, TypedReadsDefaultMissingKeysAndClearTheFlag) {
  TPropertiesParams params;
  params.Put("yes", "yes");
  params.Put("zero", "0");
  params.Put("upper", "TRUE");
  params.Put("bad", "12abc");
  params.Put("time", "at 07:08:09 sharp");
  bool flag = true;
  EXPECT_TRUE(params.ReadBoolean("yes", true, flag));
  EXPECT_FALSE(params.ReadBoolean("yes", false, flag));
  EXPECT_FALSE(params.ReadBoolean("zero", true, flag));
  EXPECT_TRUE(params.ReadBoolean("upper", false, flag));
  EXPECT_EQ(params.ReadInteger("bad", 5, flag), 5);
  EXPECT_EQ(params.ReadTime("time", 0, flag), EncodeTime(7, 8, 9, 0));
  EXPECT_TRUE(flag);  // present keys never clear it, converted or not
  EXPECT_EQ(Contents(params)["bad"], "12abc");

  EXPECT_TRUE(params.ReadBoolean("newbool", true, flag));
  EXPECT_FALSE(flag);
  flag = true;
  EXPECT_EQ(params.ReadInt64("big", 1LL << 40, flag), 1LL << 40);
  EXPECT_EQ(params.ReadWord("word", 65535, flag), 65535);
  EXPECT_EQ(params.ReadTime("newtime", EncodeTime(1, 2, 3, 0), flag), EncodeTime(1, 2, 3, 0));
  EXPECT_FALSE(flag);
  auto contents = Contents(params);
  EXPECT_EQ(contents["newbool"], "True");
  EXPECT_EQ(contents["big"], "1099511627776");
  EXPECT_EQ(contents["newtime"], "01:02:03");
}

TEST(PropertiesParamsTest, ForceIntegerIfClearsTheFlagOnlyWhenForced) {
  TPropertiesParams params;
  params.Put("n", "3");
  bool flag = true;
  EXPECT_EQ(params.ForceIntegerIf("n", 1, 9, false, flag), 3);
  EXPECT_TRUE(flag);
  EXPECT_EQ(params.ForceIntegerIf("n", 1, 9, true, flag), 9);
  EXPECT_FALSE(flag);
  EXPECT_EQ(Contents(params)["n"], "9");
}

TEST(PropertiesParamsTest, KeyPutTwiceIsVisitedTwiceWithItsLatestValue) {
  TPropertiesParams params;
  params.Put("a", "1");
  params.Put("b", "2");
  params.Put("a", "3");
  std::vector<std::string> seen;
  params.ForEach([&](const std::string& K, const std::string& V) { seen.push_back(K + "=" + V); });
  EXPECT_EQ(seen, (std::vector<std::string>{"a=3", "b=2", "a=3"}));
}

// A program's group "net" with a port and a host, and the bags its setter saw.
struct TNetSettings {
  std::int32_t Port = 7000;
  std::string Host = "localhost";
  bool Erase = false;
  std::vector<bool> Initials;
  std::vector<std::map<std::string, std::string>> Seen;

  void Register(TProperties& Props, const std::string& Group = "net") {
    Props.Put(
        Group,
        TPropertiesGroupGetter2([this](TPropertiesParams& P, bool, bool& AErase) {
          P.Put("Port", std::to_string(Port));
          P.Put("Host", Host);
          AErase = Erase;
        }),
        TPropertiesGroupSetter2([this](TPropertiesParams& P, bool AInitial) {
          Initials.push_back(AInitial);
          Seen.push_back(Contents(P));
          bool flag = true;
          Port = P.ReadInteger("Port", Port, flag);
          Host = P.ReadString("Host", Host, flag);
          return flag;
        }));
  }
};

class PropertiesTest : public testing::ConfigDir {
 protected:
  std::string Path() const { return dir + "/qardoa.conf"; }
  std::string Text() const { return WithoutChangeMarks(ReadFile(Path())); }
};

TEST_F(PropertiesTest, SaveAndLoadGroupedKeys) {
  TProperties props(0);
  TNetSettings net;
  net.Register(props);
  net.Port = 7100;
  {
    TPropertiesFile file(Path(), false);
    props.Save(file, "rekon");
    file.Close();
  }
  EXPECT_EQ(Text(), kPropertiesBom + "[REKON]\n{net}.Port=7100\n{net}.Host=localhost\n\n");
  net.Port = 1;
  {
    TPropertiesFile file(Path(), false);
    props.Load(file, "rekon");
    file.Close();
  }
  EXPECT_EQ(net.Port, 7100);
  EXPECT_EQ(net.Initials, std::vector<bool>{false});
}

TEST_F(PropertiesTest, UnversionedSaveRemovesTheRedirectAndStampsEveryTime) {
  WriteFile(Path(), "[REKON]\n___Redirect=1\n{net}.Port=7000\n{net}.Host=localhost\n");
  TProperties props(-1);
  TNetSettings net;
  net.Register(props);
  {
    TPropertiesFile file(Path(), false);
    props.Save(file, "Rekon");
    file.Close();
  }
  EXPECT_EQ(Text(), kPropertiesBom + "[REKON]\n{net}.Port=7000\n{net}.Host=localhost\n\n");
  EXPECT_NE(ReadFile(Path()).find("___Timestamp="), std::string::npos);
}

TEST_F(PropertiesTest, VersionOneGoesToTheSubsectionWithARedirect) {
  TProperties props(1);
  TNetSettings net;
  net.Register(props);
  EXPECT_EQ(props.SectionName("replicator"), "REPLICATOR/1");
  {
    // No subsection yet: every setter gets an empty bag and the defaults are written.
    TPropertiesFile file(Path(), false);
    props.Load(file, "replicator");
    file.Close();
  }
  ASSERT_EQ(net.Seen.size(), 1u);
  EXPECT_TRUE(net.Seen[0].empty());
  EXPECT_EQ(net.Initials, std::vector<bool>{true});
  EXPECT_EQ(Text(), kPropertiesBom + "[REPLICATOR/1]\n{net}.Port=7000\n{net}.Host=localhost\n\n");
  {
    TPropertiesFile file(Path(), false);
    props.Save(file, "replicator");
    file.Close();
  }
  EXPECT_EQ(Text(), kPropertiesBom + "[REPLICATOR/1]\n{net}.Port=7000\n{net}.Host=localhost\n\n"
                           "[REPLICATOR]\n___Redirect=1\n\n");
  {
    // The base section exists now, so the load is no longer initial.
    TPropertiesFile file(Path(), false);
    EXPECT_TRUE(props.Exists(file, "replicator"));
    EXPECT_TRUE(props.Exists(file, "Replicator", "net", "port"));
    EXPECT_EQ(props.Read(file, "replicator", "net", "Host", "x"), "localhost");
    props.Load(file, "replicator");
  }
  EXPECT_EQ(net.Initials, (std::vector<bool>{true, false}));
}

TEST_F(PropertiesTest, GroupNamesAreTakenGreedilyFromTheKeys) {
  WriteFile(Path(), "[S]\n{a}.{b}.c=1\n{a}=2\n{a}b=3\nplain=4\n{zz}.x=5\n");
  TProperties props(0);
  std::map<std::string, std::map<std::string, std::string>> bags;
  for (const std::string group : {"a}.{b", "", "a"}) {
    props.Put(group, TPropertiesGroupGetter(),
              TPropertiesGroupSetter([&bags, group](TPropertiesParams& P) {
                bags[group] = Contents(P);
                return true;
              }));
  }
  TPropertiesFile file(Path(), false);
  props.Load(file, "s");
  EXPECT_EQ(bags["a}.{b"], (std::map<std::string, std::string>{{"c", "1"}}));
  EXPECT_EQ(bags[""], (std::map<std::string, std::string>{{"{a}", "2"}, {"plain", "4"}}));
  EXPECT_EQ(bags["a"], (std::map<std::string, std::string>{{"", "3"}}));
}

TEST_F(PropertiesTest, KeyInAnotherLetterCaseIsReplacedByTheDefaultInItsOwnEntry) {
  WriteFile(Path(), "[REKON]\n{net}.PORT=7500\n{net}.Host=h\n");
  TProperties props(0);
  TNetSettings net;
  net.Register(props);
  {
    TPropertiesFile file(Path(), false);
    props.Load(file, "rekon");
    file.Close();
  }
  EXPECT_EQ(net.Seen[0], (std::map<std::string, std::string>{{"PORT", "7500"}, {"Host", "h"}}));
  EXPECT_EQ(net.Port, 7000);  // the setter asked for "Port"
  // Written back through the declared key; the file finds its own entry, so no second one.
  EXPECT_EQ(Text(), kPropertiesBom + "[REKON]\n{net}.PORT=7000\n{net}.Host=h\n\n");
}

TEST_F(PropertiesTest, EraseLeavesOnlyTheGroupsCurrentKeys) {
  WriteFile(Path(), "[REKON]\n{net}.Old=1\n{net}.Empty=\n{net}.Port=7000\n{other}.k=2\n");
  TProperties props(0);
  TNetSettings net;
  net.Erase = true;
  net.Register(props);
  {
    TPropertiesFile file(Path(), false);
    props.Save(file, "rekon");
    file.Close();
  }
  // An old key whose value is empty is not deleted (the deletion is change-aware).
  EXPECT_EQ(Text(), kPropertiesBom + "[REKON]\n{net}.Empty=\n{other}.k=2\n{net}.Port=7000\n"
                           "{net}.Host=localhost\n\n");
}

TEST_F(PropertiesTest, HooksSeeTheBagsAndForceAlwaysWrites) {
  WriteFile(Path(), "[REKON]\n{net}.Port=7000\n{net}.Host=localhost\n");
  TProperties props(0);
  TNetSettings net;
  net.Register(props);
  {
    TPropertiesFile file(Path(), false);
    props.Load(file, "rekon", [](const std::string& Group, TPropertiesParams& P) {
      EXPECT_EQ(Group, "net");
      P.Put("Port", "7200");
    });
    EXPECT_EQ(net.Port, 7200);
    props.Save(file, "rekon", [](const std::string&, TPropertiesParams& P) { P.Put("Extra", "1"); });
    props.Force(file, "rekon", "net", "Host", "localhost");
    file.Close();
  }
  EXPECT_EQ(Text(), kPropertiesBom + "[REKON]\n{net}.Port=7200\n{net}.Host=localhost\n{net}.Extra=1\n\n");
  EXPECT_EQ(testing::CountOf(NewLog(), "|W: [REKON] {net}.Host=localhost"), 1u);
}

TEST_F(PropertiesTest, PutOfTheSameKeyTwiceIsWrittenOnce) {
  TProperties props(0);
  props.Put("g", TPropertiesGroupGetter([](TPropertiesParams& P, bool&) {
              P.Put("k", "1");
              P.Put("k", "2");
            }),
            TPropertiesGroupSetter());
  {
    TPropertiesFile file(Path(), false);
    props.Save(file, "s");
    file.Close();
  }
  EXPECT_EQ(Text(), kPropertiesBom + "[S]\n{g}.k=2\n\n");
  EXPECT_EQ(testing::CountOf(NewLog(), "|W: [S] {g}.k="), 1u);
}

}  // namespace
}  // namespace qardoa
