#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcore/core/service_registry.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

// Calls of every service, in order, as "name:entry".
std::vector<std::string> g_service_calls;

template <int N>
struct recording_service {
  static inline std::string name;
  static inline int32_t conf_result = 0;
  static inline std::vector<std::string> words;
  static int32_t conf(const char* const* w) {
    words.clear();
    for (; *w; ++w) words.emplace_back(*w);
    g_service_calls.push_back(name + ":conf");
    return conf_result;
  }
  static void init() { g_service_calls.push_back(name + ":init"); }
  static void exit() { g_service_calls.push_back(name + ":exit"); }
  static void poll() { g_service_calls.push_back(name + ":poll"); }
  static service_desc make(const char* n) {
    name = n;
    conf_result = 0;
    return {n, nullptr, conf, init, exit, poll, 0};
  }
};

class ServiceRegistry : public ::testing::Test {
 protected:
  ServiceRegistry() {
    reset_service_registry();
    g_service_calls.clear();
  }
  ~ServiceRegistry() override { reset_service_registry(); }
  test::log_capture log_;
};

int32_t conf(std::vector<const char*> args) {
  args.push_back(nullptr);
  return conf_service(args.data());
}

TEST_F(ServiceRegistry, ConfFindsTheNameInAnyCaseAndPassesTheWords) {
  service_desc s = recording_service<0>::make("xapi");
  EXPECT_EQ(register_service(&s), 0);
  EXPECT_EQ(conf({"XAPI", "-p", "8"}), 0);
  EXPECT_EQ(recording_service<0>::words, (std::vector<std::string>{"-p", "8"}));
  EXPECT_EQ(s.flags & service_configured, 1u);
  EXPECT_EQ(conf({"other"}), -1);
  EXPECT_TRUE(log_.contains("service 'other' not registered.\n"));
}

TEST_F(ServiceRegistry, FailedConfLeavesTheServiceUnconfiguredAndNotStarted) {
  service_desc failing = recording_service<0>::make("failing");
  recording_service<0>::conf_result = 5;
  service_desc fine = recording_service<1>::make("fine");
  register_service(&failing);
  register_service(&fine);
  EXPECT_EQ(conf({"failing"}), 5);
  EXPECT_EQ(conf({"fine"}), 0);
  EXPECT_EQ(failing.flags, 0u);
  g_service_calls.clear();
  init_services();
  poll_services();
  exit_services();
  EXPECT_EQ(g_service_calls, (std::vector<std::string>{"fine:init", "fine:poll", "fine:exit"}));
}

TEST_F(ServiceRegistry, ServiceWithoutConfEntryStaysUnconfigured) {
  service_desc s = recording_service<0>::make("bare");
  s.conf = nullptr;
  register_service(&s);
  EXPECT_EQ(conf({"bare", "x"}), 0);
  EXPECT_TRUE(log_.contains("service 'bare' config failed.\n"));
  EXPECT_EQ(s.flags, 0u);
}

TEST_F(ServiceRegistry, StartAndPollRunUpTheSlotsAndExitRunsDown) {
  service_desc s0 = recording_service<0>::make("s0");
  service_desc s3 = recording_service<3>::make("s3");
  service_desc s9 = recording_service<9>::make("s9");
  service_desc filler = recording_service<1>::make("filler");
  filler.flags = 0;
  // Slots 0 to 9 taken, then all but 0, 3 and 9 freed again.
  std::vector<service_desc> others(7, filler);
  EXPECT_EQ(register_service(&s0), 0);
  for (int i = 0; i < 2; ++i) register_service(&others[static_cast<std::size_t>(i)]);
  EXPECT_EQ(register_service(&s3), 3);
  for (int i = 2; i < 7; ++i) register_service(&others[static_cast<std::size_t>(i)]);
  EXPECT_EQ(register_service(&s9), 9);
  for (service_desc& o : others) EXPECT_EQ(unregister_service(&o), 0);
  for (const char* name : {"s0", "s3", "s9"}) EXPECT_EQ(conf({name}), 0);

  g_service_calls.clear();
  init_services();
  poll_services();
  exit_services();
  EXPECT_EQ(g_service_calls, (std::vector<std::string>{"s0:init", "s3:init", "s9:init", "s0:poll",
                                               "s3:poll", "s9:poll", "s9:exit", "s3:exit",
                                               "s0:exit"}));
}

TEST_F(ServiceRegistry, SeventeenthRegistrationIsRefused) {
  std::vector<service_desc> services(17, recording_service<0>::make("many"));
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(register_service(&services[static_cast<std::size_t>(i)]), i);
  EXPECT_EQ(register_service(&services[16]), -1);
  EXPECT_TRUE(log_.contains("register_service(many) error.\n"));
  EXPECT_EQ(register_service(nullptr), -1);
  EXPECT_TRUE(log_.contains("register_service((nil)) failed.\n"));
}

TEST_F(ServiceRegistry, UnregisteringLeavesNoSlotPointingAtTheDescriptor) {
  service_desc twice = recording_service<0>::make("twice");
  EXPECT_EQ(register_service(&twice), 0);
  EXPECT_EQ(register_service(&twice), 1);
  EXPECT_EQ(unregister_service(&twice), 0);
  EXPECT_EQ(conf({"twice"}), -1);
  EXPECT_EQ(unregister_service(&twice), -1);
}

}  // namespace
}  // namespace qardoa::devcore
