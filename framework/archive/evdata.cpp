#include "framework/archive/evdata.h"

#include <algorithm>

#include "framework/archive/record_io.h"

namespace qardoa {

TEvdata TEvdata::Create(TDateTime DateTime, std::uint32_t Id, std::int32_t Msg_Id, std::int32_t Code,
                        std::int32_t Ev_Class, std::int32_t Xo_Id, std::int32_t User_Id, std::int32_t Obj_Id,
                        std::int32_t Cust_Id, std::int32_t CustNum, std::int32_t ZoneNum, std::string Code_Name,
                        std::string Xo_Name, std::string User_Name, std::string Obj_Name, std::string Add_Info,
                        std::string Add_Info2) {
  TEvdata e;
  e.DateTime = DateTime;
  e.Id = Id;
  e.Msg_Id = Msg_Id;
  e.Code = Code;
  e.Ev_Class = Ev_Class;
  e.Xo_Id = Xo_Id;
  e.User_Id = User_Id;
  e.Obj_Id = Obj_Id;
  e.Cust_Id = Cust_Id;
  e.CustNum = CustNum;
  e.ZoneNum = ZoneNum;
  e.Code_Name = std::move(Code_Name);
  e.Xo_Name = std::move(Xo_Name);
  e.User_Name = std::move(User_Name);
  e.Obj_Name = std::move(Obj_Name);
  e.Add_Info = std::move(Add_Info);
  e.Add_Info2 = std::move(Add_Info2);
  return e;
}

TEvdata TEvdata::Create(TDateTime, TEvdataError) { return TEvdata{}; }

std::int32_t TEvdata::GetUserId() const {
  return (static_cast<std::uint32_t>(Ev_Class) & kEvClassUserValid) != 0 ? User_Id : -1;
}

std::string TEvdata::GetUserName() const {
  return (static_cast<std::uint32_t>(Ev_Class) & kEvClassUserValid) != 0 ? User_Name : std::string();
}

namespace {

template <std::size_t N>
void CopyField(std::array<std::uint8_t, N>& Dest, const std::uint8_t* Src) {
  std::copy_n(Src, N, Dest.begin());
}

template <std::size_t N>
std::string Text(const std::array<std::uint8_t, N>& Field) {
  return recio::GetShortStr(Field.data(), N);
}

bool UserValid(const TEvFIR& R) {
  return (static_cast<std::uint32_t>(static_cast<std::uint64_t>(R.fEv_Class)) & kEvClassUserValid) != 0;
}

}  // namespace

TEvFIR TEvFIR::Load(std::span<const std::uint8_t, evfir::Size> Bytes) {
  const std::uint8_t* p = Bytes.data();
  TEvFIR r;
  r.fId = recio::Get<std::uint32_t>(p + evfir::fId);
  r.fCust_Id = recio::Get<std::int32_t>(p + evfir::fCust_Id);
  r.fCustNum = recio::Get<std::int32_t>(p + evfir::fCustNum);
  r.fZoneNum = recio::Get<std::int32_t>(p + evfir::fZoneNum);
  r.fDateTime = recio::GetDouble(p + evfir::fDateTime);
  r.fEv_Class = recio::Get<std::int64_t>(p + evfir::fEv_Class);
  r.fCode = recio::Get<std::int32_t>(p + evfir::fCode);
  CopyField(r.fCode_Name, p + evfir::fCode_Name);
  r.fObj_Id = recio::Get<std::int32_t>(p + evfir::fObj_Id);
  CopyField(r.fObj_Name, p + evfir::fObj_Name);
  r.fUser_Id = recio::Get<std::int32_t>(p + evfir::fUser_Id);
  CopyField(r.fUser_Name, p + evfir::fUser_Name);
  r.fMsg_Id = recio::Get<std::int32_t>(p + evfir::fMsg_Id);
  CopyField(r.fAdd_Info, p + evfir::fAdd_Info);
  r.fXo_Id = recio::Get<std::int32_t>(p + evfir::fXo_Id);
  CopyField(r.fXo_Name, p + evfir::fXo_Name);
  CopyField(r.fAdd_Info2, p + evfir::fAdd_Info2);
  CopyField(r.fEv_Name, p + evfir::fEv_Name);
  return r;
}

void TEvFIR::Save(std::span<std::uint8_t, evfir::Size> Bytes) const {
  std::uint8_t* p = Bytes.data();
  recio::Put(p + evfir::fId, fId);
  recio::Put(p + evfir::fCust_Id, fCust_Id);
  recio::Put(p + evfir::fCustNum, fCustNum);
  recio::Put(p + evfir::fZoneNum, fZoneNum);
  recio::PutDouble(p + evfir::fDateTime, fDateTime);
  recio::Put(p + evfir::fEv_Class, fEv_Class);
  recio::Put(p + evfir::fCode, fCode);
  std::copy(fCode_Name.begin(), fCode_Name.end(), p + evfir::fCode_Name);
  recio::Put(p + evfir::fObj_Id, fObj_Id);
  std::copy(fObj_Name.begin(), fObj_Name.end(), p + evfir::fObj_Name);
  recio::Put(p + evfir::fUser_Id, fUser_Id);
  std::copy(fUser_Name.begin(), fUser_Name.end(), p + evfir::fUser_Name);
  recio::Put(p + evfir::fMsg_Id, fMsg_Id);
  std::copy(fAdd_Info.begin(), fAdd_Info.end(), p + evfir::fAdd_Info);
  recio::Put(p + evfir::fXo_Id, fXo_Id);
  std::copy(fXo_Name.begin(), fXo_Name.end(), p + evfir::fXo_Name);
  std::copy(fAdd_Info2.begin(), fAdd_Info2.end(), p + evfir::fAdd_Info2);
  std::copy(fEv_Name.begin(), fEv_Name.end(), p + evfir::fEv_Name);
}

std::string HEvFIR::GetCodeName(const TEvFIR& R) { return Text(R.fCode_Name); }
std::string HEvFIR::GetObjName(const TEvFIR& R) { return Text(R.fObj_Name); }
std::string HEvFIR::GetXoName(const TEvFIR& R) { return Text(R.fXo_Name); }
std::int32_t HEvFIR::GetUserId(const TEvFIR& R) { return UserValid(R) ? R.fUser_Id : -1; }
std::string HEvFIR::GetUserName(const TEvFIR& R) { return UserValid(R) ? Text(R.fUser_Name) : std::string(); }

}  // namespace qardoa
