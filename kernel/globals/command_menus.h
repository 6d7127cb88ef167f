// The command menus operators pick device commands from, built once at start: the Vekra
// panel menu, the communicator menu and the general menu, with the minimum firmware
// version of each entry; the SMS command texts of the communicator menu; the ten logs of
// a Vekra panel; and the report of a panel's communication channels.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/types/device_records.h"

namespace qardoa::krn {

using TCmdVekraAMenu = std::vector<TCmdVekraA>;

// Every entry's command length.
inline constexpr std::int16_t kMenuCmdLength = 1024;

// Menu is cleared and filled in its fixed order; true when complete.
bool FillVekraCmdMenu(TCmdVekraAMenu& Menu);
bool FillGeneralCmdMenu(TCmdVekraAMenu& Menu);
bool FillCommunicatorCmdMenu(TCmdVekraAMenu& Menu);

// The process-wide menus: filled by the start-up cache initialisation, cleared at its end;
// empty before and after. Readers keep the menu they got while they use it.
bool InitCmdMenus();
void ClearCmdMenus();
// For panels accepted by isVekraA with defaults.
std::shared_ptr<const TCmdVekraAMenu> VekraCmdMenu();
// For devices of IsDevSubtypeGroup412.
std::shared_ptr<const TCmdVekraAMenu> CommunicatorCmdMenu();
// For every other device.
std::shared_ptr<const TCmdVekraAMenu> GeneralCmdMenu();

// The ten logs of a Vekra panel, numbers 0..9.
const std::array<TLogVekraA, 10>& VekraLogs();

// 0 "Штатный", 1 the word ПРОВЕРКА in double quotes; Unknown for any other mode.
std::string WorkModeName(std::int32_t Mode, std::string_view Unknown = {});

// The SMS command of communicator-menu entry Number with its number and text parameters;
// true when there is one (Text is then set, else cleared).
bool GsmMenuCommandText(std::int32_t Number, std::string& Text, std::int32_t N,
                        std::string_view Param, bool Suppress);

// The channel report switch; off until the kernel settings turn it on.
extern std::atomic<bool> KrnLogInfoChnVekraA;

// While the switch is on: the panel's channel count, its channels and the active one,
// through AddLog_InfoChnVekraA. Channels holds the count in its top byte and up to three
// channel codes in its low bytes, byte 0 first.
void WriteInfoChnVekraAInLog(std::int32_t DeviceId, std::int32_t ActiveChannel,
                             std::uint32_t Channels, std::string_view Label,
                             std::string_view Serial);
// One line to the "CustChecker" log.
void AddLog_InfoChnVekraA(std::int32_t DeviceId, std::string_view Serial,
                          std::string_view Info);

}  // namespace qardoa::krn
