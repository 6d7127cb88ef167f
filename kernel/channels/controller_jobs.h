// The jobs of controllers and Vekra panels that are being programmed or read back: one
// thread per controller, answering the asking link from there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;
class TControllerThread;

// pending: controller, radio and access-control channels
// Starts a controller job for the object (state Code, Mode) on the data module's database
// connection, answering Link, and announces it to the clients as a controller state; false
// when it could not start. Job is the job started, null when none. Buffer carries the keys
// that mode 15 loads. Records its call and answers what a test set (true by default).
bool InitControllerThread(TControllerThread*& Job, TDM_44* DM, std::int64_t Link, std::int32_t Id,
                          std::int32_t Code, std::int32_t Mode, const std::string& User,
                          const std::vector<std::uint8_t>* Buffer = nullptr);
// The same when the caller keeps no hold of the job.
inline bool InitControllerThread(TDM_44* DM, std::int64_t Link, std::int32_t Id, std::int32_t Code,
                                 std::int32_t Mode, const std::string& User,
                                 const std::vector<std::uint8_t>* Buffer = nullptr) {
  TControllerThread* job = nullptr;
  return InitControllerThread(job, DM, Link, Id, Code, Mode, User, Buffer);
}

}  // namespace qardoa::krn
