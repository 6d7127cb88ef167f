#include "kernel/requests/request_access.h"

#include <algorithm>
#include <array>

#include "framework/base/format.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn {

namespace {

// Registration, application type and the answer codes a client may send back.
// Logging in, changing operator and the operator look-ups need a registered link.
constexpr std::array<TRequestAccessRow, 19> kAccessRows{{
    {1, TRequestAccess::Open, 0},
    {2, TRequestAccess::Open, 0},
    {4, TRequestAccess::Open, 0},
    {5, TRequestAccess::Open, 0},
    {6, TRequestAccess::Open, 0},
    {8, TRequestAccess::Open, 0},
    {11, TRequestAccess::Open, 0},
    {23, TRequestAccess::Registered, 0},
    {40, TRequestAccess::Registered, 0},
    {48, TRequestAccess::Open, 0},
    {54, TRequestAccess::Registered, 0},
    {55, TRequestAccess::Registered, 0},
    // A workstation checks a new password before its operator has logged in.
    {81, TRequestAccess::Registered, 0},
    {82, TRequestAccess::Registered, 0},
    {258, TRequestAccess::Open, 0},
    // Crew post states and drops from logged-in links; the crew web client's own requests
    // only from the mobile-object web client.
    {16514, TRequestAccess::LoggedIn, 0},
    {16516, TRequestAccess::OneApp, 18},
    {22048, TRequestAccess::OneApp, 18},
    {24661, TRequestAccess::LoggedIn, 0},
}};

bool OperatorWorkstation(std::int16_t AppType) {
  return AppType == 4 || AppType == 24 || AppType == 25 || AppType == 29 || AppType == 30;
}

bool Registered(std::int16_t AppType, TCorraConState ConnState) {
  return AppType != 0 && ConnState >= lcsAppRegistered && ConnState != lcsConLost;
}

}  // namespace

std::span<const TRequestAccessRow> RequestAccessRows() noexcept { return kAccessRows; }

bool RequestAllowed(std::int16_t Code, std::int16_t AppType, TCorraConState ConnState) noexcept {
  const auto row = std::lower_bound(kAccessRows.begin(), kAccessRows.end(), Code,
                                    [](const TRequestAccessRow& R, std::int16_t C) { return R.Code < C; });
  const TRequestAccess access =
      row != kAccessRows.end() && row->Code == Code ? row->Access : TRequestAccess::LoggedIn;
  switch (access) {
    case TRequestAccess::Open: return true;
    case TRequestAccess::Registered: return Registered(AppType, ConnState);
    case TRequestAccess::OneApp: return AppType == row->AppCode && Registered(AppType, ConnState);
    case TRequestAccess::LoggedIn:
      if (!Registered(AppType, ConnState)) return false;
      return !OperatorWorkstation(AppType) || ConnState >= lcsUserRegistered;
  }
  return false;
}

void TRefusedRequests::Refuse(std::int16_t Code, std::int16_t AppType, std::string_view NameThr) {
  {
    std::lock_guard lock(fLock);
    if (!fLogged.insert(Code).second) return;
  }
  KrnLogInfo(Format("%s: Запрос %s отклонён: приложение (%d) не зарегистрировано или не выполнен вход",
                    NameThr, CorraCodeName(Code), AppType));
}

}  // namespace qardoa::krn
