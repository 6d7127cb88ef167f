#include "kernel/core/host_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/core/tests/thread_test_support.h"

namespace qardoa::krn {
namespace {

// A machine with a fixed name and addresses that records the waits.
struct FakeMachine {
  std::string name = "Station-7";
  std::vector<std::string> addresses = {"10.0.0.5"};
  std::vector<std::int32_t> waits;

  THostCheckEnv Env() {
    THostCheckEnv env;
    env.HostName = [this] { return name; };
    env.Addresses = [this] { return addresses; };
    env.Sleep = [this](std::int32_t Ms) { waits.push_back(Ms); };
    return env;
  }
};

struct HostCase {
  const char* host;
  std::int32_t result;
  std::uint32_t address;
};

TEST(HostCheck, MatchesAndMismatches) {
  testing::TestLogFolder();
  const HostCase cases[] = {
      {" localhost ", kHostCheckPassed, 0},      {"LocalHost", kHostCheckPassed, 0},
      {"127.0.0.1", kHostCheckPassed, 0},        {"station-7", kHostCheckPassed, 0},
      {"STATION-7", kHostCheckPassed, 0},        {"10.0.0.5", kHostCheckPassed, 0x0500000A},
      {"station-8", kHostCheckMismatch, 0},      {"10.0.0.6", kHostCheckMismatch, 0},
  };
  for (const HostCase& c : cases) {
    FakeMachine machine;
    std::uint32_t address = 77;
    EXPECT_EQ(CheckKernelHost(c.host, 6000, machine.Env(), address), c.result) << c.host;
    EXPECT_EQ(address, c.address) << c.host;
    // A machine with a real address has its network up: no waits.
    EXPECT_TRUE(machine.waits.empty()) << c.host;
  }
}

TEST(HostCheck, OnlyLoopbackWaitsSixTimesThenFails) {
  testing::TestLogFolder();
  FakeMachine machine;
  machine.addresses = {"127.0.0.1"};
  std::uint32_t address = 0;
  EXPECT_EQ(CheckKernelHost("kernel-host", 6000, machine.Env(), address), kHostCheckMismatch);
  EXPECT_EQ(machine.waits, (std::vector<std::int32_t>(6, 5000)));
  const std::string log = testing::MainLog("app");
  EXPECT_NE(log.find("Ожидаем завершение инициализации сетевого окружения - попытка 6 из 7"), std::string::npos);
  EXPECT_NE(log.find("Вероятная причина - выполняется инициализация сетевого окружения."), std::string::npos);
  EXPECT_NE(log.find("Параметры ядра из файла конфигурации не соответствуют текущему компьютеру."),
            std::string::npos);
}

TEST(HostCheck, NetworkComingUpMatchesAfterAWait) {
  testing::TestLogFolder();
  FakeMachine machine;
  machine.addresses = {};
  THostCheckEnv env = machine.Env();
  int passes = 0;
  env.Addresses = [&] {
    return ++passes < 3 ? std::vector<std::string>{} : std::vector<std::string>{"10.0.0.9", "127.0.0.1"};
  };
  std::uint32_t address = 0;
  EXPECT_EQ(CheckKernelHost("10.0.0.9", 6000, env, address), kHostCheckPassed);
  EXPECT_EQ(machine.waits.size(), 2U);
  EXPECT_NE(testing::MainLog("app").find("Успешное завершение инициализации сетевого окружения."), std::string::npos);
  EXPECT_NE(testing::MainLog("app").find("Текущий компьютер \"Station-7\", IP-адрес \"\""), std::string::npos);
}

}  // namespace
}  // namespace qardoa::krn
