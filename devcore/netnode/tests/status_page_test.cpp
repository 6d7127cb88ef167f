#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "devcore/netnode/status_images.h"
#include "devcore/netnode/status_page.h"
#include "devcore/netnode/tests/netnode_test_support.h"

namespace qardoa::devcore::netnode {
namespace {

const std::string kPage =
    "HTTP/1.0 200 OK\r\nContent-type: text/html\r\n\r\n<html>\r\n<body>\r\n"
    "<img src=\"/qardo.jpg\">\r\n</body>\r\n</html>\r\n";

std::string image_answer(std::span<const uint8_t> image) {
  return "HTTP/1.0 200 OK\r\n\r\n" + std::string(image.begin(), image.end());
}

int connect_to(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  a.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

class StatusPage : public test::netnode_test {
 protected:
  StatusPage() : port_(test::free_port(SOCK_STREAM)) { EXPECT_EQ(start_status_page(port_), 0); }
  ~StatusPage() override { stop_status_page(); }

  std::string ask(const std::string& request) {
    const int fd = connect_to(port_);
    if (fd < 0) return "no connection";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return read_all(fd);
  }

  uint16_t port_;
};

TEST(StatusImages, AreAGifAndAJpeg) {
  ASSERT_GT(status_gif.size(), 13u);
  EXPECT_EQ(std::string(status_gif.begin(), status_gif.begin() + 6), "GIF89a");
  EXPECT_EQ(status_gif.back(), ';');
  ASSERT_GT(status_jpeg.size(), 4u);
  EXPECT_EQ(status_jpeg[0], 0xFF);
  EXPECT_EQ(status_jpeg[1], 0xD8);
  EXPECT_EQ(status_jpeg[status_jpeg.size() - 2], 0xFF);
  EXPECT_EQ(status_jpeg.back(), 0xD9);
}

TEST(StatusPath, IsTakenFromTheFifthCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"GET /qardo.jpg HTTP/1.0", "qardo.jpg"}, {"POST /orvex.gif HTTP/1.0", ""},
      {"GET orvex.gif", "orvex.gif"},           {"GET /", ""},
      {"GET", ""},                              {"", ""},
  };
  for (const auto& [line, path] : cases) EXPECT_EQ(request_path(line), path) << line;
}

TEST_F(StatusPage, AnswersByPath) {
  EXPECT_TRUE(log_.contains("nhttp launched on port " + std::to_string(port_) + "\n"));
  EXPECT_EQ(ask("GET /qardo.jpg HTTP/1.0\r\n\r\n"), image_answer(status_jpeg));
  EXPECT_EQ(ask("GET /orvex.gif HTTP/1.0\r\nHost: x\r\n\r\n"), image_answer(status_gif));
  EXPECT_EQ(ask("GET /QARDO.JPG HTTP/1.0\r\n\r\n"), kPage);
  EXPECT_EQ(ask("POST /orvex.gif HTTP/1.0\r\n\r\n"), kPage);
  EXPECT_EQ(ask("GET / HTTP/1.0\r\n\r\n"), kPage);
  EXPECT_TRUE(log_.contains("nhttp: connected 127.0.0.1:"));
}

TEST_F(StatusPage, ASilentConnectionGetsThePageAfterASecond) {
  const int fd = connect_to(port_);
  ASSERT_GE(fd, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(read_all(fd), kPage);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
}

TEST_F(StatusPage, ALongLineIsCutAndTheRequestStillAnswered) {
  EXPECT_EQ(ask("GET /" + std::string(5000, 'a') + " HTTP/1.0\r\n\r\n"), kPage);
  EXPECT_EQ(ask("GET /qardo.jpg HTTP/1.0\r\n\r\n"), image_answer(status_jpeg));
}

TEST_F(StatusPage, AClientThatKeepsSendingIsAnsweredAfterTheLimit) {
  const int fd = connect_to(port_);
  ASSERT_GE(fd, 0);
  const std::string chunk(512, 'a');
  const auto start = std::chrono::steady_clock::now();
  std::string answer;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) break;
    char buf[256];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) answer.append(buf, static_cast<std::size_t>(n));
    if (answer.size() >= kPage.size()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(fd);
  EXPECT_EQ(answer.substr(0, kPage.size()), kPage);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(StatusPage, StoppingClosesThePort) {
  EXPECT_TRUE(status_page_running());
  // A client that connected and says nothing does not hold the stop.
  const int idle = connect_to(port_);
  ASSERT_GE(idle, 0);
  const auto start = std::chrono::steady_clock::now();
  stop_status_page();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  ::close(idle);
  EXPECT_FALSE(status_page_running());
  EXPECT_EQ(connect_to(port_), -1);
  EXPECT_EQ(start_status_page(port_), 0) << "the port is free again";
}

TEST_F(StatusPage, APortInUseIsReported) {
  EXPECT_EQ(start_status_page(port_), 0) << "already running";
  stop_status_page();
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port_);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  EXPECT_EQ(start_status_page(port_), -1);
  EXPECT_TRUE(log_.contains("nhttp: bind() error\n"));
  ::close(holder);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
