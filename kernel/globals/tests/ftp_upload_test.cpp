#include "kernel/globals/ftp_upload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/tests/test_log.h"

extern char** environ;

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kFtpUser = "report";
constexpr const char* kFtpPassword = "Pa55-word";

// A local FTP server (Debian's python3-pyftpdlib) serving one folder to one user; it
// prints the port it listens on.
constexpr const char* kFtpServerScript = R"(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm='elradfmw')
FTPHandler.authorizer = authorizer
server = FTPServer(('127.0.0.1', 0), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

// Debian's interpreter, which the package serves, ahead of any other on the PATH.
const char* Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

class LocalFtpServer {
 public:
  explicit LocalFtpServer(const std::string& Home) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {Python(), "-c", kFtpServerScript, Home.c_str(), kFtpUser, kFtpPassword, nullptr};
    if (posix_spawnp(&fPid, Python(), &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      fPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // The first line is the port; reading it waits until the server listens.
    if (FILE* in = fdopen(out[0], "r")) {
      if (std::fscanf(in, "%d", &fPort) != 1) fPort = 0;
      std::fclose(in);
    } else {
      close(out[0]);
    }
  }
  ~LocalFtpServer() {
    if (fPid > 0) {
      kill(fPid, SIGTERM);
      waitpid(fPid, nullptr, 0);
    }
  }
  std::int32_t Port() const { return fPort; }

 private:
  pid_t fPid = -1;
  std::int32_t fPort = 0;
};

bool HaveFtpServerModule() {
  return std::system((std::string(Python()) + " -c 'import pyftpdlib' >/dev/null 2>&1").c_str()) == 0;
}

std::string ErrLog() {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(testing::TestLogFolder() + "/" + day + "/err_" + day + ".log");
}

class FtpUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    if (!HaveFtpServerModule())
      GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/setup installs it); "
                      "no local FTP server to upload to";
    std::filesystem::create_directory(fHome.Path() + "/in");
    fServer = std::make_unique<LocalFtpServer>(fHome.Path());
    ASSERT_GT(fServer->Port(), 0) << "the local FTP server did not start";
  }

  test::TempFolder fHome{"qrd-ftp"};
  std::unique_ptr<LocalFtpServer> fServer;
};

TEST_F(FtpUpload, StoresTheBytesInTheFolder) {
  const std::string data = "id;name\r\n1;Объект\r\n";
  EXPECT_TRUE(Send_FtpData("127.0.0.1", kFtpUser, kFtpPassword, "in", "отчёт 1.csv",
                           fServer->Port(), data.data(), static_cast<std::int64_t>(data.size())));
  EXPECT_EQ(test::ReadFile(fHome.Path() + "/in/отчёт 1.csv"), data);
  // Storing again replaces the file instead of appending.
  EXPECT_TRUE(Send_FtpData("127.0.0.1", kFtpUser, kFtpPassword, "in", "отчёт 1.csv",
                           fServer->Port(), "new", 3));
  EXPECT_EQ(test::ReadFile(fHome.Path() + "/in/отчёт 1.csv"), "new");
  EXPECT_TRUE(Send_FtpData("127.0.0.1", kFtpUser, kFtpPassword, "", "empty.csv",
                           fServer->Port(), nullptr, 0));
  EXPECT_TRUE(std::filesystem::exists(fHome.Path() + "/empty.csv"));
}

TEST_F(FtpUpload, WrongPasswordFailsWithALogLineWithoutIt) {
  EXPECT_FALSE(Send_FtpData("127.0.0.1", kFtpUser, "Wrong-Secret-77", "in", "r.csv",
                            fServer->Port(), "x", 1));
  const std::string log = ErrLog();
  EXPECT_THAT(log, HasSubstr("Send_FtpData"));
  EXPECT_THAT(log, Not(HasSubstr("Wrong-Secret-77")));
  EXPECT_FALSE(std::filesystem::exists(fHome.Path() + "/in/r.csv"));
}

TEST_F(FtpUpload, MissingFolderFails) {
  EXPECT_FALSE(Send_FtpData("127.0.0.1", kFtpUser, kFtpPassword, "absent", "r.csv",
                            fServer->Port(), "x", 1));
}

TEST_F(FtpUpload, CommandBreaksInNamesAreRefused) {
  for (const std::string& name : {std::string("r.csv\r\nDELE x"), std::string("r\n"),
                                  std::string("r\0x", 3)}) {
    EXPECT_FALSE(Send_FtpData("127.0.0.1", kFtpUser, kFtpPassword, "in", name,
                              fServer->Port(), "x", 1));
    EXPECT_FALSE(Send_FtpData("127.0.0.1", kFtpUser, kFtpPassword, name, "r.csv",
                              fServer->Port(), "x", 1));
  }
  EXPECT_FALSE(Send_FtpData("user:pw@127.0.0.1", kFtpUser, kFtpPassword, "in", "r.csv",
                            fServer->Port(), "x", 1));
  EXPECT_THAT(ErrLog(), HasSubstr("Send_FtpData refused"));
  EXPECT_TRUE(std::filesystem::is_empty(fHome.Path() + "/in"));
}

TEST(FtpUploadNoServer, ConnectionRefusedFails) {
  testing::TestLogFolder();
  // A port that nobody listens on: bound, then released.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  EXPECT_FALSE(Send_FtpData("127.0.0.1", kFtpUser, kFtpPassword, "", "r.csv",
                            ntohs(address.sin_port), "x", 1));
  EXPECT_THAT(ErrLog(), HasSubstr("Send_FtpData"));
}

}  // namespace
}  // namespace qardoa::krn
