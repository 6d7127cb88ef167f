// Client notices that are not request answers: command results, device parameters and
// failures, message boxes, kernel events for the kernel monitor, device traffic lines for
// the debugging workstations, GPRS device mode changes, texts for the reaction terminals
// (with their register), the connection list, and the video client's command packet.
// Every operation does nothing while the kernel is not running.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

inline constexpr std::int16_t kDeviceModeChangedCode = 1343;  // crrDeviceModeChanged
inline constexpr std::int16_t kChangeNoticeCode = 801;
inline constexpr std::uint64_t kNoLink32 = 0xFFFFFFFFu;
inline constexpr std::size_t kVideoPacketBuffer = 16384;
inline constexpr std::size_t kVideoPacketHeader = 17;

// The body of the device mode notice.
#pragma pack(push, 1)
struct TDeviceModeChangedBody {
  std::int32_t ObjId = 0;
  std::int32_t Value = 0;
  std::int64_t Value2 = 0;
  std::int32_t Mode = 0;
};
#pragma pack(pop)
static_assert(sizeof(TDeviceModeChangedBody) == 20);

void SendXmlResultCommand(std::int32_t Id, const std::string& OperatorName, const std::string& Message);
void SendEVENTKERNEL(const std::string& Text);
void SendMSGBox(const std::string& Text, std::int64_t Color, std::int32_t Time);
// Value is the parameter's value as text; Bare puts it without its ParamValue element.
void SendDeviceParamStuffToClients(std::int32_t DeviceId, std::int32_t ParamNumber, const std::string& Value,
                                   bool IsNew, const std::string& P1, bool Bare);
void SendDeviceCmdResultToClients(std::int32_t DeviceId, bool Good, const std::string& ResultInfo,
                                  const std::string& P1);
// To Link, or to every client for link 0 or 0xFFFFFFFF; through the sender when the queue
// is on or DelayMs is above 0.
void SendCmdResultToClients(std::int32_t CustId, std::int32_t Status, std::int32_t StatusExt, bool Good,
                            const std::string& Password, const std::string& P1, std::int32_t P2,
                            std::int32_t DelayMs, std::uint64_t Link);
inline void SendActionResultToClients(std::int32_t CustId, std::int32_t Status, std::int32_t StatusExt, bool Good,
                                      const std::string& Password, const std::string& P1, std::int32_t P2,
                                      std::int32_t DelayMs, std::uint64_t Link) {
  SendCmdResultToClients(CustId, Status, StatusExt, Good, Password, P1, P2, DelayMs, Link);
}
void SendDeviceFailWarningToClients(std::int32_t DeviceId, const std::string& FailInfo, const std::string& RangeList,
                                    const std::string& P1);
void SendDebugInfoToClients2(const void* Data, std::int32_t Size, const std::string& ObjectText, bool IsCommand,
                             bool MayQueue);
// True only when every send or queueing succeeded.
bool SendDeviceModeChangedEvent(std::int32_t ObjId, std::int32_t Value, std::int32_t Mode, std::int32_t AppCode,
                                std::int64_t Value2);
// Code 801 with A, B and the text's code-page bytes: the links that took it.
std::int32_t sendNotice2ClientsByAcCode(std::int32_t A, std::int32_t B, const std::string& Text,
                                        std::int32_t AppCode);
std::int32_t sendNotice2ClientsByAcCodeEx(std::int32_t A, std::int32_t B, const std::string& Text,
                                          std::int32_t AppCode, std::uint64_t SkipLink);

// The register of links that act as reaction terminals; true when it changed.
bool UpdateRarmTermRegister(std::uint64_t Link, bool Add);
void GetRarmTermList(std::vector<std::uint64_t>& Links);
void ClearRarmTermRegister();
// The terminal text to Link (unless 0xFFFFFFFF) and to every other registered terminal:
// through the sender when it exists (1 queued, -1 not), else the number of terminals sent
// to, plus 1 for Link; -1 without a source or data.
std::int32_t DoUpdateRARMTermInfo(const std::string& Source, const std::string& Data, std::int32_t ObjId,
                                  std::int32_t LineMark, bool WithBalance, std::uint64_t Link);

void GetConnectionInfoXML2(std::string& Text);
void SendVideoClientCommand(std::uint8_t Command, const std::string& Text);

}  // namespace qardoa::krn
