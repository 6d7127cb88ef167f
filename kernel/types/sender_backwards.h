// The way back to the client that asked for a piece of work done later on another thread
// (a login-data SMS): its application, link and request, and the callback that carries a
// status to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qardoa::krn {

// (request id, link, version, status, comment, XML data) → whether the status went out.
using TSenderStatusProc = std::function<bool(std::int32_t RequestId, std::uint64_t Link, std::uint8_t Ver,
                                             std::int32_t Status, const std::string& Comment,
                                             const std::string& XmlData)>;

struct TSenderBackwards {
  std::int32_t fAppId = 0;
  std::int16_t fAppType = 0;
  std::uint32_t fEvClass = 0;
  bool fValid = false;
  std::uint64_t fLink = 0;
  std::uint8_t fVer = 0;
  std::int32_t fRequestId = 0;
  TSenderStatusProc fStatusProc;

  void Init() { *this = TSenderBackwards(); }
  void CreateApp(std::int32_t AppId, std::int16_t AppType, std::uint64_t Link, std::uint8_t Ver,
                 std::int32_t RequestId, TSenderStatusProc StatusProc) {
    fAppId = AppId;
    fAppType = AppType;
    fLink = Link;
    fVer = Ver;
    fRequestId = RequestId;
    fStatusProc = std::move(StatusProc);
    fEvClass = 0x200000;
    fValid = true;
  }
  // Calls the callback whether or not the record is valid; false without one.
  bool ReturnStatus(std::int32_t AStatus, const std::string& AComment, const std::string& AXmlData) const {
    return fStatusProc ? fStatusProc(fRequestId, fLink, fVer, AStatus, AComment, AXmlData) : false;
  }
};

}  // namespace qardoa::krn
