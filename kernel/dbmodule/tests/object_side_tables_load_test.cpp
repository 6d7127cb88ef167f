#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/device_connectivity.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/video_stream_url.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/vehicles/org_react_list.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::DataModuleTest;
using testing::MainLogText;

class SideTablesLoad : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnCache(64);
    ClearPendingAnswers();
    TakePendingCalls();
    fDm = Module();
  }
  void TearDown() override {
    fDm.reset();
    FreeReactCaches();
    DoneKrnCache();
    SetDeviceConnectivityList({});
    parEnableReact112 = false;
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  std::vector<TPendingCall> Calls(const std::string& Name) {
    std::vector<TPendingCall> found;
    for (const TPendingCall& c : TakePendingCalls())
      if (c.Name == Name) found.push_back(c);
    return found;
  }

  std::unique_ptr<TDM_44> fDm;
};

std::string Sounds(int Count, int FirstCode) {
  std::string text;
  for (int i = 0; i < Count; ++i) text += "<SOUND><CODE>" + std::to_string(FirstCode + i) + "</CODE></SOUND>";
  return text;
}

TEST_F(SideTablesLoad, EventSoundsTakeAtMostFiftyPerProgram) {
  const std::string settings = "<PROGRAM ID=\"24\"><PROPERTIES><EVENTS_SOUNDS>" + Sounds(60, 100) +
                               "</EVENTS_SOUNDS></PROPERTIES></PROGRAM>"
                               "<PROGRAM ID=\"4\"><PROPERTIES><EVENTS_SOUNDS><SOUND><CODE>0</CODE></SOUND>"
                               "<SOUND><NAME>x</NAME></SOUND><SOUND><CODE>7</CODE></SOUND>"
                               "</EVENTS_SOUNDS></PROPERTIES></PROGRAM>";
  Exec("insert into USERS_PROFILES (ID_XO, NAME, SETTINGS) values (5, 'u', '" + settings + "')");
  Exec("insert into LINKS (ID, OBJID, PARID, CATEGORY, TYPE_) values (3, 10, 11, 2, 1)");
  Exec("insert into LINKS (ID, OBJID, PARID, CATEGORY, TYPE_) values (4, 12, 13, 2, 1)");
  EXPECT_TRUE(fDm->xKrnFillInObjLinksTable("SetDBConnection"));
  TObjSoundLinks& tables = kc.load()->SoundLinks();
  ASSERT_TRUE(kc.load()->GetLinks_GetLinkInfoById(3).has_value());
  const auto second = kc.load()->GetLinks_GetLinkInfoById(4);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->parID, 13);
  const auto sounds = tables.LinksSound_All();
  ASSERT_EQ(sounds.size(), 51u);
  EXPECT_EQ(sounds[0].ID_EVENT, 7);
  EXPECT_EQ(sounds[0].ID_PROG, 4);
  EXPECT_EQ(sounds[1].ID_EVENT, 100);
  EXPECT_EQ(sounds[50].ID_EVENT, 149);
  EXPECT_EQ(sounds[50].ID_PROFILE, 5);
  EXPECT_EQ(sounds[50].ID_PROG, 24);
  EXPECT_THAT(MainLogText("app"),
              HasSubstr("  Заполнили локальную копию таблицы связей звуков на события и профилей. Всего записей: 51"));
  EXPECT_FALSE(fDm->xROQuery.Active());
}

TEST_F(SideTablesLoad, ConnectivityIsSortedAndAnswersTheLookup) {
  EXPECT_FALSE(fDm->xKrnLoadDeviceConnectivityTable("SetDBConnection"));
  EXPECT_EQ(DeviceConnectivityCount(), 0u);
  Exec("insert into DEVICECONNECTIVITYLIST values (157, 2, 162, 1, 8)");
  Exec("insert into DEVICECONNECTIVITYLIST values (157, 1, 162, 1, 4)");
  Exec("insert into DEVICECONNECTIVITYLIST values (157, 1, 161, 1, 16)");
  EXPECT_TRUE(fDm->xKrnLoadDeviceConnectivityTable("SetDBConnection"));
  EXPECT_EQ(DeviceConnectivityCount(), 3u);
  EXPECT_EQ(FindOpByRelNum(157, 1), 16);
  EXPECT_EQ(FindOpByRelNum(157, 2), 8);
  EXPECT_EQ(FindOpByRelNum(157, 3), -1);
  EXPECT_THAT(MainLogText("app"), HasSubstr("fill DeviceConnectivityTable :3"));
  Exec("delete from DEVICECONNECTIVITYLIST");
  fDm->xKrnLoadDeviceConnectivityTable("SetDBConnection");
  EXPECT_EQ(DeviceConnectivityCount(), 0u);
}

TEST_F(SideTablesLoad, The112EntryFollowsTheSwitch) {
  struct TCase {
    bool Present, Value;
    int Refreshes;
  } cases[] = {{false, true, 1}, {true, true, 0}, {true, false, 0}, {false, false, 0}};
  for (const TCase& c : cases) {
    Exec("delete from LABELS where ID = -112");
    if (c.Present) Exec("insert into LABELS (ID, NCNTYPE, NCN, LABEL) values (-112, 360, 4, '112')");
    parEnableReact112 = !c.Value;
    const std::int32_t refreshes = RefreshActiveOrgReactListCount();
    fDm->ppSetEnableReact112(c.Value, "T");
    EXPECT_EQ(parEnableReact112.load(), c.Value);
    // The entry is there exactly while the hand-off is on; an added one has number 0.
    EXPECT_EQ(Count("select count(*) from LABELS where ID = -112 and NCNTYPE = 360 and LABEL = '112'"),
              c.Value ? 1 : 0)
        << c.Present << c.Value;
    if (c.Value)
      EXPECT_EQ(Count("select NCN from LABELS where ID = -112"), c.Present ? 4 : 0) << c.Present;
    EXPECT_EQ(RefreshActiveOrgReactListCount() - refreshes, c.Refreshes);
  }
  EXPECT_FALSE(fDm->xROQuery.Active());
}

TEST_F(SideTablesLoad, RangesAndScripts) {
  Exec("insert into PR_RANGES (ID, ROOTOBJID, PARENTRANGEID, PRIMARYROOTID, STARTNUMBER, WIDTH, CARDSPERBRANCH, LABEL) "
       "values (2, 5, 0, 5, 1000, 100, 10, 'Район')");
  EXPECT_TRUE(fDm->xLoadRangeTable("SetDBConnection"));
  TRangeTableRec range;
  ASSERT_TRUE(kc.load()->Ranges_GetRangeByCustNum(1050, range));
  EXPECT_EQ(range.id, 2);
  EXPECT_EQ(range.RangeLabel, "Район");

  EXPECT_FALSE(fDm->xLoadAllScriptStuff("SetDBConnection"));
  Exec("insert into SCRIPTS (ID_SCRIPT, NAME) values (3, 'сценарий')");
  Exec("insert into OBJ_SCRIPTS (ID_SCRIPT, ID_OBJ) values (3, 44)");
  const std::string before = MainLogText("app");
  EXPECT_TRUE(fDm->xLoadAllScriptStuff("SetDBConnection"));
  std::string name;
  EXPECT_TRUE(kc.load()->Scripts_GetScriptNameById(3, name));
  EXPECT_EQ(name, "сценарий");
  EXPECT_EQ(kc.load()->Scripts().Scripts_LinkCount(), 1);
  EXPECT_EQ(testing::CountOf(MainLogText("app").substr(before.size()), "  Добавили записей - 1"), 2);
}

TEST_F(SideTablesLoad, StringsComeFromFourReadsAndTheLastIsCommitted) {
  CreateReactCaches();
  KrnCacheReactexec()->Add(280, 40, 1, "crew");
  Exec("insert into OBJECTS (ID, PARID, NCNTYPE, NUMBER, LABEL) values (1001, 0, 178, 1, 'a')");
  Exec("insert into OBJECTS_PROPERTIES (ID, DATA) values (1001, '<DOM_CLIENTS>c1</DOM_CLIENTS>')");
  Exec("insert into OBJECTS (ID, PARID, NCNTYPE, NUMBER, LABEL) values (1002, 0, 178, 102, 'cam')");
  Exec("insert into OBJECTS_PROPERTIES (ID, DATA) values (1002, '<VIDEO_STREAM>[ip]:[port]/live</VIDEO_STREAM>"
       "<IPADDRESS>16777343</IPADDRESS><PORT>554</PORT><USER_NAME>u</USER_NAME><USER_PASSWORD>p</USER_PASSWORD>"
       "<SHOWWITHALARM>1</SHOWWITHALARM>')");
  Exec("insert into LABELS (ID, NCNTYPE, LABEL) values (40, 280, 'crew')");
  Exec("insert into OBJECTS_PROPERTIES (ID, DATA) values (40, '<ID_GPRS>K7</ID_GPRS>')");
  fDm->xKrnFillInStringsTable("SetDBConnection", true);
  TkrnObjCh& strings = *kc.load();
  EXPECT_EQ(strings.Strings_GetStringByID(1001, 1), "c1");
  EXPECT_EQ(strings.Strings_GetStringByID(1002, 1),
            "<STREAM>rtsp://u:p@127.0.0.1:554/live</STREAM><SHOWWITHALARM>1</SHOWWITHALARM>"
            "<SHOW_IN_BROWSER></SHOW_IN_BROWSER><RTSP_TRANSPORT></RTSP_TRANSPORT>");
  EXPECT_EQ(strings.Strings_GetStringByID(40, 4), "<ID_GPRS>K7</ID_GPRS>");
  EXPECT_EQ(KrnCacheReactexec()->GetAllReactByYxolIdent("K7"), (Tabc{40}));
  EXPECT_FALSE(fDm->xROQuery.Active());
}

TEST(VideoStreamUrl, SchemesPlaceholdersAndCredentials) {
  struct TCase {
    const char *Template, *User, *Password, *Expected;
  } cases[] = {
      {"[IP]:[Port]/a", "", "", "rtsp://10.0.0.1:80/a"},
      {"http://[ip]/v", "u", "p", "http://u:p@10.0.0.1/v"},
      {"rtsp://x@[ip]", "u", "p", "rtsp://x@10.0.0.1"},
      {"https://[user]:[pass]@[ip]", "u", "p", "https://u:p@10.0.0.1"},
  };
  for (const TCase& c : cases) EXPECT_EQ(BuildVideoStreamUrl(c.Template, c.User, c.Password, "10.0.0.1", "80"), c.Expected);
}

}  // namespace
}  // namespace qardoa::krn
