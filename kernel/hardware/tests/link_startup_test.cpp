#include "kernel/hardware/link_startup.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kernel/globals/kernel_services.h"
#include "kernel/hardware/tests/hardware_test_kit.h"
#include "kernel/transport/corra_calls.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::int32_t FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class LinkStartup : public HardwareTest {
 protected:
  TKrnObjNode& AddProxy(std::int32_t Id, std::int32_t WorkMode, std::uint32_t Ip, std::int32_t Port) {
    TKrnObjNode& n = Add(Id, 0, 176, 2, Ip);
    n.ObjInfo.port = Port;
    n.ObjInfo.GPSSettings.WorkMode = WorkMode;
    return n;
  }
  std::int64_t LinkOf(std::int32_t Id) {
    const std::int64_t link = NodeOf(Id)->ObjInfo.GPSSettings.Link;
    return link;
  }
};

TEST_F(LinkStartup, ATcpProxyInWorkMode1ConnectsToTheServerAndLogsTheOpening) {
  const std::int32_t port = FreeLoopbackPort();
  const std::uint64_t server = corra_lib::StartServer(port, 64000);
  ASSERT_NE(server, 0u);
  AddProxy(41, 1, 0x0100007F, port);
  KrnLogTransfer.store(true);
  InitTcpProxy();
  const std::int64_t link = LinkOf(41);
  ASSERT_GT(link, 0);
  EXPECT_THAT(NamedLogText("i_TransferClient"),
              HasSubstr("[" + std::to_string(link) + "] ОТКРЫВАЕМ ПОДКЛЮЧЕНИЕ --- \"Узел 41\" #41 127.0.0.1:" +
                        std::to_string(port) + " p1"));
  DoneTcpProxy();
  KrnLogTransfer.store(false);
  EXPECT_EQ(LinkOf(41), 0);
  EXPECT_THAT(NamedLogText("i_TransferClient"),
              HasSubstr("[" + std::to_string(link) + "] ОСТАНОВКА ПОДКЛЮЧЕНИЯ --- \"Узел 41\""));
  corra_lib::StopServer(server);
}

TEST_F(LinkStartup, OtherWorkModesAndAMissingAddressCloseTheProxyWithoutReopening) {
  std::int32_t started = 0;
  static std::int32_t* counter = nullptr;
  counter = &started;
  TCorraCallSwap swap(KrnCorraCalls().StartClient, +[](const char*, std::int32_t, std::int32_t) -> CorraHandle {
    ++*counter;
    return 0;
  });
  TCorraCallSwap stop(KrnCorraCalls().StopClient, +[](CorraHandle) -> std::int32_t { return 0; });
  std::int32_t id = 50;
  for (const std::int32_t mode : {0, 2, 4, 7}) AddProxy(id++, mode, 0x0100007F, 5000).ObjInfo.GPSSettings.Link = 9;
  AddProxy(id, 1, 0, 5000).ObjInfo.GPSSettings.Link = 9;
  InitTcpProxy();
  EXPECT_EQ(started, 0);
  for (std::int32_t i = 50; i <= id; ++i) EXPECT_EQ(LinkOf(i), 0) << i;
}

TEST_F(LinkStartup, AFailureAtTheThirdWebServiceDeviceNamesItAndLeavesTheRestUnstarted) {
  for (std::int32_t id = 61; id <= 64; ++id) Add(id, 0, 184, 101);
  SetPendingAnswer("Init_i_Wardex", 63);
  InitWardex(&DM);
  EXPECT_THAT(CallsOf(TakeCallsAndEvents(), "Init_i_Wardex"), ElementsAre("61,1", "62,1", "63,1"));
  EXPECT_THAT(DatedLogText("err"), HasSubstr("InitWardex(\"Узел 63\")"));
}

TEST_F(LinkStartup, EachKindStartsItsNodesInListOrderWithTheMainModule) {
  SetKrnLinkDM(&DM);
  Add(70, 0, 176, 4);
  Add(71, 0, 176, 3);
  Add(72, 0, 159, 16);
  Add(73, 0, 177, 4);
  InitSMP();
  InitEgtsServer();
  InitMorvikClient();
  InitDominationV2Client();
  InitIntellectLinks();
  SetKrnLinkDM(nullptr);
  const std::vector<TPendingCall> calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "Init_i_SMP"), ElementsAre("70,1"));
  EXPECT_THAT(CallsOf(calls, "EGTS_ServerStart"), ElementsAre("71,1"));
  EXPECT_THAT(CallsOf(calls, "Init_i_Morvik"), ElementsAre("72,1"));
  EXPECT_THAT(CallsOf(calls, "Init_i_DominationV2"), ElementsAre("73,1"));
  EXPECT_THAT(DatedLogText("app"),
              HasSubstr("Поддержка работы с ядрами ПК \"Интеллект\" реализована только в MSWindows..."));
}

}  // namespace
}  // namespace qardoa::krn::hwtest
