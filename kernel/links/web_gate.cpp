#include "kernel/links/web_gate.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

std::mutex WebGateLock;
std::vector<std::string> WebGateCalls;
bool WebGateChanged = false;

bool RecordWebGateCall(std::string Call) {
  const std::lock_guard lock(WebGateLock);
  WebGateCalls.push_back(std::move(Call));
  return WebGateChanged;
}

}  // namespace

// pending: outside-system links
bool TAuthIdx::Put(std::int32_t DeviceId, const std::string& Login, const std::string& Password) {
  return RecordWebGateCall("Put " + std::to_string(DeviceId) + " " + Login + " " + Password);
}

// pending: outside-system links
bool TAuthIdx::RemoveDevice(std::int32_t DeviceId) {
  return RecordWebGateCall("RemoveDevice " + std::to_string(DeviceId));
}

// pending: outside-system links
void TGate::CloseBy(std::int32_t DeviceId, std::uint8_t Reason, const std::string& Text) {
  RecordWebGateCall("CloseBy " + std::to_string(DeviceId) + " " + std::to_string(Reason) + " " + Text);
}

std::vector<std::string> TakeWebGateCalls() {
  const std::lock_guard lock(WebGateLock);
  return std::exchange(WebGateCalls, {});
}

void SetWebGateAnswer(bool Changed) {
  const std::lock_guard lock(WebGateLock);
  WebGateChanged = Changed;
}

}  // namespace qardoa::krn
