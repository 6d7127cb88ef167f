// The web-service gate: the authorization index of network devices and their web
// sessions.
// pending: outside-system links
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/links/gate.h"

namespace qardoa::krn {

class TAuthIdx {
 public:
  // Stores the device's credentials; true when they changed.
  static bool Put(std::int32_t DeviceId, const std::string& Login, const std::string& Password);
  // Removes the device; true when it was there.
  static bool RemoveDevice(std::int32_t DeviceId);
};

// The calls made so far, one text per call ("Put 7 a b", "RemoveDevice 7", "CloseBy 7 1
// text"), kept until the gate exists; Changed is what Put and RemoveDevice answer.
std::vector<std::string> TakeWebGateCalls();
void SetWebGateAnswer(bool Changed);

}  // namespace qardoa::krn
