// ravixup.so against a real connection server (devhost with netnode on 127.0.0.1), and its
// refusal of replies that did not arrive whole.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "devcore/bip/le_bytes.h"
#include "platform/ravix/tests/devhost_fixture.h"
#include "platform/ravix/tests/netnode_runtime.h"
#include "platform/ravix/ravix.h"
#include "platform/ravixup/confio_frames.h"
#include "platform/ravixup/ravixup.h"

namespace qardoa::ravixup {
namespace {

namespace fs = std::filesystem;
using devcore::put_le16;
using devcore::put_le32;

std::string ReadText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}


// Lines long enough to take three pieces.
std::string ConfLines(char Mark) {
  std::string text;
  for (int i = 0; text.size() < 2500; ++i) text += "server " + std::to_string(i) + " " + Mark + "\n";
  return text;
}

class RemoteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.start()) << runtime_.log();
    port_ = std::make_unique<ravix::test::runtime_port>(runtime_.address());
    ASSERT_TRUE(port_->wait_up()) << runtime_.log();
    char pattern[] = "/tmp/ravixup_local_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    local_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(local_, ec);
  }
  uint64_t handle() const { return port_->handle(); }
  std::string Remote(const std::string& Name) const { return runtime_.conf_folder() + "/" + Name; }
  std::vector<std::string> ConfFolderNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(runtime_.conf_folder())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  ravix::test::netnode_runtime runtime_;
  std::unique_ptr<ravix::test::runtime_port> port_;
  std::string local_;
};

TEST_F(RemoteFiles, AFileGoesToTheServerWholeAndComesBackTheSame) {
  ravix::test::write_text(Remote("dw.conf"), std::string(5000, 'x'));  // longer than what replaces it
  const std::string lines = ConfLines('a');
  ravix::test::write_text(local_ + "/out.conf", lines);
  const auto before = ConfFolderNames();
  ASSERT_EQ(put_remote_config_file(handle(), "dw.conf", (local_ + "/out.conf").c_str()), 0);
  EXPECT_EQ(ReadText(Remote("dw.conf")), lines);
  EXPECT_EQ(ConfFolderNames(), before) << "no temporary file stays behind";

  ravix::test::write_text(local_ + "/in.conf", "old");
  ASSERT_EQ(get_remote_config_file(handle(), "dw.conf", (local_ + "/in.conf").c_str()), 0);
  EXPECT_EQ(ReadText(local_ + "/in.conf"), lines);
  std::size_t localFiles = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(local_)) ++localFiles;
  EXPECT_EQ(localFiles, 2u) << "the copy took the local name";
}

TEST_F(RemoteFiles, AnEmptyFileTravelsToo) {
  ravix::test::write_text(local_ + "/empty", "");
  ASSERT_EQ(put_remote_config_file(handle(), "empty.conf", (local_ + "/empty").c_str()), 0);
  EXPECT_TRUE(fs::exists(Remote("empty.conf")));
  ravix::test::write_text(local_ + "/back", "stale");
  ASSERT_EQ(get_remote_config_file(handle(), "empty.conf", (local_ + "/back").c_str()), 0);
  EXPECT_EQ(ReadText(local_ + "/back"), "");
}

TEST_F(RemoteFiles, AMissingServerFileLeavesTheLocalFileAsItWas) {
  ravix::test::write_text(local_ + "/in.conf", "kept");
  EXPECT_EQ(get_remote_config_file(handle(), "absent.conf", (local_ + "/in.conf").c_str()), RAVIXUP_E_MISSING);
  EXPECT_EQ(ReadText(local_ + "/in.conf"), "kept");
}

TEST_F(RemoteFiles, NamesOutsideTheFolderAndUnreadableLocalFilesAreRefused) {
  ravix::test::write_text(local_ + "/out.conf", "x");
  const auto before = ConfFolderNames();
  EXPECT_EQ(put_remote_config_file(handle(), "../escape.conf", (local_ + "/out.conf").c_str()), RAVIXUP_E_REFUSED);
  EXPECT_FALSE(fs::exists(runtime_.conf_folder() + "/../escape.conf"));
  EXPECT_EQ(get_remote_config_file(handle(), "/etc/passwd", (local_ + "/in").c_str()), RAVIXUP_E_REFUSED);
  EXPECT_EQ(put_remote_config_file(handle(), "dw.conf", (local_ + "/none").c_str()), RAVIXUP_E_LOCAL);
  EXPECT_EQ(put_remote_config_file(handle(), "", (local_ + "/out.conf").c_str()), RAVIXUP_E_ARGUMENT);
  EXPECT_EQ(get_remote_config_file(handle(), "dw.conf", nullptr), RAVIXUP_E_ARGUMENT);
  EXPECT_EQ(ConfFolderNames(), before);
}

TEST_F(RemoteFiles, TheRestartAnswersTheServersResultByte) {
  EXPECT_EQ(reboot_remote_server(handle()), -10);
}

TEST(RemoteFilesWithoutServer, NoLinkAndUnknownHandlesAreTheirOwnResults) {
  ravix::test::runtime_port nowhere("127.0.0.1:" + std::to_string(ravix::test::free_port(SOCK_STREAM)));
  ASSERT_NE(nowhere.handle(), 0u);
  EXPECT_EQ(get_remote_config_file(nowhere.handle(), "dw.conf", "/tmp/never"), RAVIXUP_E_NO_LINK);
  EXPECT_EQ(put_remote_config_file(nowhere.handle(), "dw.conf", "/proc/self/cmdline"), RAVIXUP_E_NO_LINK);
  EXPECT_EQ(reboot_remote_server(nowhere.handle()), RAVIXUP_E_NO_LINK);
  EXPECT_EQ(reboot_remote_server(0x7FFFFFFF), RAVIXUP_E_ARGUMENT);
  EXPECT_FALSE(std::filesystem::exists("/tmp/never"));
}

TEST(ConfioCrc, IsTheComplementOfTheCommonCrc32) {
  const std::string check = "123456789";
  EXPECT_EQ(Jamcrc(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x340BC6D9u);
  const bytes request = EncodeRequest(5, kRead, bytes(12, 1));
  EXPECT_EQ(Jamcrc(request.data(), request.size()), 0u);
}

// A read reply as the service sends it: handle 9, offset 1024, three bytes.
bytes ReadReply() {
  bytes p(kHead + 12 + 3 + kCrc, 0);
  put_le32(p.data(), 77);
  p[4] = 0x44;
  put_le16(p.data() + 6, 15);
  put_le32(p.data() + 8, 9);
  put_le32(p.data() + 12, 1024);
  put_le32(p.data() + 16, 3);
  p[20] = 'a';
  p[21] = 'b';
  p[22] = 'c';
  put_le32(p.data() + 23, Jamcrc(p.data(), 23));
  return p;
}

std::optional<TPiece> Piece(const bytes& Packet) {
  const auto reply = DecodeReply(Packet.data(), Packet.size(), 77);
  if (!reply) return std::nullopt;
  return ReadPiece(reply->Fields, 9, 1024);
}

bytes WithCrc(bytes P) {
  put_le32(P.data() + P.size() - 4, Jamcrc(P.data(), P.size() - 4));
  return P;
}

TEST(ConfioPiece, ACorruptedPieceIsRefused) {
  const auto whole = Piece(ReadReply());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Data, (bytes{'a', 'b', 'c'}));
  struct Case {
    const char* what;
    std::function<bytes(bytes)> change;
  } cases[] = {
      {"a data byte", [](bytes p) { p[21] ^= 0x01; return p; }},
      {"the last CRC byte", [](bytes p) { p.back() ^= 0x80; return p; }},
      {"a byte missing", [](bytes p) { p.erase(p.begin() + 20); return p; }},
      {"another tag", [](bytes p) { p[0] = 78; return WithCrc(p); }},
      {"a fields length past the packet", [](bytes p) { p[6] = 16; return WithCrc(p); }},
      {"a result other than the bytes carried", [](bytes p) { p[16] = 4; return WithCrc(p); }},
      {"a result above a piece", [](bytes p) { put_le32(p.data() + 16, 1025); return WithCrc(p); }},
      {"another handle", [](bytes p) { p[8] = 8; return WithCrc(p); }},
      {"another offset", [](bytes p) { p[12] = 1; return WithCrc(p); }},
  };
  for (const Case& c : cases) EXPECT_FALSE(Piece(c.change(ReadReply()))) << c.what;
}

}  // namespace
}  // namespace qardoa::ravixup
