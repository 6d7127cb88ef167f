// The kernel's binding of the device library ravix.so: its start and log switch, the
// version gate, the port notice callback, the reception switch of the server ports, the
// identity of a port's server and the hand-over of device commands to the sender.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/types/device_records.h"
#include "platform/ravix/ravix.h"

namespace qardoa::krn {

class TGTforGlobal;
struct TKrnCmdQueueHandlerRec;

// The device library's calls the binding makes. They are ravix.so's own; a test puts its
// own in place where the real library cannot show a case (an old version, a raising call).
struct TRavixCalls {
  std::function<std::int32_t()> get_version;
  std::function<std::int32_t(std::int32_t)> log_enable;
  std::function<std::int32_t(std::uint64_t, char*, std::int32_t)> query_device_id;
  std::function<std::int32_t(std::uint64_t, ravix_port_version_t*)> get_port_version;
  std::function<std::int32_t(std::uint64_t, std::int32_t)> enable_messages;
  std::function<std::int32_t(std::uint64_t)> disable_messages;
  std::function<void(ravix_notification_t)> set_notification;
  std::function<std::uint64_t(const ravix_port_params_t*)> create_port;
  std::function<void(std::uint64_t)> delete_port;
  std::function<void(std::uint64_t, std::int32_t)> set_id;
  std::function<std::int32_t(std::uint64_t)> get_port_status;
  std::function<std::int32_t(std::uint64_t, std::int32_t*)> messages_enabled;
  std::function<std::int32_t(std::uint64_t, const ravix_addr_t*, std::uint8_t*)> flag;
  std::function<std::int32_t()> get_message_count;
  std::function<std::int32_t(std::uint64_t*, ravix_addr_t*, std::uint8_t*, std::int32_t*,
                             ravix_stamp_t*, std::uint32_t*)>
      get_message_ex;
};
TRavixCalls& RavixCalls();
TRavixCalls RavixLibraryCalls();
// The library's form of a device's chain address.
ravix_addr_t ToRavix(const addr_t& Chain);

// The minimum library version, 5.20.
inline constexpr std::int32_t kRavixMinVersion = 1300;

// The device command sender; null while it does not run.
extern std::atomic<TGTforGlobal*> KrnRavixPacketSender;

bool init_ravix(bool LogSwitch);
std::int32_t ravix_enable_log(bool On);
bool CheckRavixVersion(std::string& Text);
std::string RavixVersionToStr(std::int32_t Version);
std::string GetRavixDeviceInfo(std::uint64_t Port);
void SetEnableRAVIXmessages(bool Enable);
void SetEnableRAVIXmessagesById(std::int32_t ObjId, bool Enable);
// On true the sender owns the record and its extra buffer; on false they stay the caller's.
bool KrnQueueRavixPacket2(TKrnCmdQueueHandlerRec* Command);
void HandleRAVIX_EVENT_PORTmessage2(std::uint64_t Port, std::int32_t Event, std::int32_t Arg,
                                    const char* Location, std::int32_t ErrType,
                                    std::int32_t ErrCode);
std::int32_t GetKrnAppObjId();
// The port notice callback handed to the library: HandleRAVIX_EVENT_PORTmessage2.
void RavixPortNotification(std::uint64_t Port, std::int32_t Event, std::int32_t Arg,
                           const char* Location, std::int32_t ErrType, std::int32_t ErrCode);

}  // namespace qardoa::krn
