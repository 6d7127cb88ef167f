// Which requests a client link may make before it has registered and logged in: one row
// per code, a data table that the request families extend with their own codes. A code
// without a row needs a logged-in link.
//
//   open        any link, registered or not
//   registered  a link that told its application code
//   logged in   an operator workstation (codes 4, 24, 25, 29 and 30) once its user has
//               logged in; any other program once registered
//   one app     only links of one application code
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <span>
#include <string_view>

#include "kernel/types/link_info.h"

namespace qardoa::krn {

enum class TRequestAccess : std::uint8_t { Open, Registered, LoggedIn, OneApp };

struct TRequestAccessRow {
  std::int16_t Code;
  TRequestAccess Access;
  std::int16_t AppCode;  // for OneApp
};

// The rows of the codes that have one, ascending by code.
std::span<const TRequestAccessRow> RequestAccessRows() noexcept;

// Whether a link of application code AppType in state ConnState may make request Code.
bool RequestAllowed(std::int16_t Code, std::int16_t AppType, TCorraConState ConnState) noexcept;

// The refusals of one link: each code's first refusal is logged, later ones are not.
class TRefusedRequests {
 public:
  // Logs the refusal unless this code was refused on the link before.
  void Refuse(std::int16_t Code, std::int16_t AppType, std::string_view NameThr);

 private:
  std::mutex fLock;
  std::set<std::int16_t> fLogged;
};

}  // namespace qardoa::krn
