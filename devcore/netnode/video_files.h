#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Received video files: a device announces each finished clip in a user-data
// record; the plug-in fetches the clip with a download, stores it under
// <data>/AVI/<device>/<YYYYMMDD>/<name>, tells the host and runs the file
// handler "fhandler" of the run folder on it.
//
// Announcement (the record's data):
//    6  1  0
//    7  1  0x78
//    9  1  tag size, at least 54
//   10  1  0x86
//   11  1  3
//   38 20  clip name with its terminator
namespace qardoa::devcore::netnode {

struct netnode_device;

namespace video_tag {
constexpr std::size_t zero = 6, kind = 7, size = 9, mark = 10, version = 11, name = 38;
constexpr std::size_t name_field = 20;
}  // namespace video_tag
constexpr std::size_t video_min_record = 12;
constexpr uint8_t video_min_tag = 54;
constexpr uint64_t video_idle_ms = 20000;
constexpr const char* file_handler_name = "fhandler";

constexpr int32_t video_name_refused = -10;

// The checks of an announcement: 0 with the clip's name, else the negative
// reason (logged).
int32_t check_announcement(uint16_t type, const uint8_t* udata, std::size_t length, std::string& name);

// 0 when the record announced a clip whose download started (the record
// then does not reach the host), else a negative reason.
int32_t filter_udata(netnode_device& device, uint16_t type, const uint8_t* udata, std::size_t length);

// The name of an announced clip; false (logged) for a name that is empty,
// 20 characters or longer, or holds '/', '\\', ".." or a control byte.
bool clip_name(const uint8_t* udata, std::size_t length, std::string& name);

// Writes the received content under the dated folder: 0 or the error;
// notice 11, then the handler on the full path.
int32_t store_clip(uint64_t device_id, const std::string& name, const uint8_t* data, std::size_t size);

// Runs the handler on the path in a thread of its own that waits for it:
// 0, or the system error when the thread cannot start.
int32_t handle_file(const std::string& path);

// The test of the handler: "hello!\n" to <data>/test.txt, then the handler
// on it; 0, or -1 when the file cannot be written.
int32_t write_test_file();

// Ends the download and handler threads (plug-in stop).
void stop_video_threads();

}  // namespace qardoa::devcore::netnode
