#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/tests/netnode_test_support.h"

namespace qardoa::devcore::netnode {
namespace {

TEST(LogFormats, HexLineIsLowerCaseWithoutSeparators) {
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F, 0x10};
  EXPECT_EQ(hex_line("rx udp", bytes, sizeof bytes), "rx udp: 00ab7f10");
  EXPECT_EQ(hex_line("empty", bytes, 0), "empty: ");
}

TEST(LogFormats, HexBlockMarksTheNinthByteAndPadsItsLastLine) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 20; ++i) bytes.push_back(static_cast<uint8_t>(i < 16 ? 'A' + i : i - 15));
  const std::vector<std::string> lines = hex_block("rx pkt", bytes.data(), bytes.size());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "rx pkt (20 bytes):");
  EXPECT_EQ(lines[1],
            "0000: 41 42 43 44 45 46 47 48-49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP");
  EXPECT_EQ(lines[2],
            "0010: 01 02 03 04                                      ....            ");
}

TEST(LogFormats, AddressLine) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = inet_addr("192.0.2.7");
  peer.sin_port = htons(40001);
  EXPECT_EQ(address_line("rx", 4242, peer), "[rx 4242] 192.0.2.7:40001");
}

class LogFormatsLogged : public test::netnode_test {};

TEST_F(LogFormatsLogged, LimitedHexLineStopsAt512Bytes) {
  const std::vector<uint8_t> bytes(600, 0x5A);
  log_hex_line_limited("tx udp", bytes.data(), bytes.size());
  const auto lines = lines_with("tx udp: ");
  ASSERT_EQ(lines.size(), 1u);
  std::string expected = "tx udp: ";
  for (int i = 0; i < 512; ++i) expected += "5a";
  EXPECT_EQ(lines[0], expected);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
