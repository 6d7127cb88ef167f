// The two shapes of a stored event: TEvdata, the event in memory while an archive is read
// or written, and TEvFIR, the 1324-byte full event record of the report service's result
// sets (the kernel's full event record layout; never stored in archive files).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa {

// Ev_Class bit: User_Id and User_Name are valid.
inline constexpr std::uint32_t kEvClassUserValid = 0x20000000;

enum TEvdataError : std::uint8_t { eeFnof };

struct TEvdata {
  std::uint32_t Id = 0;
  std::int32_t Msg_Id = 0;
  std::int32_t Code = 0;
  std::string Code_Name;
  std::int32_t Ev_Class = 0;
  TDateTime DateTime = 0;
  std::int32_t Cust_Id = 0;
  std::int32_t CustNum = 0;
  std::int32_t ZoneNum = 0;
  std::int32_t Obj_Id = 0;
  std::string Obj_Name;
  std::int32_t User_Id = 0;
  std::string User_Name;
  std::int32_t Xo_Id = 0;
  std::string Xo_Name;
  std::string Add_Info;
  std::string Add_Info2;

  static TEvdata Create(TDateTime DateTime, std::uint32_t Id, std::int32_t Msg_Id, std::int32_t Code,
                        std::int32_t Ev_Class, std::int32_t Xo_Id, std::int32_t User_Id, std::int32_t Obj_Id,
                        std::int32_t Cust_Id, std::int32_t CustNum, std::int32_t ZoneNum, std::string Code_Name,
                        std::string Xo_Name, std::string User_Name, std::string Obj_Name, std::string Add_Info,
                        std::string Add_Info2);
  // An all-empty event; neither the time nor the error kind is kept.
  static TEvdata Create(TDateTime DateTime, TEvdataError Error);

  // User_Id / User_Name when the user bit of Ev_Class is set, else -1 / "".
  std::int32_t GetUserId() const;
  std::string GetUserName() const;

  bool operator==(const TEvdata&) const = default;
};

// Layout of TEvFIR: packed, little-endian, text fields string[N] of N + 1 bytes.
namespace evfir {
inline constexpr std::size_t fId = 0;            // uint32
inline constexpr std::size_t fCust_Id = 4;       // int32
inline constexpr std::size_t fCustNum = 8;       // int32
inline constexpr std::size_t fZoneNum = 12;      // int32
inline constexpr std::size_t fDateTime = 16;     // double
inline constexpr std::size_t fEv_Class = 24;     // int64
inline constexpr std::size_t fCode = 32;         // int32
inline constexpr std::size_t fCode_Name = 36;    // string[255]
inline constexpr std::size_t fObj_Id = 292;      // int32
inline constexpr std::size_t fObj_Name = 296;    // string[100]
inline constexpr std::size_t fUser_Id = 397;     // int32
inline constexpr std::size_t fUser_Name = 401;   // string[100]
inline constexpr std::size_t fMsg_Id = 502;      // int32
inline constexpr std::size_t fAdd_Info = 506;    // string[100]
inline constexpr std::size_t fXo_Id = 607;       // int32
inline constexpr std::size_t fXo_Name = 611;     // string[200]
inline constexpr std::size_t fAdd_Info2 = 812;   // string[255]
inline constexpr std::size_t fEv_Name = 1068;    // string[255]
inline constexpr std::size_t Size = 1324;

static_assert(fCust_Id == fId + 4 && fCustNum == fCust_Id + 4 && fZoneNum == fCustNum + 4);
static_assert(fDateTime == fZoneNum + 4 && fEv_Class == fDateTime + 8 && fCode == fEv_Class + 8);
static_assert(fCode_Name == fCode + 4 && fObj_Id == fCode_Name + 256 && fObj_Name == fObj_Id + 4);
static_assert(fUser_Id == fObj_Name + 101 && fUser_Name == fUser_Id + 4 && fMsg_Id == fUser_Name + 101);
static_assert(fAdd_Info == fMsg_Id + 4 && fXo_Id == fAdd_Info + 101 && fXo_Name == fXo_Id + 4);
static_assert(fAdd_Info2 == fXo_Name + 201 && fEv_Name == fAdd_Info2 + 256 && Size == fEv_Name + 256);
}  // namespace evfir

// The full event record. Text fields keep their stored bytes (length byte and filler);
// HEvFIR decodes them.
struct TEvFIR {
  std::uint32_t fId = 0;
  std::int32_t fCust_Id = 0;
  std::int32_t fCustNum = 0;
  std::int32_t fZoneNum = 0;
  TDateTime fDateTime = 0;
  std::int64_t fEv_Class = 0;
  std::int32_t fCode = 0;
  std::array<std::uint8_t, 256> fCode_Name{};
  std::int32_t fObj_Id = 0;
  std::array<std::uint8_t, 101> fObj_Name{};
  std::int32_t fUser_Id = 0;
  std::array<std::uint8_t, 101> fUser_Name{};
  std::int32_t fMsg_Id = 0;
  std::array<std::uint8_t, 101> fAdd_Info{};
  std::int32_t fXo_Id = 0;
  std::array<std::uint8_t, 201> fXo_Name{};
  std::array<std::uint8_t, 256> fAdd_Info2{};
  std::array<std::uint8_t, 256> fEv_Name{};

  static TEvFIR Load(std::span<const std::uint8_t, evfir::Size> Bytes);
  void Save(std::span<std::uint8_t, evfir::Size> Bytes) const;
};

namespace HEvFIR {
std::string GetCodeName(const TEvFIR& R);
std::string GetObjName(const TEvFIR& R);
std::string GetXoName(const TEvFIR& R);
// fUser_Id / fUser_Name when the user bit of the low 32 bits of fEv_Class is set.
std::int32_t GetUserId(const TEvFIR& R);
std::string GetUserName(const TEvFIR& R);
}  // namespace HEvFIR

}  // namespace qardoa
