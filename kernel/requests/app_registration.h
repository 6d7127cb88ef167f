// Application registration: requests 5 and 11 tell the kernel what a client is. The case
// records the client's application code, version, flags and installation GUID in its link
// record, refuses clients while the database is being defragmented, answers with code 6,
// installs the request hook of service programs, sends workstations the kernel's
// parameters and version, tells every client the new connection list, and restores the
// operator's session of a workstation that reconnects after a kernel restart.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "kernel/requests/request_dispatcher.h"
#include "kernel/types/guid_text.h"
#include "kernel/types/link_info.h"

namespace qardoa::krn {

// Registration flags.
inline constexpr std::uint16_t kRegCheckVersion = 1;
inline constexpr std::uint16_t kRegAgainWhenEstablished = 2;
inline constexpr std::uint16_t kRegRestoreSession = 4;

// The registration text: "version[@@@@flags][&&&&{GUID}]".
struct TRegistrationText {
  std::string Version;
  std::uint16_t Flags = 0;
  TGuidBytes Guid{};
  bool GuidGiven = false;
  bool GuidValid = true;
};
TRegistrationText ParseRegistrationText(const std::string& Text);

// The client application object of a code (type 144, subtype 1, logical address = the
// code) as the link's AppId.
void SetLinkAppId(TLinkInfo& li, std::int16_t AppCode);

// Whether the link may hand work to the request queue: another kernel (11) or the
// database-writing kernel (100) logged in with the program right; the code-100 link only
// while it is the confirmed writer.
bool DbWriterKernelMayQueue(const TLinkInfo& li);

// The workstation parameters XML sent to an operator workstation that registers.
std::string WorkstationParamsXml();

// Requests 5 and 11.
void ServeRegisterApp(TRequestContext& Ctx);
// Request 38: the connection list to the asking link.
void ServeGetClients(TRequestContext& Ctx);

std::span<const TRequestCaseRow> AppRegistrationCases();

}  // namespace qardoa::krn
