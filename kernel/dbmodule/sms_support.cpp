// SMS support: the additional phones of a vehicle, SMS to them through the GSM channel,
// and whether a GSM terminal's modem takes Cyrillic text.
#include <exception>
#include <utility>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/name_value_text.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/globals/xml_values.h"
#include "kernel/gsm/gsm_msg_handler.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kVehicleAncestorType = 164;
constexpr std::int32_t kGsmTerminalType = 168;
constexpr std::int32_t kModemDeviceType = 159;
// The readers take entries while more than this many characters remain.
constexpr std::size_t kShortRest = 10;

// The next entry of a phone list: up to the next ",", or, when none follows, the rest
// (a last number stored without its comma), which ends the list.
std::string NextPhoneEntry(std::string& Phones) {
  if (Phones.find(',') == std::string::npos) return std::exchange(Phones, std::string());
  return ExtractToken(",", Phones);
}

// Whether the modem of this version text takes Cyrillic SMS text: by the first marker
// found, and for two of them by the first two digit runs after it, compared as texts.
bool CyrillicSmsAccepted(const std::string& Version) {
  const auto runsAfter = [&](std::size_t At, std::string& First, std::string& Second) {
    std::int32_t pos = static_cast<std::int32_t>(At) + 1;
    return NextDigitRun(Version, pos, First) && NextDigitRun(Version, pos, Second);
  };
  std::string first;
  std::string second;
  if (const std::size_t at = Version.find("SIEMENS"); at != std::string::npos) {
    if (!runsAfter(at, first, second)) return false;
    if (first == "2") return true;
    if (first < "1") return false;
    return second >= "13";
  }
  for (const char* marker : {"TrelxIV", "TELIT", "NEOWAY"})
    if (Version.find(marker) != std::string::npos) return true;
  if (const std::size_t at = Version.find("WAI"); at != std::string::npos) {
    if (!runsAfter(at, first, second)) return false;
    if (first > "0") return true;
    if (first != "0") return false;
    return second >= "05";
  }
  return false;
}

}  // namespace

// The trimmed ADDITIONAL_PHONES text of the vehicle's property document.
std::string TDM_44::ReadAdditionalPhones(std::int32_t ObjId, const std::string& FuncName) {
  const std::string doc(TrimBlanks(
      xGetStringValueTemplateFunc(Format("select DATA from objects_properties where id=%d", ObjId), FuncName, "")));
  return std::string(TrimBlanks(GetValueFromXML(doc, "ADDITIONAL_PHONES")));
}

bool TDM_44::GetAdditionalPhonesListByCar(std::int32_t objid, std::vector<std::string>* AddPhonesList) {
  if (objid <= 0 || AddPhonesList == nullptr) return false;
  try {
    AddPhonesList->clear();
    TkrnObjCh* objs = kc.load();
    TKrnConfigTreeNodeRec2 node{};
    if (objs == nullptr || !objs->Get_ObjectById2(objid, &node, "") || node.id != objid) return false;
    std::string phones = ReadAdditionalPhones(node.id, "GetAdditionalPhonesListByCar");
    if (phones.empty()) return false;
    while (phones.size() > kShortRest) {
      const std::string entry = NextPhoneEntry(phones);
      if (!TrimBlanks(entry).empty()) AddPhonesList->push_back(entry);
    }
    return true;
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("GetAdditionalPhonesListByCar"), E.what());
    return false;
  }
}

bool TDM_44::SendSMSByCarId(const std::string& SMSText, std::int32_t objid) {
  try {
    TkrnObjCh* objs = kc.load();
    TKrnConfigTreeNodeRec2 node{};
    if (objid <= 0 || objs == nullptr || !objs->Get_ObjectById2(objid, &node, thrname) || node.id != objid)
      return false;
    std::string phones = ReadAdditionalPhones(node.id, "SendSMSByCarId");
    if (phones.empty()) return false;
    const std::string callSign = node.ObjInfo.GPSSettings.GPSCall.GetValue();
    while (phones.size() > kShortRest) {
      const std::string entry = NextPhoneEntry(phones);
      if (objs->Get_ForerunnerByType(objid, kVehicleAncestorType, thrname) == nullptr) continue;
      TKrnEventHandlerRec rec{};
      rec.ComDevId = objid;
      rec.DevId = objid;
      rec.SetCmdInfo(entry + "--" + SMSText + "(" + callSign + ")");
      if (TGSMMsgHandler* gsm = ThruGSMMsgHandler.load()) gsm->GSMCmdBuilder(rec, 0);
    }
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("SendSMSByCarId"), E.what());
  }
  return false;
}

bool TDM_44::SendSMSByCustId(const std::string&, std::int32_t, std::int32_t) { return false; }

bool TDM_44::xIsCyrillicSMS_Valid(std::int32_t objid) {
  try {
    TkrnObjCh* objs = kc.load();
    if (objs == nullptr) return false;
    TKrnConfigTreeNodeRec2 terminal{};
    if (!objs->Get_ObjectById2(objid, &terminal, thrname) || terminal.id != objid ||
        terminal.objType != kGsmTerminalType || terminal.ObjSubtype != 2 ||
        (terminal.ObjInfo.LayoutA.SomeFlags & 0x80) == 0)
      return false;
    TKrnConfigTreeNodeRec2 modem{};
    if (!objs->Get_ObjectById2(terminal.parID, &modem, thrname) || modem.id != terminal.parID ||
        modem.objType != kModemDeviceType)
      return false;
    std::string version = modem.ObjInfo.GetHWVersion();
    if (version.empty()) {
      const std::string doc = xGetStringValueTemplateFunc(
          Format("select DATA from OBJECTS_PROPERTIES where ID=%d", modem.id), "xIsCyrillicSMS_Valid", "");
      if (!doc.empty()) version = GetTagValue(doc, "VERSION");
      // Kept in the node, also when empty, so later calls need no read.
      const SyncWriteGuard guard(objs->Store().Lock());
      if (const PKrnConfigTreeNodeRec2 stored = objs->Store().iGet_ObjectById(modem.id))
        stored->ObjInfo.SetHWVersion(version);
    }
    return CyrillicSmsAccepted(version);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xIsCyrillicSMS_Valid"), E.what());
    return false;
  }
}

}  // namespace qardoa::krn
