// The property data of mobile objects (type 169) that the kernel creates itself: the
// template of the object's kind gets its elements filled from the node, or, for an object
// taken over from another kernel, from its tracker identifier. Texts that operators type
// are escaped, so no label or car text can add elements of its own.
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "framework/text/utf8_chars.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

using TPropElements = std::vector<std::pair<const char*, std::string>>;

std::string EscapePropText(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (const char c : Text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&#060;";
    else if (c == '>')
      out += "&#062;";
    else
      out += c;
  }
  return out;
}

std::string FirstPropChars(const std::string& Text, std::size_t Count) {
  const std::u32string chars = Utf8ToChars(Text);
  return chars.size() <= Count ? Text : CharsToUtf8(std::u32string_view(chars).substr(0, Count));
}

void SetPropElements(std::string& xml, const TPropElements& Elements) {
  for (const auto& [name, value] : Elements) SetParamInXMLString(xml, name, value, false);
}

bool IsPropGroupA(std::int32_t Subtype) {
  switch (Subtype) {
    case 2: case 6: case 7: case 9: case 10: case 11: case 14: case 18:
      return true;
    default:
      return false;
  }
}

// The texts of a node, escaped.
struct TPropNodeTexts {
  std::string CarId, Label, Phone, CallGrp, CarModel, CarColor, CarStateNum, CarEngineNum, CarBodyNum,
      CarChassisNum, CarOutYear, RegCert, TusApn, FioOwner;

  explicit TPropNodeTexts(const TKrnConfigTreeNodeRec2& Obj) {
    const TKrnGPSSetting& g = Obj.ObjInfo.GPSSettings;
    CarId = EscapePropText(Obj.ObjInfo.GPSDATA.GPSID.GetValue());
    Label = EscapePropText(Obj.GetLABEL_());
    Phone = EscapePropText(Obj.ObjInfo.GetGPSPhone());
    CallGrp = EscapePropText(g.GPSCall.GetValue());
    CarModel = EscapePropText(g.GetCarModel());
    CarColor = EscapePropText(g.GetCARCOLOR());
    CarStateNum = EscapePropText(g.GetCARSTATENUM());
    CarEngineNum = EscapePropText(g.GetCARENGINENUM());
    CarBodyNum = EscapePropText(g.GetCARBODYNUM());
    CarChassisNum = EscapePropText(g.GetCARCHASSISNUM());
    CarOutYear = EscapePropText(g.GetCAROUTYEAR());
    RegCert = EscapePropText(g.GetREGISTRATION_CERTIFICATE());
    TusApn = EscapePropText(g.Gettusapn());
    FioOwner = EscapePropText(g.GetFIOOwner());
  }

  TPropElements CarTexts() const {
    return {{"CARMODEL", CarModel},       {"CARCOLOR", CarColor},         {"CARSTATENUM", CarStateNum},
            {"CARENGINENUM", CarEngineNum}, {"CARBODYNUM", CarBodyNum}, {"CARCHASSISNUM", CarChassisNum},
            {"CAROUTYEAR", CarOutYear}};
  }
};

void AppendProps(TPropElements& To, const TPropElements& From) { To.insert(To.end(), From.begin(), From.end()); }

TPropElements GroupAElements(const TKrnConfigTreeNodeRec2& Obj, const TPropNodeTexts& T) {
  const TKrnGPSSetting& g = Obj.ObjInfo.GPSSettings;
  TPropElements e{{"NAME", FirstPropChars(T.CarId, 64)},
              {"TYPE", std::to_string(Obj.ObjSubtype)},
              {"PHONE", T.Phone},
              {"CARID", T.CarId},
              {"CALLGRP", T.CallGrp},
              {"DEPARTMENT", "-3"},
              {"ISACTIVE", "1"},
              {"PIN", EscapePropText(KrnDefaultTrackerPIN())}};
  AppendProps(e, T.CarTexts());
  AppendProps(e, {{"ADDINFO", ""},
             {"RIGHTS", "0"},
             {"SERIALNUM", std::to_string(Obj.ObjInfo.GPSDATA.IdxLast)},
             {"REGISTRATION_CERTIFICATE", T.RegCert},
             {"LOCALADDRESS", "1"},
             {"SHOWIT", "1"},
             {"COLOR", "16711680"},
             {"SHOWLASTSECS", "0"},
             {"CNTLASTSECSSHOW", "900"},
             {"SPY", "0"},
             {"IMAGE", "0"},
             {"ZEROPOINTDT", "0"},
             {"ID_CARCARD", "15671"},
             {"GPRS_PROFILE", std::to_string(g.GPRS_Connect_Profile)},
             {"TRANSFER_RESPONSIBILITY", "1"}});
  return e;
}

TPropElements Subtype4Elements(const TKrnConfigTreeNodeRec2& Obj, const TPropNodeTexts& T) {
  const TKrnGPSSetting& g = Obj.ObjInfo.GPSSettings;
  TPropElements e{{"NAME", FirstPropChars(T.CarId, 64)},
              {"TYPE", std::to_string(Obj.ObjSubtype)},
              {"OBJ.TYPE", "1"},
              {"MODE", "0"},
              {"PHONE", T.Phone},
              {"CARID", T.CarId},
              {"CALLGRP", T.CallGrp},
              {"DEPARTMENT", "-3"},
              {"ISACTIVE", "1"}};
  AppendProps(e, T.CarTexts());
  AppendProps(e, {{"SERIALNUM", std::to_string(Obj.ObjInfo.GPSDATA.IdxLast)},
             {"REGISTRATION_CERTIFICATE", T.RegCert},
             {"LOCALADDRESS", "1"},
             {"SHOWIT", "1"},
             {"COLOR", "16711680"},
             {"SHOWLASTSECS", "0"},
             {"CNTLASTSECSSHOW", "900"},
             {"SPY", "0"},
             {"IMAGE", "0"},
             {"ZEROPOINTDT", "0"},
             {"GPRS_PROFILE", std::to_string(g.GPRS_Connect_Profile)},
             {"TRANSFER_RESPONSIBILITY", "1"},
             {"OBJ.LAT", "0"},
             {"OBJ.LON", "0"},
             {"OBJ.HEIGHT", "0"},
             {"OBJ.SPEED", "0"},
             {"OBJ.DIR", "0"},
             {"FIO", T.FioOwner}});
  return e;
}

TPropElements Subtype13Elements(const TKrnConfigTreeNodeRec2& Obj, const TPropNodeTexts& T) {
  return {{"NAME", FirstPropChars(T.CarId, 64)},
          {"TYPE", std::to_string(Obj.ObjSubtype)},
          {"CARID", T.CarId},
          {"CALLGRP", T.CallGrp},
          {"DEPARTMENT", "-3"},
          {"ISACTIVE", "1"},
          {"SHOWIT", "1"},
          {"TRANSFER_RESPONSIBILITY", "1"}};
}

std::string Subtype5Document(const TKrnConfigTreeNodeRec2& Obj, const TPropNodeTexts& T) {
  const TKrnGPSSetting& g = Obj.ObjInfo.GPSSettings;
  TPropElements e{{"NAME", T.Label},
              {"TYPE", "5"},
              {"MODE", "0"},
              {"PHONE", T.Phone},
              {"ADDITIONAL_PHONES", ""},
              {"CARID", T.CarId},
              {"CALLGRP", T.CallGrp},
              {"DEPARTMENT", "-3"},
              {"TRANSMISSION_RATE_MOVING", "5"},
              {"TRANSMISSION_RATE_STOP", "30"},
              {"INTERROGATION_RATE", "15"},
              {"EXT_ALERT", "0"},
              {"TOWAGE_CONTROL", "0"},
              {"PIN", EscapePropText(KrnDefaultTrackerPIN())},
              {"TRANSFER_RESPONSIBILITY", "1"},
              {"TIMEOUT", std::to_string(g.timeout)},
              {"ISACTIVE", "1"}};
  AppendProps(e, T.CarTexts());
  AppendProps(e, {{"ADDINFO", ""},
             {"RIGHTS", "0"},
             {"SERIALNUM", "0"},
             {"REGISTRATION_CERTIFICATE", T.RegCert},
             {"LOCALADDRESS", "0"},
             {"SHOWIT", "1"},
             {"COLOR", "16711680"},
             {"SHOWLASTSECS", "0"},
             {"CNTLASTSECSSHOW", "900"},
             {"SPY", "0"},
             {"IMAGE", "0"},
             {"ZEROPOINTDT", "39372.5061960995"},
             {"ID_CARCARD", "0"},
             {"TUS.SERIAL", std::to_string(g.tusserial)},
             {"TUS.APN", T.TusApn},
             {"TUS.MODEMNUM", std::to_string(g.tusmodemnum)},
             {"TUS.TIMEOUT_SMS", std::to_string(g.tustimeoutsms)},
             {"TUS.TIMEOUT_GPRS", std::to_string(g.tustimeoutgprs)},
             {"TUS.TIMEOUT_RADIO", std::to_string(g.tustimeoutradio)},
             {"FIO", T.FioOwner},
             {"GPRS_PROFILE", std::to_string(g.GPRS_Connect_Profile)}});
  std::string xml = "<?xml version=\"1.0\" encoding=\"Windows-1251\" standalone=\"yes\"?><GPSCUSTOMDEV>";
  for (const auto& [name, value] : e) xml += std::string("<") + name + ">" + value + "</" + name + ">";
  return xml + "</GPSCUSTOMDEV>";
}

}  // namespace

void TkrnObjCh::PrepareObgPropData(TKrnConfigTreeNodeRec2 Obj, std::string& xml) {
  if (Obj.objType != 169) return;
  try {
    const TPropNodeTexts texts(Obj);
    if (IsPropGroupA(Obj.ObjSubtype))
      SetPropElements(xml, GroupAElements(Obj, texts));
    else if (Obj.ObjSubtype == 4)
      SetPropElements(xml, Subtype4Elements(Obj, texts));
    else if (Obj.ObjSubtype == 13)
      SetPropElements(xml, Subtype13Elements(Obj, texts));
    else if (Obj.ObjSubtype == 5)
      xml = Subtype5Document(Obj, texts);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.PrepareObgPropData", e.what());
  }
}

void TkrnObjCh::PrepareTransferObjPropertiesData(std::int32_t objType, std::int32_t objSubType, const gpsid_t& GPSID,
                                                 std::string& xml) {
  if (objType != 169) return;
  try {
    if (IsType169Bit32(objType, objSubType)) SetParamInXMLString(xml, "ZAJ_IGNORE", "1", false);
    if (objSubType < 0 || objSubType > 18) return;
    const std::string carId = EscapePropText(GPSID.GetValue());
    const std::string name = FirstPropChars("Трансферный (" + carId + ")", 64);
    const std::string type = std::to_string(objSubType);
    if (IsPropGroupA(objSubType)) {
      TPropElements e{{"NAME", name},  {"TYPE", type},        {"PHONE", ""},    {"CARID", carId},
                  {"CALLGRP", ""}, {"DEPARTMENT", "-1"}, {"ISACTIVE", "1"}, {"PIN", ""}};
      for (const char* car : {"CARMODEL", "CARCOLOR", "CARSTATENUM", "CARENGINENUM", "CARBODYNUM", "CARCHASSISNUM",
                              "CAROUTYEAR"})
        e.emplace_back(car, "");
      AppendProps(e, {{"ADDINFO", ""},
                 {"RIGHTS", "0"},
                 {"SERIALNUM", "0"},
                 {"REGISTRATION_CERTIFICATE", ""},
                 {"LOCALADDRESS", "1"},
                 {"SHOWIT", "1"},
                 {"COLOR", "16711680"},
                 {"SHOWLASTSECS", "0"},
                 {"CNTLASTSECSSHOW", "900"},
                 {"SPY", "0"},
                 {"IMAGE", "0"},
                 {"ZEROPOINTDT", "0"},
                 {"ID_CARCARD", "-1"},
                 {"GPRS_PROFILE", "-1"},
                 {"TRANSFER_RESPONSIBILITY", "0"}});
      SetPropElements(xml, e);
    } else if (objSubType == 13) {
      SetPropElements(xml, {{"NAME", name},
                   {"TYPE", type},
                   {"CARID", carId},
                   {"CALLGRP", ""},
                   {"DEPARTMENT", "-1"},
                   {"ISACTIVE", "1"},
                   {"SHOWIT", "1"},
                   {"TRANSFER_RESPONSIBILITY", "0"}});
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.PrepareTransferObjPropertiesData", e.what());
  }
}

}  // namespace qardoa::krn
