// Operations on connection servers (156/34): the device table of a server through dw.so,
// its "dw.conf" through ravixup.so, and the list request and parameter write to a server's
// devices through ravix.so. Every operation runs on its caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/types/device_records.h"

namespace qardoa::krn {

class TDM_44;

#pragma pack(push, 1)
// One device waiting for connection, as the device table lists it.
struct TDeviceListItem {
  std::uint32_t id;
  std::uint32_t code;
  std::uint32_t serialnum;
  std::uint8_t macaddr[6];
  char comment[50];
  char hw_name[20];
  char program_id[20];
};
// The request of a device's file.
struct TDevUpParams {
  std::int32_t cookie;
  std::int32_t type_;
  std::int32_t num;
  char name[80];
};
#pragma pack(pop)
static_assert(sizeof(TDeviceListItem) == 108);
static_assert(offsetof(TDeviceListItem, macaddr) == 12 && offsetof(TDeviceListItem, comment) == 18 &&
              offsetof(TDeviceListItem, hw_name) == 68 && offsetof(TDeviceListItem, program_id) == 88);
static_assert(sizeof(TDevUpParams) == 92);

// The library calls of these operations: dw.so, ravixup.so and ravix.so's own. A test puts
// its own in place where the real libraries cannot show a case.
struct TConnServerCalls {
  std::function<std::int32_t(std::uint64_t, std::int32_t, const std::uint8_t* Key16, std::int32_t,
                             const std::uint8_t* Mac6)>
      device_create;
  std::function<std::int32_t(std::uint64_t, std::int32_t)> device_delete;
  std::function<std::int32_t(std::uint64_t, std::int32_t)> device_query;
  std::function<std::int32_t(std::uint64_t, std::int32_t*, std::int32_t)> device_count;
  std::function<std::int32_t(std::uint64_t, const void*, std::int32_t, void*, std::int32_t)> device_list;
  std::function<std::int32_t(std::uint64_t, const char*, const char*)> get_remote_config_file;
  std::function<std::int32_t(std::uint64_t, const char*, const char*)> put_remote_config_file;
  std::function<std::int32_t(std::uint64_t)> reboot_remote_server;
  std::function<std::int32_t(std::uint64_t)> get_port_status;
  std::function<std::int32_t(std::uint64_t, const addr_t&, const std::uint8_t*, std::int32_t)> cmdl;
  std::function<std::int32_t(std::uint64_t, std::int32_t, const TDevUpParams&)> get_device_file;
  std::function<std::int32_t(std::uint64_t, std::int32_t)> device_version;
};
TConnServerCalls& ConnServerCalls();
TConnServerCalls ConnServerLibraryCalls();

// What the operator is told of one command on one server.
struct TCsNotice {
  bool ResultCommand = false;  // true: SendXmlResultCommand; false: a terminal notice
  std::int32_t ObjId = 0;
  std::string Source;
  std::string Text;
};
using TCsNoticeSink = std::function<void(const TCsNotice&)>;

// The source of a terminal notice about the object: "[card number]label" for a node of a
// card, the label alone otherwise, "Unknown source" for a missing node.
std::string CommandSource(std::int32_t ObjId);

// Operator commands 170 to 174 on the servers listed in CsXml ("CS_COUNT", "CS0"…).
void CS_ExecCommand(std::int32_t ObjId, std::int32_t CmdCode, std::int32_t Flags, const std::string& CsXml,
                    TDM_44* DM);
// The same, handing each notice to Sink in place of the clients.
void CS_ExecCommandTo(std::int32_t ObjId, std::int32_t CmdCode, std::int32_t Flags, const std::string& CsXml,
                      TDM_44* DM, const TCsNoticeSink& Sink);

bool CS_AddDevice(std::int32_t ObjId, std::int32_t CsId, TDM_44* DM);
bool CS_AddDevice2(std::int32_t ObjId, std::int32_t CsId, std::int32_t UID, std::int32_t TimeToFail, std::int64_t MAC,
                   const std::string& EncKey, TDM_44* DM);
bool CS_DeletDevice(std::int32_t ObjId, std::int32_t CsId, TDM_44* DM, bool ByUid);
bool CS_QueryDevice(std::int32_t ObjId, std::int32_t CsId, TDM_44* DM, std::int32_t& Present);
bool CS_GetDeviceCount(std::int32_t CsId, std::string_view ThreadName, std::int32_t& Regular,
                       std::int32_t& Available);
bool CS_QueryCandidates(std::int32_t CsId, TDM_44* DM);
bool CS_GetCandidates(std::int32_t CsId, std::string_view ThreadName, std::vector<TDeviceListItem>& List);
bool CS_GetCfile(std::int32_t CsId, std::int32_t DevNum, std::string_view ThreadName, std::int32_t& Result);
bool CS_SetConfParams(std::int32_t CsId, std::int32_t DevId, const std::vector<std::uint8_t>& Params, bool WithText,
                      const std::string& Text, bool WithReset, std::string_view ThreadName, std::int32_t& Result);

// Reads the file on the server (name) from the local copy (path) while it exists.
using TCsConfigReceiver = std::function<void(const std::string& RemoteName, const std::string& LocalPath)>;
bool CS_GetConfig(std::int32_t CsId, std::int32_t UserId, const TCsConfigReceiver& Receiver,
                  std::string_view ThreadName, std::int32_t& Code);
bool CS_SetConfig(std::int32_t CsId, std::int32_t UserId, const std::vector<std::string>& Lines,
                  std::string_view ThreadName, std::int32_t& Code, std::optional<std::int32_t>& RebootResult);

// The parameter-write block (command 18) for DevId; empty when it does not fit 2048 bytes.
std::vector<std::uint8_t> BuildConfParamsBlock(std::int32_t DevId, const std::vector<std::uint8_t>& Params,
                                               bool WithText, const std::string& Text, bool WithReset);

// The private folder of the temporary "dw.conf" copies (created 0700 on first use).
std::string ConnServerTempFolder();

}  // namespace qardoa::krn
