#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcore/core/dioc.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using bytes = std::vector<uint8_t>;
using test::fake_net_driver;
using test::manual_clock;
using test::sent_packet;
using test::utc_seconds;

uint16_t le16(const bytes& b, std::size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

// A sub-code 3 packet taken apart; the layout checks are the test's own.
struct host_message {
  int32_t port = 0;
  uint16_t number = 0;
  std::string data;
  std::vector<int16_t> address;
  uint64_t tag = 0;
};

host_message decode(const sent_packet& p) {
  host_message m;
  m.port = p.port;
  const bytes& b = p.bytes;
  EXPECT_EQ(p.type, packet_type_dioc);
  EXPECT_EQ(le16(b, 2), 3);
  m.number = le16(b, 4);
  const std::size_t d = le16(b, 6);
  m.data.assign(b.begin() + 8, b.begin() + 8 + static_cast<std::ptrdiff_t>(d));
  const auto count = static_cast<int16_t>(le16(b, 8 + d));
  m.address.push_back(count);
  for (int i = 0; i < count; ++i) m.address.push_back(static_cast<int16_t>(le16(b, 10 + d + 2 * i)));
  const std::size_t a = 2 * static_cast<std::size_t>(count) + 2;
  EXPECT_EQ(le16(b, 0), d + a + 8);
  EXPECT_EQ(b.size(), d + a + 16);
  for (int i = 7; i >= 0; --i) m.tag = (m.tag << 8) | b.at(8 + d + a + static_cast<std::size_t>(i));
  return m;
}

const int16_t kNoAddress[] = {0};

class HostMessages : public ::testing::Test {
 protected:
  HostMessages() : clock_(utc_seconds(2025, 5, 5, 12, 0, 0)) {
    test::reset_runtime();
    hmsg_use_manual_ticks(true);
    EXPECT_EQ(0, net_init());
    EXPECT_EQ(0, init_hmsg());
  }
  ~HostMessages() override {
    net_exit();
    test::reset_runtime();
  }

  int32_t set_option(int32_t port, int index, int value) {
    return net_.receive(port, packet_type_dioc,
                        {8, 0, 5, 0, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
                         static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
  }
  int32_t confirm(int32_t port, int number, int status = 0) {
    return net_.receive(port, packet_type_dioc,
                        {8, 0, 4, 0, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                         static_cast<uint8_t>(status), static_cast<uint8_t>(status >> 8)});
  }
  // A capable port made master, with the window given.
  int32_t master_port(int window = 0) {
    const int32_t port = net_.connect();
    EXPECT_EQ(0, set_option(port, port_option_hmsg_window, window));
    EXPECT_EQ(0, set_option(port, port_option_hmsg_capable, 1));
    EXPECT_EQ(hmsg_master_port(), static_cast<uint32_t>(port));
    return port;
  }
  void queue(int count, int first = 0) {
    for (int i = first; i < first + count; ++i) {
      const std::string text = "m" + std::to_string(i);
      ASSERT_EQ(0, receive_hmsg(kNoAddress, text.data(), static_cast<uint32_t>(text.size())));
    }
  }
  // Data of the packets sent since the last call.
  std::vector<std::string> sent_data() {
    std::vector<std::string> out;
    for (const auto& p : net_.take_sent()) out.push_back(decode(p).data);
    return out;
  }
  std::vector<uint16_t> sent_numbers() {
    std::vector<uint16_t> out;
    for (const auto& p : net_.take_sent()) out.push_back(decode(p).number);
    return out;
  }
  // Sends, then confirms everything of one burst in order.
  std::size_t tick_and_confirm(int32_t port) {
    hmsg_tick();
    const auto numbers = sent_numbers();
    for (const uint16_t n : numbers) EXPECT_EQ(0, confirm(port, n)) << n;
    return numbers.size();
  }

  manual_clock clock_;
  test::log_capture log_;
  fake_net_driver net_;
};

TEST_F(HostMessages, PacketCarriesNumberDataAddressAndTag) {
  const int32_t port = master_port();
  const int16_t address[] = {2, 21, 0};
  const hmsg_part parts[] = {{"ab", 2}, {"", 0}, {"cde", 3}};
  const uint64_t tag = 0x1122334455667788u;
  ASSERT_EQ(0, receive_hmsgxx(address, parts, 3, &tag));
  hmsg_tick();
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes,
            (bytes{19, 0, 3, 0, 0, 0, 5, 0, 'a', 'b', 'c', 'd', 'e', 2, 0, 21, 0, 0, 0,  //
                   0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(decode(sent[0]).port, port);
}

TEST_F(HostMessages, EmptyAddressTakesTwoBytesAndNoTagIsZero) {
  master_port();
  ASSERT_EQ(0, receive_hmsgx(kNoAddress, nullptr, 0));
  hmsg_tick();
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, (bytes{10, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(HostMessages, MessagesWaitForAMaster) {
  queue(2);
  EXPECT_EQ(0, canreceivemessages());
  hmsg_tick();
  EXPECT_TRUE(net_.sent().empty());
  const int32_t port = master_port(4);
  EXPECT_EQ(1, canreceivemessages());
  hmsg_tick();
  EXPECT_EQ(sent_data(), (std::vector<std::string>{"m0", "m1"}));
  EXPECT_EQ(0, confirm(port, 0));
  EXPECT_TRUE(log_.contains("Message #0 confirmed (port 1)\n"));
}

TEST_F(HostMessages, WindowZeroSendsOneAndTheNextRightAfterItsConfirmation) {
  const int32_t port = master_port(0);
  queue(2);
  hmsg_tick();
  EXPECT_EQ(sent_data(), (std::vector<std::string>{"m0"}));
  hmsg_tick();
  EXPECT_TRUE(net_.sent().empty());  // waiting for the confirmation
  ASSERT_EQ(0, confirm(port, 0));
  hmsg_tick();
  EXPECT_EQ(sent_data(), (std::vector<std::string>{"m1"}));
}

TEST_F(HostMessages, BurstNumbersFollowTheOldestUnconfirmedAndConfirmationsGoInOrder) {
  const int32_t port = master_port(0);
  queue(7);
  for (int i = 0; i < 7; ++i) ASSERT_EQ(tick_and_confirm(port), 1u);
  ASSERT_EQ(0, set_option(port, port_option_hmsg_window, 4));
  queue(3, 7);
  hmsg_tick();
  EXPECT_EQ(sent_numbers(), (std::vector<uint16_t>{7, 8, 9}));
  EXPECT_EQ(-1, confirm(port, 9));
  EXPECT_EQ(-1, confirm(port, 7, 1));  // a non-zero status confirms nothing
  EXPECT_EQ(0, confirm(port, 7));
  EXPECT_EQ(0, confirm(port, 8));
  EXPECT_EQ(0, confirm(port, 9));
  EXPECT_EQ(-1, confirm(port, 10));  // nothing queued
  // Fully confirmed: the next burst goes at the next tick.
  queue(1, 10);
  hmsg_tick();
  EXPECT_EQ(sent_numbers(), (std::vector<uint16_t>{10}));
}

TEST_F(HostMessages, UnconfirmedRestOfABurstIsResentAfterThePause) {
  const int32_t port = master_port(4);
  queue(4);
  hmsg_tick();
  EXPECT_EQ(sent_numbers(), (std::vector<uint16_t>{0, 1, 2, 3}));
  ASSERT_EQ(0, confirm(port, 0));
  ASSERT_EQ(0, confirm(port, 1));
  manual_clock::advance_ms(5499);
  hmsg_tick();
  EXPECT_TRUE(net_.sent().empty());
  manual_clock::advance_ms(1);
  hmsg_tick();
  const auto resent = net_.take_sent();
  ASSERT_EQ(resent.size(), 2u);
  EXPECT_EQ(decode(resent[0]).number, 2);
  EXPECT_EQ(decode(resent[0]).data, "m2");
  EXPECT_EQ(decode(resent[1]).number, 3);
  EXPECT_EQ(decode(resent[1]).data, "m3");
}

TEST_F(HostMessages, NumbersWrapFrom65535ToZero) {
  const int32_t port = master_port(16383);
  set_debug_level(0);  // 65,535 confirmation lines would only slow the test
  int confirmed = 0;
  while (confirmed < 65535) {
    const int n = std::min(16383, 65535 - confirmed);
    queue(n, 0);
    ASSERT_EQ(tick_and_confirm(port), static_cast<std::size_t>(n));
    confirmed += n;
  }
  queue(2);
  hmsg_tick();
  EXPECT_EQ(sent_numbers(), (std::vector<uint16_t>{65535, 0}));
  EXPECT_EQ(0, confirm(port, 65535));
  EXPECT_EQ(0, confirm(port, 0));
}

TEST_F(HostMessages, DeletingTheMasterSelectsAnotherAndNumbersStartAgain) {
  const int32_t first = master_port(4);
  const int32_t second = net_.connect();
  ASSERT_EQ(0, set_option(second, port_option_hmsg_capable, 1));
  EXPECT_EQ(hmsg_master_port(), static_cast<uint32_t>(first));  // rank 0 against rank 0
  queue(3);
  hmsg_tick();
  ASSERT_EQ(sent_numbers(), (std::vector<uint16_t>{0, 1, 2}));
  ASSERT_EQ(0, confirm(first, 0));

  ASSERT_EQ(0, delete_port(first));
  EXPECT_EQ(hmsg_master_port(), static_cast<uint32_t>(second));
  const auto lines = log_.lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"HMSG DISABLED", "HMSG: port 2 selected as master",
                                      "HMSG ENABLED (port 2)"}));
  // The unconfirmed go to the new master at once, from number 0.
  hmsg_tick();
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 1u);  // window 0 of the new port counts as 1
  EXPECT_EQ(decode(sent[0]).port, second);
  EXPECT_EQ(decode(sent[0]).number, 0);
  EXPECT_EQ(decode(sent[0]).data, "m1");
}

TEST_F(HostMessages, MasterLostDuringABurstRestartsItOnTheNewMaster) {
  const int32_t first = master_port(4);
  const int32_t second = net_.connect();
  ASSERT_EQ(0, set_option(second, port_option_hmsg_capable, 1));
  queue(3);
  // The first port's connection ends right after its first packet.
  net_.after_send = [&](int32_t port) {
    if (port == first) delete_port(first);
  };
  hmsg_tick();
  net_.after_send = nullptr;
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(decode(sent[0]).port, first);
  EXPECT_EQ(decode(sent[1]).port, second);  // window 0 counts as 1
  EXPECT_EQ(decode(sent[1]).number, 0);
  EXPECT_EQ(decode(sent[1]).data, "m0");
  EXPECT_TRUE(log_.contains("send_msg(): master changed\n"));
  EXPECT_EQ(0, confirm(second, 0));
}

TEST_F(HostMessages, DeletingTheLastCapablePortLeavesNoMaster) {
  const int32_t port = master_port();
  ASSERT_EQ(0, delete_port(port));
  EXPECT_EQ(hmsg_master_port(), 0u);
  EXPECT_EQ(log_.lines().back(), "HMSG DISABLED");
  EXPECT_TRUE(log_.contains("hmsg.net_event(0x1,(nil),0x1)\n"));
}

TEST_F(HostMessages, HigherRankTakesOverAndAnIncapableMasterIsReplaced) {
  const int32_t first = master_port();
  const int32_t second = net_.connect();
  ASSERT_EQ(0, set_option(second, port_option_hmsg_capable, 1));
  ASSERT_EQ(0, set_option(second, port_option_hmsg_rank, 5));
  EXPECT_EQ(hmsg_master_port(), static_cast<uint32_t>(second));
  ASSERT_EQ(0, set_option(first, port_option_hmsg_rank, 9));
  EXPECT_EQ(hmsg_master_port(), static_cast<uint32_t>(second));  // newest preferred port first
  // The master no longer capable ranks below the other: it moves at once.
  ASSERT_EQ(0, set_option(second, port_option_hmsg_capable, 0));
  EXPECT_EQ(hmsg_master_port(), static_cast<uint32_t>(first));
  EXPECT_EQ(log_.lines().back(), "HMSG ENABLED (port 1)");
  // With no capable port left, the master goes and none is selected.
  ASSERT_EQ(0, set_option(first, port_option_hmsg_capable, 0));
  EXPECT_EQ(hmsg_master_port(), 0u);
  EXPECT_EQ(log_.lines().back(), "HMSG DISABLED");
}

TEST_F(HostMessages, OptionIndexSixteenIsRefusedAndChangesNothing) {
  const int32_t port = net_.connect();
  EXPECT_EQ(-1, set_option(port, 16, 1));
  for (int i = 0; i < port_option_count; ++i) EXPECT_EQ(get_port_option(port, i), 0u) << i;
  EXPECT_EQ(hmsg_master_port(), 0u);
}

TEST_F(HostMessages, FullQueueRefusesTheNextMessage) {
  master_port();
  const char one = 'x';
  for (std::size_t i = 0; i + 1 < hmsg_queue_slots; ++i)
    ASSERT_EQ(0, receive_hmsg(kNoAddress, &one, 1)) << i;
  EXPECT_EQ(hmsg_queued(), 16383u);
  EXPECT_EQ(0, canreceivemessages());
  EXPECT_EQ(-1, receive_hmsg(kNoAddress, &one, 1));
  exit_hmsg();
  EXPECT_TRUE(log_.contains("hmsg: max msg 16383\n"));
}

TEST_F(HostMessages, ConfirmationFromAnotherPortIsIgnoredAndLogged) {
  const int32_t master = master_port();
  const int32_t stranger = net_.connect();
  queue(1);
  hmsg_tick();
  ASSERT_EQ(sent_numbers(), (std::vector<uint16_t>{0}));
  EXPECT_EQ(-1, confirm(stranger, 0));
  EXPECT_TRUE(log_.contains("Message #0 confirmation from port 2 ignored (master port 1)\n"));
  EXPECT_EQ(hmsg_queued(), 1u);
  EXPECT_EQ(0, confirm(master, 0));
  EXPECT_EQ(hmsg_queued(), 0u);
}

TEST_F(HostMessages, SendFailureEndsTheBurstAndKeepsTheMessages) {
  master_port(4);
  queue(3);
  net_.set_send_result(9);
  hmsg_tick();
  EXPECT_TRUE(log_.contains("send_hmsg(): net_send() error\n"));
  net_.set_send_result(0);
  hmsg_tick();
  EXPECT_TRUE(net_.sent().empty());  // the pause applies
  manual_clock::advance_ms(5500);
  hmsg_tick();
  EXPECT_EQ(sent_numbers(), (std::vector<uint16_t>{0, 1, 2}));
}

TEST_F(HostMessages, MessagesThatCannotBeCarriedAreRefused) {
  const int16_t negative[] = {-1, 0};
  const char data[] = "x";
  EXPECT_EQ(-1, receive_hmsg(negative, data, 1));
  EXPECT_EQ(-1, receive_hmsg(nullptr, data, 1));
  EXPECT_EQ(-1, receive_hmsg(kNoAddress, nullptr, 1));
  EXPECT_EQ(-1, receive_hmsgx(kNoAddress, nullptr, 2));
  EXPECT_EQ(-1, receive_hmsgx(kNoAddress, nullptr, -1));
  EXPECT_EQ(hmsg_queued(), 0u);
}

// A host receives frames of at most 2,048 bytes with their 8-byte header: the
// packet, 16 bytes more than data and address, may have 2,040.
TEST_F(HostMessages, MessageLargerThanAHostReceivesIsRefused) {
  const int16_t two_words[] = {2, 7, 8};
  struct size_case {
    const int16_t* address;
    std::size_t data;
    int32_t result;
  };
  const size_case cases[] = {
      {kNoAddress, 2040 - 16 - 2, 0},
      {kNoAddress, 2040 - 16 - 2 + 1, -1},
      {two_words, 2040 - 16 - 6, 0},
      {two_words, 2040 - 16 - 6 + 1, -1},
      {kNoAddress, 65535 - 16 - 2, -1},
  };
  std::size_t accepted = 0;
  for (const size_case& c : cases) {
    const std::string text(c.data, 'a');
    EXPECT_EQ(c.result, receive_hmsg(c.address, text.data(), static_cast<uint32_t>(text.size())))
        << c.data;
    accepted += c.result == 0 ? 1 : 0;
  }
  EXPECT_EQ(hmsg_queued(), accepted);
  EXPECT_TRUE(log_.contains("receive_hmsg(): message too long (2023 bytes, at most 2022)\n"))
      << log_.text();
  master_port(8);
  hmsg_tick();
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), accepted);
  for (const auto& p : sent) EXPECT_EQ(p.bytes.size(), 2040u);
}

TEST_F(HostMessages, ProducerBuffersAreCopied) {
  master_port();
  std::string text = "before";
  ASSERT_EQ(0, receive_hmsg(kNoAddress, text.data(), static_cast<uint32_t>(text.size())));
  text = "after!";
  hmsg_tick();
  EXPECT_EQ(sent_data(), (std::vector<std::string>{"before"}));
}

// The real 50 ms timer: messages go out and come back confirmed.
TEST(HostMessagesTimer, MessagesGoOutOnTheTimerAndComeBackConfirmed) {
  test::log_capture log;
  test::reset_runtime();
  fake_net_driver net;
  ASSERT_EQ(0, net_init());
  ASSERT_EQ(0, init_hmsg());
  const int32_t port = net.connect();
  ASSERT_EQ(0, net.receive(port, packet_type_dioc, {8, 0, 5, 0, 2, 0, 1, 0}));
  const char first[] = "one";
  const char second[] = "two";
  ASSERT_EQ(0, receive_hmsg(kNoAddress, first, 3));
  ASSERT_EQ(0, receive_hmsg(kNoAddress, second, 3));
  ASSERT_TRUE(net.wait_sent(1));
  EXPECT_EQ(decode(net.sent()[0]).data, "one");
  ASSERT_EQ(0, net.receive(port, packet_type_dioc, {8, 0, 4, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(net.wait_sent(2));
  EXPECT_EQ(decode(net.sent()[1]).data, "two");
  EXPECT_EQ(decode(net.sent()[1]).number, 1);
  ASSERT_EQ(0, net.receive(port, packet_type_dioc, {8, 0, 4, 0, 1, 0, 0, 0}));
  EXPECT_EQ(hmsg_queued(), 0u);
  exit_hmsg();
  EXPECT_TRUE(log.contains("init_hmsg(): timer started\n"));
  EXPECT_TRUE(log.contains("exit_hmsg(): timer deleted\n"));
  net_exit();
  test::reset_runtime();
}

}  // namespace
}  // namespace qardoa::devcore
