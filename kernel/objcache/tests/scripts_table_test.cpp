#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

class Scripts : public CacheTest {};

TEST_F(Scripts, ReAddingAStoredIdReplacesTheTextAndKeepsTheName) {
  ASSERT_EQ(cache->Scripts_AddScript(5, "a()", "Первый"), 0);
  ASSERT_EQ(cache->Scripts_AddScript(2, "b()", "Второй"), 0);
  EXPECT_EQ(cache->Scripts_AddScript(5, "c()", "Другое имя"), 1);
  EXPECT_EQ(cache->Scripts().Scripts_Count(), 2);
  std::string text;
  std::string name;
  ASSERT_TRUE(cache->Scripts_GetScriptById(5, text, name));
  EXPECT_EQ(text, "c()");
  EXPECT_EQ(name, "Первый");
}

TEST_F(Scripts, ANameIsCutTo40Characters) {
  std::string longName;
  for (int i = 0; i < 45; ++i) longName += "Ж";
  const std::string expected = longName.substr(0, 80);
  ASSERT_GE(cache->Scripts_AddScript(1, "x", longName), 0);
  std::string name;
  ASSERT_TRUE(cache->Scripts_GetScriptNameById(1, name));
  EXPECT_EQ(name, expected);
}

TEST_F(Scripts, AScriptWithoutTextIsNotFoundAndAbsentOnesLeaveTheOutValues) {
  ASSERT_GE(cache->Scripts_AddScript(3, "", "Пустой"), 0);
  std::string text = "keep";
  std::string name = "keep";
  EXPECT_FALSE(cache->Scripts_GetScriptById(3, text, name));
  EXPECT_EQ(name, "Пустой");
  EXPECT_EQ(text, "");
  text = "keep";
  name = "keep";
  EXPECT_FALSE(cache->Scripts_GetScriptById(4, text, name));
  EXPECT_FALSE(cache->Scripts_GetScriptNameById(4, name));
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(name, "keep");
}

TEST_F(Scripts, DeletingAScriptLeavesItsLinks) {
  AddAll({Node(10).Cust(70)});
  ASSERT_GE(cache->Scripts_AddScript(5, "run()", "Сценарий"), 0);
  ASSERT_GE(cache->Scripts_AddScriptLink(5, 10), 0);
  EXPECT_TRUE(cache->Scripts_DeleteScript(5));
  EXPECT_FALSE(cache->Scripts_DeleteScript(5));
  EXPECT_EQ(cache->Scripts().Scripts_LinkCount(), 1);
  std::string text;
  std::string name;
  std::int32_t cust = 0;
  EXPECT_FALSE(cache->Scripts_GetScriptByObjId(10, text, name, cust));
  std::int32_t script = 0;
  EXPECT_TRUE(cache->Scripts_GetScriptIdbyObjId(10, script, cust));
  EXPECT_EQ(script, 5);
}

TEST_F(Scripts, OneLinkPerObjectAndDeletingIgnoresTheScriptId) {
  AddAll({Node(10).Cust(70)});
  ASSERT_EQ(cache->Scripts_AddScriptLink(5, 10), 0);
  ASSERT_EQ(cache->Scripts_AddScriptLink(6, 10), 0);
  EXPECT_EQ(cache->Scripts().Scripts_LinkCount(), 1);
  std::int32_t script = 0;
  std::int32_t cust = 0;
  ASSERT_TRUE(cache->Scripts_GetScriptIdbyObjId(10, script, cust));
  EXPECT_EQ(script, 6);
  EXPECT_EQ(cust, 70);
  EXPECT_TRUE(cache->Scripts_DeleteScriptLink(99, 10));
  EXPECT_FALSE(cache->Scripts_DeleteScriptLink(6, 10));
  EXPECT_EQ(cache->Scripts().Scripts_LinkCount(), 0);
}

TEST_F(Scripts, TheCustomerOfALinkIsTakenWhenItIsAdded) {
  AddAll({Node(10).Cust(70)});
  ASSERT_GE(cache->Scripts_AddScriptLink(5, 10), 0);
  ASSERT_GE(cache->Scripts_AddScriptLink(6, 11), 0);
  struct TCase {
    std::int32_t Obj;
    std::int32_t Cust;
  } const cases[] = {{10, 70}, {11, -1}};
  for (const TCase& c : cases) {
    std::int32_t script = 0;
    std::int32_t cust = 0;
    ASSERT_TRUE(cache->Scripts_GetScriptIdbyObjId(c.Obj, script, cust)) << c.Obj;
    EXPECT_EQ(cust, c.Cust) << c.Obj;
  }
}

TEST_F(Scripts, AGivenCustomerPrefersTheLinkCarryingIt) {
  // Object 10 has its own link with card 70; object 20 is linked with card 80.
  AddAll({Node(10).Cust(70), Node(20).Cust(80)});
  ASSERT_GE(cache->Scripts_AddScriptLink(5, 10), 0);
  ASSERT_GE(cache->Scripts_AddScriptLink(6, 20), 0);
  struct TCase {
    const char* What;
    std::int32_t Obj;
    std::int32_t GivenCust;
    bool Found;
    std::int32_t Script;
    std::int32_t Cust;
  } const cases[] = {
      {"the other object's link with the card wins", 10, 80, true, 6, 80},
      {"no card given: the object's own link", 10, 0, true, 5, 70},
      {"the own link as the fallback", 10, 90, true, 5, 70},
      {"no link for the object or the card", 30, 90, false, -7, 90},
  };
  for (const TCase& c : cases) {
    std::int32_t script = -7;
    std::int32_t cust = c.GivenCust;
    EXPECT_EQ(cache->Scripts_GetScriptIdbyObjId(c.Obj, script, cust), c.Found) << c.What;
    EXPECT_EQ(script, c.Script) << c.What;
    EXPECT_EQ(cust, c.Cust) << c.What;
  }
}

TEST_F(Scripts, ActiveScriptsNeedALinkedOnlineDevice) {
  EXPECT_FALSE(cache->Scripts_ExistActiveScripts());
  AddAll({Node(10).Flags(1), Node(12).Flags(0)});
  ASSERT_TRUE(cache->Get_IsOnlineDevice(10, true, "t"));
  ASSERT_FALSE(cache->Get_IsOnlineDevice(12, true, "t"));
  ASSERT_GE(cache->Scripts_AddScriptLink(5, 11), 0);
  ASSERT_GE(cache->Scripts_AddScriptLink(5, 12), 0);
  EXPECT_FALSE(cache->Scripts_ExistActiveScripts());
  ASSERT_GE(cache->Scripts_AddScriptLink(5, 10), 0);
  EXPECT_TRUE(cache->Scripts_ExistActiveScripts());
}

TEST_F(Scripts, SizeAndDump) {
  ASSERT_GE(cache->Scripts_AddScript(4, "abc", "Сценарий"), 0);
  ASSERT_GE(cache->Scripts_AddScript(2, "de", "Другой"), 0);
  EXPECT_EQ(cache->Scripts_GetSize(), 512 * 20 + 512 * 53 + 5);
  KrnDiskFreeBytes = 1073741824;
  cache->Scripts_saveToFile("scripts_dump_test");
  const std::string dump = test::ReadFile(GetDatedLogFileName("scripts_dump_test", "log", -1));
  EXPECT_NE(dump.find("[0] ID=2, SCRIPT=\"de\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("[1] ID=4, SCRIPT=\"abc\""), std::string::npos) << dump;
}

}  // namespace
}  // namespace qardoa::krn
