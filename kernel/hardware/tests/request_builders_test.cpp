#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/hardware/request_body_reader.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_queue.h"

namespace qardoa::krn {
namespace {

class RequestBuilders : public ::testing::Test {
 protected:
  void SetUp() override { TakeQueuedKrnRequests(); }
  void TearDown() override { SetKrnRequestRecording(false); }
};

struct TBuilderCase {
  const char* Name;
  std::function<bool()> Build;
  std::int32_t Code;
  std::string Body;
};

TEST_F(RequestBuilders, EachBuilderQueuesItsBodyWithItsCode) {
  const TDateTime at = EncodeDateTime(2026, 12, 17, 10, 30, 0, 0);
  const std::vector<TBuilderCase> cases = {
      {"log event without time", [] { return KrnQueueLogEvent(5, 11, 301, -1, 0x44000, 7, -1, "Текст", 0, 0); }, 6,
       "<OBJ_ID>5</OBJ_ID><USER_ID>11</USER_ID><CODE>301</CODE><MSG_ID>-1</MSG_ID><Ev_Class>278528</Ev_Class>"
       "<CustId>7</CustId><XOId>-1</XOId><AddInfo>Текст</AddInfo><Mode>0</Mode>"},
      {"log event with time", [at] { return KrnQueueLogEvent(5, 11, 301, -1, 1, 7, -1, "", at, 1); }, 6,
       "<OBJ_ID>5</OBJ_ID><USER_ID>11</USER_ID><CODE>301</CODE><MSG_ID>-1</MSG_ID><Ev_Class>1</Ev_Class>"
       "<CustId>7</CustId><XOId>-1</XOId><AddInfo></AddInfo><EventDateTime>" + FloatToKrnStr(at) +
           "</EventDateTime><Mode>1</Mode>"},
      {"drop awaited", [] { return KrnQueueDropCockedByCode(640, 9, "x"); }, 8,
       "<CODE>640</CODE><CustId>9</CustId><AddInfo>x</AddInfo>"},
      {"message code", [] { return KrnQueuePmCodeMessage(5, 9, 175, 3, "<SIM>2</SIM><BAL>10</BAL>"); }, 10,
       "<OBJID>5</OBJID><CUSTID>9</CUSTID><PMCODE>175</PMCODE><COMDEVID>3</COMDEVID>"
       "<PARAM1><SIM>2</SIM><BAL>10</BAL></PARAM1>"},
      {"command failure", [] { return KrnQueueCmdFailure(5, 9, 3, 720, 2, -7, 61, "0A0B", "info"); }, 14,
       "<OBJID>5</OBJID><CUSTID>9</CUSTID><COMDEVID>3</COMDEVID><EVENTCODE>720</EVENTCODE><FAILCODE>2</FAILCODE>"
       "<RavixErrCode>-7</RavixErrCode><CmdCode>61</CmdCode><HexCmd>0A0B</HexCmd><CmdInfo>info</CmdInfo>"},
      {"command error", [] { return KrnQueueCmdErrorEvent(5, 9, 3, 720, 130, 0); }, 19,
       "<OBJID>5</OBJID><CUSTID>9</CUSTID><COMDEVID>3</COMDEVID><EVENTCODE>720</EVENTCODE>"
       "<RavixErrCode>130</RavixErrCode><CmdCode>0</CmdCode>"},
      {"object config with list", [] { return KrnQueueUpdateObjConfig(5, 1, "<A>1</A><B>2</B>", ";A"); }, 16,
       "<OBJID>5</OBJID><MODE>1</MODE><A>1</A><B>2</B><UPDATE_CONFIG>;A;</UPDATE_CONFIG>"},
      {"object config without list", [] { return KrnQueueUpdateObjConfig(5, 0, "<A>1</A>", ""); }, 16,
       "<OBJID>5</OBJID><MODE>0</MODE><A>1</A>"},
      {"stored values", [] { return KrnQueueObjRomUpdate(5, "SIM1 10 руб.", "<OBJROM><TYPE>450</TYPE></OBJROM>"); },
       20, "<OBJID>5</OBJID><EVENTINFO>SIM1 10 руб.</EVENTINFO><OBJROM><TYPE>450</TYPE></OBJROM>"},
      {"security threat", [] { return KrnQueueSecurityThreat("ADD_BAN_ALARM_INFO"); }, 21,
       "<Param>ADD_BAN_ALARM_INFO</Param>"},
      {"database event", [] { return KrnQueueDbEvent("UPDATE_BAN_ALARM_INFO"); }, 21,
       "<Param>UPDATE_BAN_ALARM_INFO</Param>"},
      {"statistics", [] { return KrnQueueDBStatRequest(2021); }, 22, "<Param1>2021</Param1>"},
      {"terminal text", [] { return KrnQueueTermInfo(5, "Авария связи", 2); }, 23,
       "<OBJID>5</OBJID><INFO>Авария связи</INFO><MODE>2</MODE>"},
      {"object information", [] { return KrnQueueObjInfoRequest(5, "t", 0); }, 23,
       "<OBJID>5</OBJID><INFO>t</INFO><MODE>0</MODE>"},
      {"key upload", [] { return KrnQueueUpdateVekraKeysReq(5, 255); }, 24, "<OBJID>5</OBJID><MODE>255</MODE>"},
      {"config changed", [] { return KrnQueueObjConfigChanged(5, 1); }, 15, "<OBJID>5</OBJID><MODE>1</MODE>"},
      {"arming timer", [] { return KrnQueueArmReqTimerEnable(true); }, 11, "<DOENABLE>1</DOENABLE>"},
      {"request auto-drop", [] { return KrnQueueAutoDropReqsTimerEnable(false); }, 12, "<DOENABLE>0</DOENABLE>"},
  };
  for (const TBuilderCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Build());
    const auto queued = TakeQueuedKrnRequests();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].Code, c.Code);
    EXPECT_EQ(queued[0].Mode, 0);
    EXPECT_EQ(queued[0].Text, c.Body);
  }
}

TEST_F(RequestBuilders, RefusedArgumentsQueueNothing) {
  const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
      {"config of object 0", [] { return KrnQueueUpdateObjConfig(0, 0, "<A>1</A>", ""); }},
      {"config without parameters", [] { return KrnQueueUpdateObjConfig(5, 0, "", ";A"); }},
      {"stored values of object 0", [] { return KrnQueueObjRomUpdate(0, "x", "<OBJROM></OBJROM>"); }},
      {"no stored values", [] { return KrnQueueObjRomUpdate(5, "x", ""); }},
      {"terminal text of object 0", [] { return KrnQueueTermInfo(0, "x", 0); }},
      {"empty terminal text", [] { return KrnQueueTermInfo(5, "", 0); }},
      {"keys of object 0", [] { return KrnQueueUpdateVekraKeysReq(0, 1); }},
  };
  for (const auto& [name, build] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(build());
  }
  EXPECT_TRUE(TakeQueuedKrnRequests().empty());
}

TEST_F(RequestBuilders, PlainTextsAreEscapedAndReadBackWhole) {
  const std::string hostile = "a</AddInfo><CODE>1</CODE>&amp;<b>";
  ASSERT_TRUE(KrnQueueLogEvent(5, 11, 301, -1, 1, 7, -1, hostile, 0, 0));
  ASSERT_TRUE(KrnQueueCmdFailure(5, 9, 3, 720, 2, 0, 0, "", "x<y>&z"));
  const auto queued = TakeQueuedKrnRequests();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].Text.find("<CODE>1</CODE>"), std::string::npos) << queued[0].Text;
  EXPECT_EQ(ReadRequestText(queued[0].Text, "AddInfo"), hostile);
  EXPECT_EQ(ReadRequestText(queued[0].Text, "CODE"), "301");
  EXPECT_EQ(ReadRequestText(queued[1].Text, "CmdInfo"), "x<y>&z");
  const std::string alarm = CreateXMLforSmartUpdateAlarm(5, 11, 813, -1, 0x102000, 7, -1, 14, 4, "<x>");
  EXPECT_EQ(alarm,
            "<OBJ_ID>5</OBJ_ID><USER_ID>11</USER_ID><CODE>813</CODE><MSG_ID>-1</MSG_ID><Ev_Class>1056768</Ev_Class>"
            "<CustId>7</CustId><XOId>-1</XOId><GlassId>14</GlassId><ViewParam>4</ViewParam>"
            "<AddInfo>&lt;x&gt;</AddInfo>");
}

TEST_F(RequestBuilders, NothingIsQueuedBeforeTheKernelHasStarted) {
  SetKrnRequestRecording(false);
  KrnRunning.store(false);
  const std::vector<std::function<bool()>> builders = {
      [] { return KrnQueueLogEvent(5, 11, 301, -1, 1, 7, -1, "", 0, 0); },
      [] { return KrnQueueDropCockedByCode(1, 2, ""); },
      [] { return KrnQueuePmCodeMessage(5, 9, 175, 3, ""); },
      [] { return KrnQueueCmdFailure(5, 9, 3, 720, 2, 0, 0, "", ""); },
      [] { return KrnQueueCmdErrorEvent(5, 9, 3, 720, 0, 0); },
      [] { return KrnQueueUpdateObjConfig(5, 0, "<A>1</A>", ""); },
      [] { return KrnQueueObjRomUpdate(5, "", "<OBJROM></OBJROM>"); },
      [] { return KrnQueueSecurityThreat("x"); },
      [] { return KrnQueueDBStatRequest(1); },
      [] { return KrnQueueTermInfo(5, "x", 0); },
      [] { return KrnQueueUpdateVekraKeysReq(5, 1); },
      [] { return KrnQueueObjConfigChanged(5, 0); },
      [] { return KrnQueueArmReqTimerEnable(true); },
      [] { return KrnQueueAutoDropReqsTimerEnable(true); },
      [] { return KrnQueueQueryByCode("<A>1</A>", 13, 0); },
  };
  for (std::size_t i = 0; i < builders.size(); ++i) EXPECT_FALSE(builders[i]()) << i;
  EXPECT_EQ(KrnQueryHandler(), nullptr);
  EXPECT_EQ(KrnQueryQueueCount(), 0);
}

struct THexCase {
  std::string Hex;
  std::int32_t Length;
};

TEST(RequestBodyReader, FailedCommandBytesFitThePacketOrCountAsNone) {
  const std::string limit(2 * kFailedCommandDataLimit, 'A');
  const std::vector<THexCase> cases = {
      {"", 0},      {"0A0B", 2},        {"0a0b0c", 3},     {"0A0", 0},
      {"0AZZ", 0},  {"0A 0B", 0},       {limit, kFailedCommandDataLimit}, {limit + "AA", 0},
  };
  for (const THexCase& c : cases) {
    SCOPED_TRACE(c.Hex.substr(0, 16));
    TkrnNetnodePacketHandlerRec packet{};
    packet.DataLen = 99;
    DecodeFailedCommand(c.Hex, packet);
    EXPECT_EQ(packet.DataLen, c.Length);
  }
  TkrnNetnodePacketHandlerRec packet{};
  DecodeFailedCommand("0A0B", packet);
  EXPECT_EQ(packet.data[0], 0x0A);
  EXPECT_EQ(packet.data[1], 0x0B);
}

TEST(RequestBodyReader, AwaitedEventRecordOnlyFromItsExactSize) {
  TKrnEventHandlerRec source{};
  source.EventCode = 1280;
  source.cust_id = 77;
  source.SetCmdInfo("cmd");
  std::vector<std::uint8_t> bytes(sizeof source);
  std::memcpy(bytes.data(), &source, sizeof source);
  bytes[offsetof(TKrnEventHandlerRec, IsTCShleif)] = 0x05;
  std::memset(bytes.data() + offsetof(TKrnEventHandlerRec, DevList), 0xAB, sizeof(void*));
  std::string hex;
  for (std::uint8_t b : bytes) {
    static const char* kDigits = "0123456789ABCDEF";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  TKrnEventHandlerRec rec{};
  ASSERT_TRUE(DecodeAwaitedEventRecord(hex, rec));
  EXPECT_EQ(+rec.EventCode, 1280);
  EXPECT_EQ(+rec.cust_id, 77);
  EXPECT_EQ(rec.GetCmdInfo(), "cmd");
  EXPECT_TRUE(+rec.IsTCShleif);
  EXPECT_TRUE(rec.DevList == nullptr);
  for (const std::string& bad : {hex.substr(2), hex + "00", hex.substr(0, hex.size() - 1) + "G", std::string()}) {
    TKrnEventHandlerRec untouched{};
    EXPECT_FALSE(DecodeAwaitedEventRecord(bad, untouched));
    EXPECT_EQ(+untouched.EventCode, 0);
  }
}

TEST(RequestBodyReader, AnElementWithoutItsCloseTagRunsToTheEnd) {
  EXPECT_EQ(ReadTrailingRequestText("<MSG>Привет</MSG><Id>42", "Id"), "42");
  EXPECT_EQ(ReadTrailingRequestText("<MSG>a &amp; b</MSG><Id>42", "msg"), "a & b");
  EXPECT_EQ(ReadTrailingRequestText("<MSG>a</MSG>", "Id"), "");
}

}  // namespace
}  // namespace qardoa::krn
