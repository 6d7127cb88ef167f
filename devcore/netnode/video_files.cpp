#include "devcore/netnode/video_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "devcore/core/rt_clock.h"
#include "devcore/core/runtime_folders.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/file_store.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/netnode_config.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/update_protocol.h"

extern char** environ;

namespace qardoa::devcore::netnode {
namespace {

constexpr uint8_t kVideoKind = 0x78;
constexpr uint8_t kVideoMark = 0x86;
constexpr uint8_t kVideoVersion = 3;
constexpr std::size_t kFolderLimit = 259;
constexpr std::size_t kProgramLimit = 255;
constexpr auto kPollStep = std::chrono::milliseconds(10);
constexpr mode_t kClipMode = 0640;
constexpr mode_t kFolderMode = 0750;

bool video_debug() { return (state().settings.debug & debug_video) != 0; }

// The threads of this file, joined at stop; finished ones are reaped as new
// ones start.
struct video_thread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

struct video_threads {
  std::mutex lock;
  std::list<video_thread> threads;
  std::atomic<bool> stopping{false};
};

video_threads& workers() {
  static video_threads w;
  return w;
}

template <class Fn>
void start_worker(const char* name, Fn body) {
  video_threads& w = workers();
  std::lock_guard guard(w.lock);
  for (auto it = w.threads.begin(); it != w.threads.end();) {
    if (*it->done) {
      it->thread.join();
      it = w.threads.erase(it);
    } else {
      ++it;
    }
  }
  video_thread t;
  auto done = t.done;
  t.thread = std::thread([name, body = std::move(body), done]() mutable {
    run_logged(name, body);
    *done = true;
  });
  w.threads.push_back(std::move(t));
}

struct download_context {
  uint64_t device_id = 0;
  std::string name;
  uint64_t idle_ms = video_idle_ms;
};

bool stopping() { return workers().stopping.load(); }

// Ends the download's control block, if the timer step left one, with
// notice 10, and frees the record.
void release_download(file_record* f) {
  store_lock guard;
  file_store& s = files();
  for (ucb* u : std::vector<ucb*>(s.downloads()))
    if (u->file == f) terminate_download(u);
  s.free_file(f);
}

void store_received(const download_context& c, file_record* f) {
  std::vector<uint8_t> content;
  {
    store_lock guard;
    content.assign(f->data.begin(), f->data.begin() + f->size);
  }
  store_clip(c.device_id, c.name, content.data(), content.size());
}

void download_file(const download_context& c) {
  nn_log("downloading video file\n");
  file_record* f = nullptr;
  const int32_t r = up_get_file(c.device_id, 0xFFFFFFFF, 0xFFFFFFFF, c.name.c_str(), &f, true);
  if (r != 0 || !f) {
    if (video_debug()) nn_log("download_file(): error %d\n", r);
    nn_log("download incomplete!\n");
    return;
  }
  uint64_t seen = f->activity;
  uint64_t since = now_ms();
  while (!stopping()) {
    if (f->state == file_complete) {
      nn_log("download_file(): file completion: %d\n", 0);
      store_received(c, f);
      release_download(f);
      return;
    }
    if (const uint64_t a = f->activity; a != seen) {
      seen = a;
      since = now_ms();
      if (video_debug()) nn_log("download_file(): touch\n");
    }
    if (now_ms() - since >= c.idle_ms) break;
    std::this_thread::sleep_for(kPollStep);
  }
  nn_log("download_file(): file completion: %d\n", -1);
  nn_log("download incomplete!\n");
  if (!stopping()) store_received(c, f);
  release_download(f);
}

int32_t refuse(const char* format, int32_t code, int value = 0, int other = 0) {
  if (video_debug()) nn_log(format, value, other);
  return code;
}

bool make_folder(const std::string& path) {
  if (create_path(path.c_str()) != 0) return false;
  ::chmod(path.c_str(), kFolderMode);
  return true;
}

void run_handler(const std::string& path) {
  char program[kProgramLimit + 1];
  std::snprintf(program, sizeof program, "%s/%s", get_run_path(), file_handler_name);
  nn_log("execl(%s,%s)...\n", program, path.c_str());
  std::vector<char> arg0(program, program + std::strlen(program) + 1);
  std::vector<char> arg1(path.begin(), path.end());
  arg1.push_back(0);
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t child = 0;
  // No shell: the path is the program's single argument, whatever it holds.
  const int r = ::posix_spawn(&child, program, nullptr, nullptr, argv, environ);
  if (r != 0) {
    nn_log("execl(%s,%s): %d\n", program, path.c_str(), r);
    return;
  }
  int status = 0;
  pid_t w;
  do {
    w = ::waitpid(child, &status, 0);
  } while (w < 0 && errno == EINTR);
  nn_log("waitpid(%d): %d %d\n", static_cast<int>(child), static_cast<int>(w),
         WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

bool clip_name(const uint8_t* udata, std::size_t length, std::string& name) {
  name.clear();
  const std::size_t end = std::min(length, video_tag::name + video_tag::name_field);
  bool ended = false;
  for (std::size_t i = video_tag::name; i < end && !ended; ++i) {
    if (udata[i] == 0)
      ended = true;
    else
      name.push_back(static_cast<char>(udata[i]));
  }
  // A name cut by the record's end stands as it is; one that fills the
  // whole field has no room for its terminator.
  if (!ended) ended = length < video_tag::name + video_tag::name_field;
  bool clean = ended && !name.empty() && name.find_first_of("/\\") == std::string::npos &&
               name.find("..") == std::string::npos;
  for (const char ch : name)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) clean = false;
  if (!clean) nn_log("filter_udata(): file name refused\n");
  return clean;
}

int32_t check_announcement(uint16_t type, const uint8_t* udata, std::size_t length, std::string& name) {
  const netnode_settings& s = state().settings;
  if (!s.udata_filter) return refuse("filter_udata(): flag=0\n", -1);
  if (type != s.filter_type) return refuse("filter_udata(): type %d != %d\n", -2, type, s.filter_type);
  if (length < video_min_record)
    return refuse("filter_udata(): size %d too short\n", -3, static_cast<int>(length));
  if (udata[video_tag::zero] != 0)
    return refuse("filter_udata(): data[6] 0x%02x != 0\n", -4, udata[video_tag::zero]);
  if (udata[video_tag::kind] != kVideoKind)
    return refuse("filter_udata(): data[7] 0x%02x != 0x78\n", -5, udata[video_tag::kind]);
  if (udata[video_tag::mark] != kVideoMark)
    return refuse("filter_udata(): data[10] 0x%02x != 0x86\n", -6, udata[video_tag::mark]);
  if (udata[video_tag::version] != kVideoVersion)
    return refuse("filter_udata(): data[11] 0x%02x != 0x%02x\n", -7, udata[video_tag::version],
                  kVideoVersion);
  if (udata[video_tag::size] < video_min_tag)
    return refuse("filter_udata(): tagsize %d < %d\n", -8, udata[video_tag::size], video_min_tag);
  if (!clip_name(udata, length, name)) return video_name_refused;
  return 0;
}

int32_t filter_udata(netnode_device& device, uint16_t type, const uint8_t* udata, std::size_t length) {
  download_context c;
  if (const int32_t r = check_announcement(type, udata, length, c.name); r != 0) return r;
  c.device_id = device.id;
  try {
    start_worker("download_file", [c] { download_file(c); });
  } catch (const std::exception&) {
    return refuse("filter_udata(): mallocx() error\n", -9);
  }
  nn_log("filter_udata(%d %d %d): %d\n", static_cast<int>(device.id), type, static_cast<int>(length), 0);
  return 0;
}

int32_t store_clip(uint64_t device_id, const std::string& name, const uint8_t* data, std::size_t size) {
  rt_datetime dt{};
  get_rt_datetime(&dt);
  char folder[kFolderLimit + 1];
  std::snprintf(folder, sizeof folder, "%s/AVI/%lu/%04d%02d%02d", get_data_path(),
                static_cast<unsigned long>(device_id), dt.year, dt.month, dt.day);
  const std::string avi = std::string(get_data_path()) + "/AVI";
  const std::string own = avi + "/" + std::to_string(device_id);
  if (!make_folder(avi) || !make_folder(own) || !make_folder(folder)) {
    const int e = errno;
    if (video_debug()) nn_log("cannot create path [%s] (error %d)\n", folder, e);
    return e ? e : -1;
  }
  const std::string path = std::string(folder) + "/" + name;
  int32_t result = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kClipMode);
  if (fd < 0) {
    if (video_debug()) nn_log("cannot create file for writing: [%s] (error %d)\n", path.c_str(), errno);
    result = -1;
  } else {
    ::fchmod(fd, kClipMode);
    const ssize_t n = size ? ::write(fd, data, size) : 0;
    if (n < 0) {
      result = errno;
      if (video_debug()) nn_log("write() error %d\n", result);
    } else if (static_cast<std::size_t>(n) < size) {
      result = -1;
      if (video_debug()) nn_log("write() written %d of %d\n", static_cast<int>(n), static_cast<int>(size));
    }
    ::close(fd);
  }
  std::vector<uint8_t> body = file_notice_body(fe_video_stored, static_cast<int16_t>(result));
  body.insert(body.end(), name.begin(), name.end());
  body.push_back(0);
  queue_file_notice(device_id, std::move(body));
  handle_file(path);
  return result;
}

int32_t handle_file(const std::string& path) {
  try {
    start_worker("handle_file", [path] { run_handler(path); });
  } catch (const std::system_error& e) {
    nn_log("handle_file(): OS_CREATE_THREAD(): error %d\n", e.code().value());
    return e.code().value();
  }
  return 0;
}

int32_t write_test_file() {
  char path[file_name_size];
  std::snprintf(path, sizeof path, "%s/%s", get_data_path(), "test.txt");
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kClipMode);
  if (fd < 0) return -1;
  static const char kHello[] = "hello!\n";
  const bool written = ::write(fd, kHello, sizeof kHello - 1) == static_cast<ssize_t>(sizeof kHello - 1);
  ::close(fd);
  if (!written) return -1;
  handle_file(path);
  return 0;
}

void stop_video_threads() {
  video_threads& w = workers();
  w.stopping = true;
  std::list<video_thread> threads;
  {
    std::lock_guard guard(w.lock);
    threads.swap(w.threads);
  }
  for (video_thread& t : threads)
    if (t.thread.joinable()) t.thread.join();
  w.stopping = false;
}

}  // namespace qardoa::devcore::netnode
