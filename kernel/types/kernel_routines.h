// Small routines several kernel parts share: compacting number lists, cleaning the
// connection-server parameter text of a device, panel key hashing and comparison, texts of
// a device's server-parameter commands, the chain-address text, the program directory,
// local time and UTC, comments appended to event texts; and constant name tables.
// Everything here is fixed data or set up once at start, so readers take no lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "framework/base/date_time.h"
#include "kernel/types/device_records.h"

namespace qardoa::krn {

// Runs of consecutive numbers shortened: 1,2,3,5,7,8 -> 1-3,5,7,8. A piece that is no
// whole number raises EConvertError.
std::string KrnCompactNumberList(const std::string& Text);
std::string KrnKeyListText(std::int32_t Count, const std::string& List);
std::string KrnStripOuterQuotes(const std::string& Text);
std::string KrnRemoveSpacesOutsideQuotes(const std::string& Text);
// Slots 0..3 are the Ethernet/Wi-Fi servers 1..4, slots 4..7 the GPRS servers 1..4;
// actions 0..6.
std::string KrnServerParamsText(std::int32_t Slot, std::int32_t Action, const std::string& Ip,
                                const std::string& Port);
// "[1.12.3]"; at most the 22 nodes the record holds.
std::string KrnAddrToStr(const addr_t& Addr);
// Text + " (comment)" cut to 255 characters; the text alone for a blank comment.
std::string KrnAppendComment(const std::string& Text, const std::string& Comment);

// FNV-1a over the first 12 bytes (the slot number left out).
std::uint32_t KrnVekraKeyHash(const TVekraKeyRec& Key);
bool KrnVekraKeyRecEqual(const TVekraKeyRec& A, const TVekraKeyRec& B);
bool KrnVekraKeyCodeEqual(const TVekraKeyRec& A, const TVekraKeyRec& B);

// The kernel program's directory with a trailing separator.
std::string KrnGetAppDir();
// Both leave values of 0 or less and local times that do not exist unchanged.
TDateTime KrnLocalToUTC(TDateTime Value);
TDateTime KrnUTCToLocal(TDateTime Value);

// Sets up the values taken at start (the program directory) before threads run.
void KrnRoutinesInit();

inline constexpr std::array<std::string_view, 9> kKrnShortDayNames = {
    "Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс", "Пр1", "Пр2"};
inline constexpr std::array<std::string_view, 9> kKrnDayNames = {
    "Понедельник", "Вторник", "Среда",      "Четверг",   "Пятница",
    "Суббота",     "Воскресенье", "Праздник 1", "Праздник 2"};
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kKrnDevInfoTags = {
    {{"INFO", "DEVINFO"}, {"SN1", "DEVSN1"}, {"SN2", "DEVSN2"}, {"KOD", "DEVKOD"}}};
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kKrnGsmModemTags = {
    {{"GSM-модем", "GSMMODEM"}, {"Версия ПО GSM-модема", "GSMMODEMFW"}}};
inline constexpr std::array<std::string_view, 3> kKrnFwCheckStartNames = {
    "по расписанию", "", "по команде с прибора"};
inline constexpr std::array<std::string_view, 3> kKrnInterfaceNames = {"Eth", "GPRS", "Wi-Fi"};
inline constexpr std::array<std::string_view, 2> kKrnNoFwForDevice = {
    "Отсутствует обновление ПО для данного прибора", "Отсутствует более новое ПО"};
inline constexpr std::array<std::string_view, 2> kKrnNoFwForDevType = {
    "Отсутствует обновление ПО для данного типа", "Отсутствует обновление ПО новее установленного"};
// Armed, disarmed, alarm: long, short, one letter.
inline constexpr std::array<std::string_view, 9> kKrnArmStateWords = {
    "Взятые", "Снятые", "Тревога", "Вз", "Сн", "Тр", "В", "С", "Т"};
inline constexpr std::array<std::string_view, 3> kKrnAlarmZonesPrefixes = {
    "Зоны в тревоге: ", "В тревоге: ", "Тр:"};
// Panels (object type 157) of these models go through the GPRS object-unit channel.
inline constexpr std::array<std::int32_t, 12> kKrnGprsPanelModels = {
    412, 414, 415, 417, 418, 419, 423, 425, 427, 430, 431, 432};
struct TKrnObjTypePair {
  std::int32_t ObjType;
  std::uint16_t SubType;
};
inline constexpr std::array<TKrnObjTypePair, 2> kKrnWebObjTypes = {{{157, 0}, {169, 0}}};

}  // namespace qardoa::krn
