// The test peer (tools/krn_link_peer) as a child process: commands go to its standard
// input, its report lines are collected by a reader thread and waited for with a deadline.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qardoa::krn::testing {

class TLinkPeer {
 public:
  explicit TLinkPeer(const std::string& Path) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe");
    fPid = ::fork();
    if (fPid < 0) throw std::runtime_error("fork");
    if (fPid == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::close(toChild[0]);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::close(fromChild[1]);
      // The kernel side's sockets stay with the kernel side.
      ::close_range(3, ~0U, 0);
      ::execl(Path.c_str(), Path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    fIn = ::fdopen(toChild[1], "w");
    fOut = fromChild[0];
    fReader = std::thread([this] { Read(); });
  }

  ~TLinkPeer() {
    Command("quit");
    std::fclose(fIn);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(fPid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(fPid, SIGKILL);
        ::waitpid(fPid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fReader.join();
    ::close(fOut);
  }

  TLinkPeer(const TLinkPeer&) = delete;
  TLinkPeer& operator=(const TLinkPeer&) = delete;

  void Command(const std::string& Line) {
    std::fputs((Line + "\n").c_str(), fIn);
    std::fflush(fIn);
  }

  // The first unclaimed line for which Match answers true, taken out; empty after Timeout.
  std::string Take(const std::function<bool(const std::string&)>& Match,
                   std::chrono::milliseconds Timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(fLock);
    std::string found;
    fChanged.wait_for(lock, Timeout, [&] {
      for (auto it = fLines.begin(); it != fLines.end(); ++it) {
        if (Match(*it)) {
          found = *it;
          fLines.erase(it);
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // The first unclaimed line starting with Prefix.
  std::string TakePrefix(const std::string& Prefix,
                         std::chrono::milliseconds Timeout = std::chrono::seconds(20)) {
    return Take([&](const std::string& Line) { return Line.rfind(Prefix, 0) == 0; }, Timeout);
  }

  // Every unclaimed line now.
  std::vector<std::string> Lines() {
    std::lock_guard lock(fLock);
    return {fLines.begin(), fLines.end()};
  }

 private:
  void Read() {
    std::string line;
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fOut, chunk, sizeof chunk);
      if (n <= 0) return;
      for (ssize_t i = 0; i < n; ++i) {
        if (chunk[i] != '\n') {
          line.push_back(chunk[i]);
          continue;
        }
        {
          std::lock_guard lock(fLock);
          fLines.push_back(line);
        }
        fChanged.notify_all();
        line.clear();
      }
    }
  }

  pid_t fPid = -1;
  FILE* fIn = nullptr;
  int fOut = -1;
  std::thread fReader;
  std::mutex fLock;
  std::condition_variable fChanged;
  std::deque<std::string> fLines;
};

}  // namespace qardoa::krn::testing
