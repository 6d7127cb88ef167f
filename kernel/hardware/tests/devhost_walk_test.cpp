// The walk and the pump on the real library against a real device runtime.
#include "kernel/hardware/device_pump.h"

#include <mutex>

#include "kernel/globals/kernel_start_state.h"
#include "kernel/hardware/hardware_shutdown.h"
#include "kernel/hardware/tests/hardware_test_kit.h"
#include "kernel/intake/device_channels.h"
#include "platform/ravix/tests/devhost_fixture.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::Contains;

class QueueingNetnode : public TKrnNetnodeMessageHandler {
 public:
  bool AddNetnodeMsg(const TkrnNetnodePacketHandlerRec& P) override {
    std::lock_guard lock(fLock);
    Got.emplace_back(P.DataBytes().begin(), P.DataBytes().end());
    return true;
  }
  std::size_t Count() {
    std::lock_guard lock(fLock);
    return Got.size();
  }
  std::vector<std::vector<std::uint8_t>> Got;

 private:
  std::mutex fLock;
};

class DevhostWalk : public HardwareTest {};

TEST_F(DevhostWalk, AConnectionServerOnTheRuntimeReaches106AndItsMessagesReachTheNetworkNodeQueue) {
  KrnUseSystemClock();
  KrnDevMessagesStopped.store(false);
  RavixCalls() = RavixLibraryCalls();
  ravix::test::devhost_runtime runtime;
  ASSERT_TRUE(runtime.start());
  TKrnObjNode& server = Add(30, 0, 156, 34, 0x0100007F);
  server.ObjInfo.port = runtime.tcp_port();
  InitAllDevices2(&DM);
  const std::uint64_t port = PortOf(30);
  ASSERT_NE(port, 0u);
  ASSERT_TRUE(ravix::test::wait_until([&] { return ravix_get_port_status(port) == 1; }, std::chrono::seconds(30)));
  // The walk does not wait for the link; the check it ends with is run again once it works.
  if (!CheckRavixConnection(30, &DM, true, true)) FAIL() << "the link is up";
  EXPECT_THAT(CallsOf(TakeCallsAndEvents(), "xUpdateDeviceState"), Contains("30,106,-1,106"));

  QueueingNetnode netnode;
  KrnNetnodeMsgHandler.store(&netnode);
  ravix::test::simulator sim(port);
  ASSERT_GE(sim.inject(1, 1, {1, 2}, {0x0A, 0x0B, 0x0C}), 0);
  TRavixPump pump([](std::int32_t, bool) { KrnSleep(5); }, [] { return false; });
  ASSERT_TRUE(ravix::test::wait_until(
      [&] {
        pump.Cycle();
        return netnode.Count() > 0;
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(netnode.Got.at(0), (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
  KrnNetnodeMsgHandler.store(nullptr);
  KillAllDevices2(&DM);
  EXPECT_EQ(PortOf(30), 0u);
}

}  // namespace
}  // namespace qardoa::krn::hwtest
