#include "kernel/globals/this_computer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(ThisComputer, PingOutputs) {
  const std::string replied =
      "PING 10.0.0.7 (10.0.0.7) 56(84) bytes of data.\n"
      "64 bytes from 10.0.0.7: icmp_seq=1 ttl=64 time=0.031 ms\n\n"
      "--- 10.0.0.7 ping statistics ---\n"
      "1 packets transmitted, 1 received, 0% packet loss, time 0ms";
  const std::string lost =
      "PING 10.255.255.1 (10.255.255.1) 56(84) bytes of data.\n\n"
      "--- 10.255.255.1 ping statistics ---\n"
      "1 packets transmitted, 0 received, 100% packet loss, time 0ms";
  EXPECT_TRUE(PingOutputReplied(replied));
  EXPECT_FALSE(PingOutputReplied(lost));
  EXPECT_FALSE(PingOutputReplied(""));
}

TEST(ThisComputer, PingTakesOnlyPlainHosts) {
  for (const std::string_view host : {"127.0.0.1", "10.1.2.3", "server-1.example.org", "host"})
    EXPECT_TRUE(PingHostAccepted(host)) << host;
  for (const std::string_view host :
       {"", "-f", "-c 100 host", "a;rm -rf /", "$(reboot)", "a b", "host\n", "`id`", "a'b",
        "1.2.3.4 -f"})
    EXPECT_FALSE(PingHostAccepted(host)) << host;
  EXPECT_FALSE(PingHostAccepted(std::string(254, 'a')));

  std::string output;
  EXPECT_FALSE(Ping("x;touch /tmp/qrd-ping-pwned", output, 1));
  EXPECT_EQ(output, "Command \"ping -c 1 -W 1 x;touch /tmp/qrd-ping-pwned\" failed.");
  EXPECT_FALSE(Ping("-f", output, 2));
  EXPECT_EQ(output, "Command \"ping -c 1 -W 2 -f\" failed.");
}

TEST(ThisComputer, MemoryTextTwoKeysPerLine) {
  const std::string meminfo =
      "MemTotal:       16318412 kB\nMemFree:         1000 kB\nMemAvailable:    2000 kB\n"
      "Buffers:          3 kB\nVmallocTotal:   34359738367 kB\nVmallocUsed:       10 kB\n"
      "VmallocChunk:        0 kB\nSwapTotal:        4 kB\nSwapFree:         5 kB\n";
  constexpr std::array<std::string_view, 9> keys = {"MemTotal",    "MemFree",     "MemAvailable",
                                                    "Slab",        "VmallocTotal", "VmallocUsed",
                                                    "VmallocChunk", "SwapTotal",   "SwapFree"};
  EXPECT_EQ(BuildMemoryText(meminfo, keys),
            "    MemTotal:       16318412 kB,   MemFree:         1000 kB\r\n"
            "    MemAvailable:    2000 kB,   VmallocTotal:   34359738367 kB\r\n"
            "    VmallocUsed:       10 kB,   VmallocChunk:        0 kB\r\n"
            "    SwapTotal:        4 kB,   SwapFree:         5 kB\r\n");
  constexpr std::array<std::string_view, 3> odd = {"MemTotal", "Nothing", "SwapFree"};
  EXPECT_EQ(BuildMemoryText(meminfo, odd),
            "    MemTotal:       16318412 kB,   SwapFree:         5 kB\r\n");
  constexpr std::array<std::string_view, 1> one = {"SwapTotal"};
  EXPECT_EQ(BuildMemoryText(meminfo, one), "    SwapTotal:        4 kB");
}

TEST(ThisComputer, MemoryOfThisMachineAndProcess) {
  testing::TestLogFolder();
  std::string text;
  std::int64_t spare = 9;
  GetMemoryInfo(text, &spare);
  EXPECT_THAT(text, StartsWith("    MemTotal:"));
  EXPECT_THAT(text, HasSubstr(",   MemFree:"));
  EXPECT_EQ(spare, 0);
  GetProcessMemInfo(text);
  EXPECT_THAT(text, StartsWith("    Name:"));
  EXPECT_THAT(text, HasSubstr("VmRSS:"));
}

TEST(ThisComputer, AddressesFromIpOutput) {
  testing::TestLogFolder();
  const std::string output =
      "1: lo: <LOOPBACK,UP,LOWER_UP> mtu 65536 qdisc noqueue state UNKNOWN\n"
      "    inet 127.0.0.1/8 scope host lo\n"
      "    inet6 ::1/128 scope host\n"
      "2: eth0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500\n"
      "    inet6 fe80::1/64 scope global dynamic\n"
      "    inet 192.168.5.20/24 brd 192.168.5.255 scope global eth0\n"
      "    inet 10.0.0.9/8 scope global eth0:1\n";
  EXPECT_EQ(LocalIPAddressOf(output), 192u | 168u << 8 | 5u << 16 | 20u << 24);
  EXPECT_EQ(LocalIPAddressOf("    inet 127.0.0.1/8 scope host lo\n"), 0u);
  EXPECT_EQ(LocalIPAddressesOf(output),
            (std::vector<std::string>{"127.0.0.1", "192.168.5.20", "10.0.0.9"}));

  std::vector<std::string> addresses = {"kept"};
  GetLocalIPAddresses(addresses);
  ASSERT_GE(addresses.size(), 2u);
  EXPECT_EQ(addresses[0], "kept");
  EXPECT_EQ(addresses[1], "127.0.0.1");
}

TEST(ThisComputer, HostNamesAndAddresses) {
  EXPECT_FALSE(GetHostNameStr().empty());
  EXPECT_EQ(GetHostAddressText("localhost"), "127.0.0.1");
  EXPECT_EQ(GetHostAddressText("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(GetHostAddressText("no-such-host.invalid"), "");
  EXPECT_EQ(GetHostAddressText(""), "");
}

TEST(ThisComputer, NameOfAnAddress) {
  EXPECT_EQ(GetHostAddressText(NameToIPAddress("127.0.0.1")), "127.0.0.1");
  for (const char* text : {"", "localhost", "127.0.0", "300.1.1.1"}) EXPECT_EQ(NameToIPAddress(text), "") << text;
}

}  // namespace
}  // namespace qardoa::krn
