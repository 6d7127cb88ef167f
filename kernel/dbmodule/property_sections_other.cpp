// Property document sections of interpolation tables (136), GPRS profiles (137), balance
// (138), loops (162), proxies (176), cameras (177), video systems (178), loop settings
// (209) and the smaller object types.
#include <array>
#include <cstring>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/property_document.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_services.h"
#include "framework/text/conversions.h"
#include "framework/text/integers.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/device_texts.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kStringDocument = 1;
constexpr std::int32_t kStringStoredDocument = 4;

// The text as a whole number; 0 when it is none.
std::int64_t PropListNumber(const std::string& Text) {
  return StrToInt64OrDefault(TrimBlanks(Text), 0);
}

bool IsWholeNumber(const std::string& Text, std::int64_t& Value) {
  Value = StrToInt64OrDefault(Text, 0);
  return Value == StrToInt64OrDefault(Text, -1);
}

// A type-137 element whose failure is logged and passed over.
template <class TRead>
void ReadProfileElement(TPropDocContext& C, const char* LogText, TRead Read) {
  try {
    Read();
  } catch (const std::exception&) {
    KrnLogError("xGetObjectExtInfo:", Format(LogText, C.R.LastValue(), C.Node.id));
  }
}

// "<" and ">" of a text put into a notice as element content.
std::string EscapeAngles(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (const char c : Text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// The stream document of a type-178 subtype-102 camera.
std::string VideoStreamDocument(TPropDocContext& C) {
  const std::string ipText = C.R.Text("IPADDRESS");
  std::string address = ipText;
  if (std::int64_t number = 0; IsWholeNumber(ipText, number))
    address = IPaddress2Str(static_cast<std::uint32_t>(number));
  std::string link;
  const std::string url = BuildVideoCamUrl(link, C.R.Raw("VIDEO_STREAM"), C.R.Raw("USER_NAME"),
                                           C.R.Raw("USER_PASSWORD"), address, C.R.Raw("PORT"));
  std::string doc = "<STREAM>" + url + "</STREAM>";
  for (const char* name : {"SHOWWITHALARM", "SHOW_IN_BROWSER", "RTSP_TRANSPORT"})
    doc += Format("<%s>%s</%s>", name, C.R.Text(name), name);
  return doc;
}

// The document, stored as string type 1, to the workstations of the video system.
void StoreAndNotifyVideoDocument(TPropDocContext& C, const std::string& Doc) {
  C.Cache.Strings_AddString(C.Node.id, kStringDocument, Doc);
  if (!Doc.empty()) NotifyPropDoc(Format("<ID>%d</ID><DATA>%s</DATA>", C.Node.id, Doc), {4, 24, 25, 29, 30});
}

// Type 201: the document re-read from the database goes to application code 14.
void ReadType201Scheme(TPropDocContext& C) {
  C.Cache.Strings_AddString(C.Node.id, kStringDocument, C.R.Doc());
  const std::string stored = ReadStoredPropDoc(C);
  if (stored.empty()) return;
  const std::string label = EscapeAngles(GetValueFromXML(stored, "NAME"));
  NotifyPropDoc(Format("<ID>%d</ID><TYPE>%d</TYPE><LABEL>%s</LABEL><DATA>%s</DATA>", C.Node.id, 201, label, stored),
                {14});
}

// Types 280 and 360: the stored document as string type 4, to the workstations.
void ReadStoredDocumentType(TPropDocContext& C) {
  const std::string stored = ReadStoredPropDoc(C);
  C.Cache.Strings_AddString(C.Node.id, kStringStoredDocument, stored);
  if (!stored.empty()) NotifyPropDoc(Format("<ID>%d</ID><DATA>%s</DATA>", C.Node.id, stored), {4, 24, 25, 29, 30, 12});
}

// One "rec" of type 209; raises for a malformed number.
TShleifSettings LoopSettingsEntry(const std::string& Rec) {
  TPropDocReader rec(Rec);
  TShleifSettings entry{};
  entry.len = 41;
  std::string acp = rec.Text("acp");
  if (acp.empty()) {
    entry.acp1 = -1;
    entry.acp2 = -1;
  } else {
    const std::string first = ExtractToken("-", acp);
    entry.acp1 = static_cast<std::int16_t>(StrToInt(first));
    entry.acp2 = static_cast<std::int16_t>(StrToInt(acp));
  }
  entry.CODE = 255;
  PD_STORE(entry.CODE, rec.Strict("code"));
  entry.tp = 255;
  PD_STORE(entry.tp, rec.Strict("type"));
  entry.Setinf(rec.Text("comment"));
  return entry;
}

}  // namespace

void ReadType136Table(TPropDocContext& C) {
  std::string rest = C.R.Doc();
  std::vector<std::int64_t> numbers;
  while (!rest.empty()) {
    if (rest.find(';') == std::string::npos) {
      // A last number without its ";" ends the list.
      if (!TrimBlanks(rest).empty()) numbers.push_back(PropListNumber(rest));
      break;
    }
    numbers.push_back(PropListNumber(ExtractToken(";", rest)));
  }
  std::array<std::int32_t, kInterpolationTableSize> table{};
  std::int64_t prevX = 0;
  std::int64_t prevY = 0;
  bool excess = false;
  for (std::size_t at = 1; at < numbers.size(); at += 2) {
    const std::int64_t x = numbers[at];
    const std::int64_t y = at + 1 < numbers.size() ? numbers[at + 1] : 0;
    if (x < 0 || x > kInterpolationTableSize) excess = true;
    if (prevX == 0 && prevY == 0) prevY = y;
    for (std::int64_t i = std::max<std::int64_t>(prevX, 0); i < std::min<std::int64_t>(x, kInterpolationTableSize);
         ++i)
      table[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(prevY + (y - prevY) * (i - prevX) / (x - prevX));
    if (at + 2 >= numbers.size()) {
      for (std::int64_t i = std::max<std::int64_t>(x, 0); i < kInterpolationTableSize; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(y);
    }
    prevX = x;
    prevY = y;
  }
  if (excess)
    KrnLogError(C.DM.thrname + ".xGetObjectExtInfo by id=" + std::to_string(C.Node.id),
                "table points outside 0..255 are not stored");
  static_assert(sizeof(table) <= sizeof(TKrnObjInfo2));
  std::memcpy(static_cast<void*>(&C.Node.ObjInfo), table.data(), sizeof(table));
}

void ReadType137GprsProfile(TPropDocContext& C) {
  TKrnGprsConnParams& p = C.Info().GPSSettings.GPRSConnParams;
  try {
    PD_STORE(p.ID_Opsos, C.R.Strict("OPSOS"));
  } catch (const EConvertError&) {
    KrnLogError("xGetObjectExtInfo:", Format("GPRSProfile_OPSOS_ID = %s, ID=%d", C.R.LastValue(), C.Node.id));
    p.ID_Opsos = -1;
  }
  if (const std::string apn = C.R.Text("APN"); !apn.empty()) p.SetAPN_Server(apn);
  if (const std::string login = C.R.Text("LOGIN"); !login.empty()) p.SetAPN_UserLogin(login);
  if (const std::string password = C.R.Text("PASSWORD"); !password.empty()) p.SetAPN_UserPassw(password);
  ReadProfileElement(C, "GPRSProfile_EXT_IP = %s, ID=%d", [&] {
    if (const std::string ip = C.R.Text("IP"); !ip.empty()) p.Setqrd_SRV_Server(ip);
  });
  ReadProfileElement(C, "GPRSProfile_EXT_PORT = %s, ID=%d", [&] {
    if (const std::string port = C.R.Text("PORT"); !port.empty()) p.Setqrd_SRV_Port(port);
  });
}

void ReadType138Balance(TPropDocContext& C) {
  if (const std::string balance = C.R.Text("BALANS"); !balance.empty()) C.Info().SetGPSPhone(balance);
}

void ReadType162Loop(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  switch (C.Subtype()) {
    case 2: case 3: case 4: case 5: case 8: case 9: case 10: case 14: {
      if (!C.isFirstInitCache) {
        const std::int64_t section = C.R.Num("SECTION", 0);
        oi.LayoutA.section = static_cast<std::uint8_t>(section >= 0 && section <= 255 ? section : 0);
      }
      PD_BIT(oi.BsConnectType, 0x1, C.R, "SEND_ALARM_112");
      PD_BIT(oi.BsConnectType, 0x2, C.R, "DROP_ALARM_112");
      break;
    }
    case 11:
      oi.LayoutA.Rele_Time_On = static_cast<std::uint8_t>(C.R.Num("TIMEON", 0));
      oi.LayoutA.Rele_Time_Off = static_cast<std::uint8_t>(C.R.Num("TIMEOFF", 0));
      break;
    case 16:
    case 17: {
      const bool term = C.Subtype() == 16;
      std::int32_t high = 0;
      std::int32_t low = 0;
      StrToFixed8_8(high, C.R.Text(term ? "TEMPERATURE_MAX" : "HUMIDITY_MAX"));
      StrToFixed8_8(low, C.R.Text(term ? "TEMPERATURE_MIN" : "HUMIDITY_MIN"));
      if (term) {
        oi.LayoutA.TermMaxValue = static_cast<std::int16_t>(high);
        oi.LayoutA.TermMinValue = static_cast<std::int16_t>(low);
      } else {
        oi.LayoutA.HumidityMaxValue = static_cast<std::int16_t>(high);
        oi.LayoutA.HumidityMinValue = static_cast<std::int16_t>(low);
      }
      break;
    }
    case 20:
      oi.LayoutA.TermMaxValue = static_cast<std::int16_t>(C.R.Num("MAXTERM", 0));
      oi.LayoutA.TermMinValue = static_cast<std::int16_t>(C.R.Num("MINTERM", 0));
      oi.LayoutA.HumidityMaxValue = static_cast<std::int16_t>(C.R.Num("MAXHUMIDITY", 0));
      oi.LayoutA.HumidityMinValue = static_cast<std::int16_t>(C.R.Num("MINHUMIDITY", 0));
      break;
    case 22:
      C.Cache.Strings_AddString(C.Node.id, kStringDocument, C.R.Doc());
      PD_BIT(oi.LayoutA.RFU_byte, 0x1, C.R, "ADD_IN_ALARM");
      break;
    case 23:
      PD_STORE(oi.GPSSensorSettings.LayoutA.SETTINGS, C.R.Strict("SETTINGS"));
      break;
    default:
      break;
  }
}

void ReadType176Proxy(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  switch (C.Subtype()) {
    case 2:
      PD_STORE(oi.GPSSettings.WorkMode, C.R.Strict("TRANS_PROTOCOL"));
      break;
    case 3:
      C.Node.isActive = static_cast<std::int16_t>(C.R.Num("ISACTIVE", 0));
      oi.port = static_cast<std::int32_t>(C.R.Num("PORT", 0));
      break;
    case 4:
      oi.GPSSettings.SetKEY_ENCRIPTION(C.R.Text("AGENT"));
      oi.GPSSettings.SetFIOOwner(C.R.Text("SERVERURL"));
      break;
    default:
      break;
  }
}

void ReadType177Camera(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  if (C.Subtype() != 4) {
    PD_STORE(oi.port, C.R.Strict("PORT"));
    return;
  }
  C.Node.isActive = static_cast<std::int16_t>(C.R.Num("ISACTIVE", 0));
  oi.IPaddress = static_cast<std::uint32_t>(C.R.Num("IPADDRESS", 0));
  auto requiredPort = [&](const char* Name) {
    const auto port = C.R.Strict(Name);
    if (!port) throw EConvertError(Format("'%s' is required", Name));
    return static_cast<std::int32_t>(*port);
  };
  oi.LayoutA.RemotePort = requiredPort("PORT_HTTP");
  oi.port = requiredPort("PORT_RTSP");
  oi.SetTrelxPhone(C.R.Text("USERNAME"));
  oi.SetTrelxPhone2(C.R.Text("PASSWORD"));
  if (C.R.Text("SYNC_CFG").empty())
    oi.TrelxUse = true;
  else
    PD_STORE(oi.TrelxUse, C.R.StrictFlag("SYNC_CFG"));
}

void ReadType178VideoSystem(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  switch (C.Subtype()) {
    case 1:
      oi.Tag = static_cast<std::int32_t>(C.R.Num("PRIORITY", -1));
      StoreAndNotifyVideoDocument(C, C.R.Text("DOM_CLIENTS"));
      break;
    case 2:
      oi.LayoutA.RemotePort = static_cast<std::int32_t>(C.R.Num("CAMNUM", 0));
      oi.Tag = static_cast<std::int32_t>(C.R.Num("PRIORITY", -1));
      oi.CmdId = static_cast<std::int32_t>(C.R.Num("PRESET", 0));
      oi.SetTrelxVersion(C.R.Text("ROTDEVNUM"));
      break;
    case 4:
      oi.BsConnectType = static_cast<std::int32_t>(C.R.Num("STREAM_NUM", -1));
      oi.allowSMSCmd = C.R.Num("CAN_CONTROL", -1) == 1;
      oi.TrelxUse = C.R.Num("SHOWWITHALARM", -1) == 1;
      break;
    case 100:
      oi.IPaddress = static_cast<std::uint32_t>(Str2IPaddress(C.R.Text("IPADDRESS")));
      break;
    case 102:
      oi.IPaddress = static_cast<std::uint32_t>(Str2IPaddress(C.R.Text("IPADDRESS")));
      StoreAndNotifyVideoDocument(C, VideoStreamDocument(C));
      break;
    default:
      break;
  }
}

void ReadOtherTypes(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  const std::int32_t subtype = C.Subtype();
  switch (C.Type()) {
    case 179:
      PD_SETBIT(oi.LayoutA.NMTWS, 0x4, C.R, "SETALARMONTAMPERON");
      break;
    case 180:
      oi.GPSDATA.GPSID.SetValue("");
      if (const std::string uid = C.R.Text("UID"); !uid.empty()) oi.GPSDATA.GPSID.SetValue(uid);
      break;
    case 182:
      if (subtype != 2 && subtype != 3) break;
      oi.LayoutA.Rele_Time_On = static_cast<std::uint8_t>(C.R.Num("ON_OFF_ONLY", 0));
      C.Cache.Strings_AddString(C.Node.id, kStringDocument, C.R.Doc());
      break;
    case 184:
      if (subtype == 1) {
        C.Node.isActive = static_cast<std::int16_t>(C.R.Num("ISACTIVE", 0));
        oi.IPaddress = static_cast<std::uint32_t>(Str2IPaddress(C.R.Text("IPADDRESS")));
        oi.port = static_cast<std::int32_t>(C.R.Num("PORT", 0));
        oi.LayoutA.RemotePort = static_cast<std::int32_t>(C.R.Num("IIDK", 0));
      } else if (subtype == 101) {
        C.Node.isActive = static_cast<std::int16_t>(C.R.Num("ISACTIVE", 0));
        oi.GPSSettings.SetFIOOwner(C.R.Text("AUTHKEY"));
      }
      break;
    case 185:
      oi.LayoutA.ExtModuleAdr = static_cast<std::uint8_t>(C.R.Num("LOGICALADDRESS", 0));
      break;
    case 190:
      if (subtype != 10) break;
      C.Node.isActive = static_cast<std::int16_t>(C.R.Num("ISACTIVE", 0));
      oi.GPSSettings.SetFIOOwner(C.R.Text("PUBPI_ID"));
      oi.GPSSettings.IsSpy = C.R.Num("ALLOW_COMMANDS", 0) == 1;
      break;
    case 201:
      ReadType201Scheme(C);
      break;
    case 280:
    case 360:
      ReadStoredDocumentType(C);
      break;
    case 297:
      C.Cache.Strings_AddString(C.Node.id, kStringDocument, C.R.Doc());
      break;
    default:
      break;
  }
}

void ReadType209LoopSettings(TPropDocContext& C) {
  std::string rest = C.R.Doc();
  std::int32_t stored = 0;
  bool excess = false;
  while (true) {
    const std::size_t before = rest.size();
    const std::string rec = GetValueFromXMLwithDelete(rest, "rec");
    if (rest.size() == before) break;  // no "rec" element left
    const TShleifSettings entry = LoopSettingsEntry(rec);
    if (stored >= kMaxLoopSettings) {
      excess = true;
      continue;
    }
    std::memcpy(reinterpret_cast<std::uint8_t*>(&C.Node.ObjInfo) + stored * sizeof(TShleifSettings), &entry,
                sizeof(entry));
    ++stored;
  }
  static_assert(kMaxLoopSettings * sizeof(TShleifSettings) <= sizeof(TKrnObjInfo2));
  if (excess)
    KrnLogError(C.DM.thrname + ".xGetObjectExtInfo by id=" + std::to_string(C.Node.id),
                Format("loop settings beyond %d entries are not stored", kMaxLoopSettings));
  C.Node.State = stored;
}

}  // namespace qardoa::krn
