#include "kernel/transport/client_notices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "framework/text/conversions.h"
#include "kernel/globals/client_send_switches.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/gprs/tcp_channels.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/transport/tests/many_links_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ManyLinksTest;
using testing::WaitUntil;

std::int32_t JournalSend(CorraHandle Link, const void* Data, std::uint32_t Length) {
  NotePendingCall("ServerSendMsg", {static_cast<std::int64_t>(Link)});
  return ::ServerSendMsg(Link, Data, Length);
}

class ClientNoticesTest : public ManyLinksTest {
 protected:
  void SetUp() override {
    ManyLinksTest::SetUp();
    ClearRarmTermRegister();
    TakePendingCalls();
    ClearPendingAnswers();
  }
  void TearDown() override {
    KrnUseCorraSendQueue.store(false);
    DoneKrnCorraSender();
    ClearRarmTermRegister();
    ClearPendingAnswers();
    ManyLinksTest::TearDown();
  }

  std::string NextXmlText() {
    const std::string line = Peer->TakePrefix("xml ");
    std::istringstream in(line.substr(std::min<std::size_t>(4, line.size())));
    int index = 0;
    std::size_t n = 0;
    std::string hex;
    in >> index >> n >> hex;
    std::vector<std::uint8_t> bytes;
    HexStr2BA(hex, bytes);
    const std::string text(bytes.begin(), bytes.end());
    return text.substr(std::min(text.size(), kXmlDeclaration.size()));
  }
};

TEST_F(ClientNoticesTest, CardCommandResultLeavesOutWhatItHasNot) {
  Open(1);
  Set(0, 4, lcsConEstablished, 1);
  SendCmdResultToClients(5, 1, 2, false, "secret", "", -1, 0, Links[0].Link);
  EXPECT_EQ(NextXmlText(),
            "<ActionResult><CustId>5</CustId><Result>NotGood</Result><status>1</status><statusext>2</statusext>"
            "</ActionResult>");
  SendActionResultToClients(5, 1, 2, true, "pw", "x", 3, 0, Links[0].Link);
  EXPECT_EQ(NextXmlText(),
            "<ActionResult><CustId>5</CustId><Result>Good</Result><Psw>pw</Psw><Param1>x</Param1><Param2>3</Param2>"
            "<status>1</status><statusext>2</statusext></ActionResult>");
  // Link 0xFFFFFFFF means every client.
  SendDeviceFailWarningToClients(9, "сбой", "1-2", "");
  EXPECT_EQ(NextXmlText(), "<DeviceFailWarning><DeviceId>9</DeviceId><FailInfo>\xF1\xE1\xEE\xE9</FailInfo>"
                           "<RangeList>1-2</RangeList></DeviceFailWarning>");
  SendDeviceParamStuffToClients(9, 3, "17", true, "", false);
  EXPECT_EQ(NextXmlText(), "<DeviceParamStuff><DeviceId>9</DeviceId><Result>New</Result><ParamNumber>3"
                           "</ParamNumber><ParamValue>17</ParamValue></DeviceParamStuff>");
}

TEST_F(ClientNoticesTest, DeviceModeChangeTellsTheTerminalsThenTheWorkstationCodes) {
  InitKrnCache(100);
  TKrnConfigTreeNodeRec2 node{};
  node.id = 300;
  node.objType = 1;
  node.SetLABEL_("L");
  ASSERT_TRUE(kc.load()->AddObject(node, "test"));
  const std::int16_t codes[] = {4, 24, 25, 29, 30, 12};
  Open(std::size(codes));
  for (std::size_t i = 0; i < std::size(codes); ++i) Set(i, codes[i], lcsConEstablished, 1);
  ASSERT_TRUE(UpdateRarmTermRegister(Links[5].Link, true));
  std::string terminal;
  ASSERT_TRUE(TryStrToCodepage(
      "<SOURCE>L</SOURCE><DATA>Авария GPRS-соединения</DATA><OBJID>300</OBJID><LINE_MARK>0</LINE_MARK>", terminal,
      false));
  const std::string body = "2C0100000900000040420F000000000002000000";
  for (const bool queued : {false, true}) {
    if (queued) {
      IniTKrnCorraSender();
      KrnUseCorraSendQueue.store(true);
    }
    TCorraCallSwap swap(KrnCorraCalls().ServerSendMsg, &JournalSend);
    TakePendingCalls();
    EXPECT_TRUE(SendDeviceModeChangedEvent(300, 9, 2, 4, 1000000)) << queued;
    if (queued) {
      const auto sender = KrnCorraSender();
      ASSERT_TRUE(WaitUntil([&] { return sender->GetGTMsgBufferCount() == 0; }));
      const std::uint64_t passes = sender->Passes();
      ASSERT_TRUE(WaitUntil([&] { return sender->Passes() >= passes + 2; }));
    }
    const std::vector<TPendingCall> calls = TakePendingCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].Args.at(0), static_cast<std::int64_t>(Links[5].Link)) << "the terminal text first";
    const auto got = Arrivals();
    ASSERT_EQ(got.at(5).size(), 1u);
    EXPECT_EQ(got.at(5)[0].Code, kTerminalMessageCode);
    EXPECT_EQ(got.at(5)[0].Hex.substr(12), ArrToHexStr(std::span(
                                               reinterpret_cast<const std::uint8_t*>(terminal.data()), 58)));
    for (std::size_t i = 0; i < 5; ++i) {
      ASSERT_EQ(got.at(static_cast<std::int32_t>(i)).size(), 1u) << codes[i];
      EXPECT_EQ(got.at(static_cast<std::int32_t>(i))[0].Hex, "3F0514000000" + body) << codes[i] << " " << queued;
    }
  }
  DoneKrnCache();
}

TEST_F(ClientNoticesTest, DirectTerminalTextCountsTheTerminals) {
  Open(3);
  for (std::size_t i = 0; i < 3; ++i) Set(i, 4, lcsConEstablished, 1);
  ASSERT_TRUE(UpdateRarmTermRegister(Links[1].Link, true));
  ASSERT_TRUE(UpdateRarmTermRegister(Links[2].Link, true));
  EXPECT_EQ(DoUpdateRARMTermInfo("s", "d", 1, 0, false, kNoLink32), 2);
  EXPECT_EQ(DoUpdateRARMTermInfo("s", "d", 1, 0, true, Links[1].Link), 2);
  EXPECT_EQ(DoUpdateRARMTermInfo("", "d", 1, 0, false, kNoLink32), -1);
  const auto got = CodesArrived();
  EXPECT_EQ(got.count(0), 0u);
  EXPECT_EQ(got.at(1), (std::vector<std::int32_t>{kTerminalMessageCode, kTerminalMessageCode}));
  EXPECT_EQ(got.at(2), (std::vector<std::int32_t>{kTerminalMessageCode, kTerminalBalanceCode, kTerminalMessageCode}));
  EXPECT_TRUE(UpdateRarmTermRegister(Links[1].Link, false));
  EXPECT_FALSE(UpdateRarmTermRegister(Links[1].Link, false));
  std::vector<std::uint64_t> list;
  GetRarmTermList(list);
  EXPECT_EQ(list, (std::vector<std::uint64_t>{Links[2].Link}));
}

TEST_F(ClientNoticesTest, VideoCommandPacketAndItsMaskedLogLine) {
  KrnVideoClientChannel.store(4);
  SetPendingAnswer("qzephSend", 23);
  SendVideoClientCommand(7, "user=pass");
  const std::vector<TPendingCall> calls = TakePendingCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Args, (std::vector<std::int64_t>{4, 26}));
  EXPECT_EQ(calls[0].Text, "564950414B535255" "13000000" "0A000000" "07" "757365723D70617373");
  EXPECT_TRUE(WaitUntil([] {
    return NamedLogText("video").find(" Отправили команду ВИДЕОКЛИЕНТУ (ErrCode = 23) : 7; \"****\"=\"******\"") !=
           std::string::npos;
  }));
  EXPECT_THAT(NamedLogText("video"), Not(HasSubstr("pass")));
}

TEST_F(ClientNoticesTest, ConnectionListEscapesClientTexts) {
  Open(2);
  Set(0, 4, lcsConEstablished, 3);
  Links[0].Rec->SetoperatorName("a<b");
  Links[0].Rec->SetHostName("h>");
  Set(1, 20, lcsInitial, 0);
  Links[1].Rec->StoreIsDisconnected(true);
  std::string xml;
  GetConnectionInfoXML2(xml);
  EXPECT_THAT(xml, HasSubstr("<Operator id=\"3\">a&#060;b</Operator>"));
  EXPECT_THAT(xml, HasSubstr(":" + std::to_string(Links[0].Rec->port) + " {h&#062;}</Ip>"));
  EXPECT_THAT(xml, HasSubstr("<Program AppType=\"4\">"));
  EXPECT_THAT(xml, Not(HasSubstr("AppType=\"20\""))) << "a disconnected link is left out";
  EXPECT_EQ(xml.rfind("<ListConnect><Connect>", 0), 0u);
  Links[1].Rec->StoreIsDisconnected(false);
}

TEST_F(ClientNoticesTest, TrafficLineGoesToTheDebuggingLinksOnly) {
  Open(2);
  Set(0, 4, lcsConEstablished, 1);
  Set(1, 4, lcsConEstablished, 1);
  Links[1].Rec->StoreDebugInfoEnabled(true);
  const std::uint8_t bytes[] = {0x01, 0xA2};
  SendDebugInfoToClients2(bytes, 2, "<dev>", true, false);
  const std::string xml = NextXmlText();
  EXPECT_THAT(xml, HasSubstr("<object>&#060;dev&#062;</object><code>01 A2</code><msg>command</msg></MSG_COMM_LOG>"));
  const auto got = CodesArrived();
  EXPECT_EQ(got.count(0), 0u);
  EXPECT_EQ(got.at(1), (std::vector<std::int32_t>{36}));
}

TEST_F(ClientNoticesTest, ChangeNoticeCarriesTwoNumbersAndTheText) {
  Open(2);
  Set(0, 4, lcsConEstablished, 1);
  Set(1, 4, lcsConEstablished, 1);
  EXPECT_EQ(sendNotice2ClientsByAcCode(1, 2, "Да", 4), 2);
  EXPECT_EQ(sendNotice2ClientsByAcCodeEx(1, 2, "Да", 4, Links[0].Link), 1);
  const auto got = Arrivals();
  EXPECT_EQ(got.at(0).size(), 1u);
  EXPECT_EQ(got.at(1).size(), 2u);
  EXPECT_EQ(got.at(1)[0].Hex, "21030A0000000100000002000000C4E0");
}

}  // namespace
}  // namespace qardoa::krn
