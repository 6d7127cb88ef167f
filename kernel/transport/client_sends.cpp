#include "kernel/transport/client_sends.h"

#include <mutex>
#include <utility>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

namespace {

std::mutex SentClientXmlLock;
std::vector<TSentClientXml> SentClientXml;

}  // namespace

// pending: Client transport and change propagation
void SendXmlDataToClientsByAcCode2(const std::string& Xml, std::int32_t AcCode, std::int32_t) {
  std::lock_guard lock(SentClientXmlLock);
  SentClientXml.push_back({Xml, AcCode});
}

// pending: Client transport and change propagation
void SendDebugInfoToClients2(const std::uint8_t* Data, std::int32_t Length, const std::string& Label,
                             std::int32_t Direction, std::int32_t Flag) {
  const std::string bytes = (Data != nullptr && Length > 0)
                                ? std::string(reinterpret_cast<const char*>(Data), static_cast<std::size_t>(Length))
                                : std::string();
  NotePendingCall("SendDebugInfoToClients2", {Length, Direction, Flag}, Label + "|" + bytes);
}

// pending: Client transport and change propagation
void SendDeviceFailWarningToClients(std::int32_t DevId, const std::string& FailText,
                                    const std::string& RangeList, std::int32_t Param) {
  NotePendingCall("SendDeviceFailWarningToClients", {DevId, Param}, FailText + "|" + RangeList);
}

// pending: Client transport and change propagation
void DoUpdateRARMTermInfo(const std::string& Source, const std::string& Data, std::int32_t ObjId,
                          std::int32_t LineMark, std::int32_t Flag, std::int32_t Link) {
  NotePendingCall("DoUpdateRARMTermInfo", {ObjId, LineMark, Flag, Link}, Source + "|" + Data);
}

std::vector<TSentClientXml> TakeSentClientXml() {
  std::lock_guard lock(SentClientXmlLock);
  return std::exchange(SentClientXml, {});
}

}  // namespace qardoa::krn
