// xGetObjectExtInfo: the reading rules, the order of the stages and the stages shared by
// many object types (frame, connection elements, key block, main phone, trailing elements,
// communication channels).
#include "kernel/dbmodule/property_document.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/phone_key_texts.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kLoopType = 162;
constexpr std::int32_t kDeviceType = 157;

// A whole decimal number by the framework's integer rule, 64 bits.
bool TryPropDocInt64(std::string_view Text, std::int64_t& Value) {
  const std::int64_t first = StrToInt64OrDefault(Text, 0);
  if (first != StrToInt64OrDefault(Text, -1)) return false;
  Value = first;
  return true;
}

// Elements whose values never reach a log line.
constexpr std::array<const char*, 7> kSecretElements = {"PASSWORD", "USER_PASSWORD", "LOGIN", "USERNAME",
                                                        "KEY", "ENCODEKEY_RESERV", "AUTHKEY"};

bool IsSecretElement(const std::string& Name) {
  const std::string upper = XmlUpperAscii(Name);
  for (const char* secret : kSecretElements)
    if (upper == secret) return true;
  return false;
}

// The document with the value of every secret element replaced by "***".
std::string MaskPropDocSecrets(const std::string& Doc) {
  std::string masked = Doc;
  for (const char* secret : kSecretElements) {
    const std::string open = std::string("<") + secret + ">";
    const std::string close = std::string("</") + secret + ">";
    std::size_t from = 0;
    while (true) {
      const std::string upper = XmlUpperAscii(masked);
      const std::size_t start = upper.find(open, from);
      if (start == std::string::npos) break;
      const std::size_t value = start + open.size();
      const std::size_t end = upper.find(close, value);
      if (end == std::string::npos) {
        masked.replace(value, std::string::npos, "***");
        break;
      }
      masked.replace(value, end - value, "***");
      from = value + 3 + close.size();
    }
  }
  return masked;
}

// Types 209 and 136 keep a list in their node's device part.
bool HoldsList(const TPropDocContext& C) { return C.Type() == 209 || C.Type() == 136; }

// Stage 1: version, last command, LUID, extended property text, towage interrogation.
void ReadFrame(TPropDocContext& C) {
  C.Cache.RaiseVersion();
  if (C.isFirstInitCache) C.Info().GPSDATA.SetLastCommand("");
  std::int32_t luid = 0;
  if (C.Type() != kLoopType) {
    std::int64_t id = 0;
    if (TryPropDocInt64(C.R.Text("ID"), id)) luid = static_cast<std::int32_t>(id);
  }
  C.Node.LUID = luid;

  static const std::array<const char*, 9> kSmpNames = {"SMP_ID",     "SMP_FIO",      "SMP_PHONE",
                                                       "SMP_HOSPNAME", "SMP_HOSPADDR", "SMP_STATUS",
                                                       "SMP_CALLID", "SMP_CALLADDR", "SMP_CAR"};
  static const std::array<const char*, 2> kTerminalNames = {"MODE", "ID_CARCARD"};
  static const std::array<const char*, 8> kDeviceNames = {"MAC",        "IMEI",      "BOOTVER",    "ICCIDSIM1",
                                                          "OPSOS_SIM1", "ICCIDSIM2", "OPSOS_SIM2", "DEVSN2"};
  auto collect = [&](const auto& Names) {
    std::string text;
    for (const char* name : Names) {
      const std::string value = C.R.Raw(name);
      if (!value.empty()) text += Format("<%s>%s</%s>", name, value, name);
    }
    return text;
  };
  std::string ext;
  if (C.Type() == 169 && C.Subtype() == 20)
    ext = collect(kSmpNames);
  else if (C.Type() == 169 && C.Subtype() == 13)
    ext = collect(kTerminalNames);
  else
    ext = collect(kDeviceNames);
  if (!ext.empty()) C.Cache.propex_Update(C.Node.id, ext);
  C.Info().GPSSettings.TOWAGE_INTERROGATION = true;
}

// Stage 3: connection elements of controllers and trackers.
void ReadControllerConnection(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  PD_STORE(oi.IPaddress, C.R.Strict("IPADDRESS"));
  PD_STORE(oi.QardoType, C.R.Strict("QARDOTYPE"));
  PD_STORE(oi.BsConnectType, C.R.Strict("CONNECTTYPE"));
  PD_STORE(oi.port, C.R.Strict("PORT"));
  oi.TACTIC = static_cast<std::int32_t>(C.R.Num("NMCMD", 5));
  PD_STORE(oi.LayoutA.NMTIK, C.R.Strict("NMTIK"));
  PD_STORE(oi.LayoutA.NMTWS, C.R.Strict("NMTWS"));
  ReadKeyBlock(C);
}

// Stage 7: the trailing elements every type but 157 shares.
void ReadSharedTrailing(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  PD_STORE(oi.GPSSettings.FuelTable, C.R.Strict("FUEL_TARING"));
  PD_STORE(oi.IPaddress, C.R.Strict("IPADDRESS"));
  if (const std::string login = C.R.Text("LOGIN"); !login.empty())
    oi.GPSSettings.GPRSConnParams.SetAPN_UserLogin(login);
  if (const std::string password = C.R.Text("PASSWORD"); !password.empty())
    oi.GPSSettings.GPRSConnParams.SetAPN_UserPassw(password);
  PD_STORE(oi.port, C.R.Strict("PORT"));
  PD_STORE(oi.LayoutA.rights, C.R.Strict("RIGHTS"));
  if (!C.R.Text("SERIALNUM").empty()) oi.SerialNum = static_cast<std::int32_t>(C.R.Num("SERIALNUM", 0));
  PD_STORE(oi.QardoType, C.R.Strict("QARDOTYPE"));
  PD_STORE(oi.LayoutA.NMTIK, C.R.Strict("NMTIK"));
  PD_STORE(oi.LayoutA.NMTWS, C.R.Strict("NMTWS"));
  if (!C.R.Text("USE_X_CMD").empty()) oi.Use_X_Cmd = C.R.Is1("USE_X_CMD");
  PD_STORE(C.Node.APB, C.R.Strict("ANTIPASSBACK"));
  if (C.Type() != kLoopType) PD_STORE(oi.BsConnectType, C.R.Strict("CONNECTTYPE"));
  const bool tagged = C.Type() != 178 && C.Type() != 156 && !(C.Type() == 168 && C.Subtype() == 2);
  if (tagged) {
    const auto tag = C.R.Keep("TYPE");
    if (tag && *tag != C.Node.ObjSubtype) oi.Tag = static_cast<std::int32_t>(*tag);
  }
}

// Stage 9: the object's row of the communication-channel table.
void ReadChannels(TPropDocContext& C) {
  if (C.Node.LUID <= 0) return;
  TKrnObjInfo2& oi = C.Info();
  const std::int32_t rdl = IsDevWithoutSpecialProtocol(C.Type(), C.Subtype()) && oi.TrelxUse ? 16 : 0;
  C.Cache.TrelxConTable().UpdateTrelxConTableFromXML(C.Node.id, C.Node.LUID, rdl, C.R.Doc(), C.DM.thrname);
  const std::int32_t channels = C.Cache.TrelxConTable().GetCountChnTrelxConTable(C.Node.id, false, "");
  if (!HoldsList(C)) oi.LayoutA.countChnConn = static_cast<std::uint8_t>(channels);
}

// Stage 2: the section of the node's object type.
void ReadTypeSection(TPropDocContext& C) {
  switch (C.Type()) {
    case 137: ReadType137GprsProfile(C); break;
    case 138: ReadType138Balance(C); break;
    case 156: ReadType156Transmitter(C); break;
    case 157: ReadType157Device(C); break;
    case 159: ReadType159Tracker(C); break;
    case 162: ReadType162Loop(C); break;
    case 168: ReadType168SerialUnit(C); break;
    case 169: ReadType169Vehicle(C); break;
    case 171: ReadType171Sensor(C); break;
    case 177: ReadType177Camera(C); break;
    case 178: ReadType178VideoSystem(C); break;
    default: ReadOtherTypes(C); break;
  }
}

bool RunsKeyBlock(std::int32_t Type, std::int32_t Subtype) {
  if (Type == 164 || Type == 176 || Type == 178) return true;
  return Type == 159 && (Subtype == 7 || Subtype == 8 || Subtype == 9 || Subtype == 10 || Subtype == 12 ||
                         Subtype == 13 || Subtype == 14);
}

void ApplyPropDoc(TPropDocContext& C) {
  ReadFrame(C);
  ReadTypeSection(C);
  if (IsControllerSubtype(C.Type(), C.Subtype()) || IsTrackerSubtype8to14(C.Type(), C.Subtype()))
    ReadControllerConnection(C);
  if (C.Type() == kDeviceType && C.Subtype() == 411) ReadType157Subtype411(C);
  ReadDevicePhone(C, "PHONE", false, pntPhoneSIM);
  if (C.Type() == kDeviceType) {
    ReadType157IdentityAndPhones(C);
    if (C.Subtype() == 61) ReadType157ControllerSettings(C);
    ReadChannels(C);
    return;
  }
  if (C.Type() == 156) ReadType156Tactic(C);
  if (RunsKeyBlock(C.Type(), C.Subtype())) ReadKeyBlock(C);
  if (C.Type() == 176) ReadType176Proxy(C);
  if (C.Type() == 209) ReadType209LoopSettings(C);
  if (C.Type() == 136) ReadType136Table(C);
  // The device part of a list type holds its list; the trailing elements would overwrite it.
  if (!HoldsList(C)) ReadSharedTrailing(C);
  if (C.Type() == 159 && (C.Subtype() == 6 || C.Subtype() == 15)) ReadType159AccessControl(C);
  if (C.Type() == 175) ReadType175LineTest(C);
  ReadChannels(C);
}

}  // namespace

TPropDocReader::TPropDocReader(const std::string& Doc) : fDoc(Doc), fUpperDoc(XmlUpperUnicode(Doc)) {}

std::string TPropDocReader::Raw(const char* Name) {
  fLastName = Name;
  fLastValue = GetValueFromUpperXML(fDoc, fUpperDoc, fLastName);
  return fLastValue;
}

std::string TPropDocReader::Text(const char* Name) { return std::string(TrimBlanks(Raw(Name))); }

std::optional<std::int64_t> TPropDocReader::Strict(const char* Name) {
  const std::string text = Text(Name);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  if (!TryPropDocInt64(text, value)) throw EConvertError(Format("'%s' is not a valid integer value", text));
  return value;
}

std::optional<bool> TPropDocReader::StrictFlag(const char* Name) {
  const auto value = Strict(Name);
  if (!value) return std::nullopt;
  return *value > 0;
}

std::optional<double> TPropDocReader::StrictFloat(const char* Name, bool CommaAsDot) {
  std::string text = Text(Name);
  if (text.empty()) return std::nullopt;
  if (CommaAsDot) std::replace(text.begin(), text.end(), ',', '.');
  const char* first = text.data();
  if (text.front() == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw EConvertError(Format("'%s' is not a valid floating point value", text));
  return value;
}

std::int64_t TPropDocReader::Num(const char* Name, std::int64_t Default) {
  std::int64_t value = 0;
  return TryPropDocInt64(Text(Name), value) ? value : Default;
}

std::optional<std::int64_t> TPropDocReader::Keep(const char* Name) {
  std::int64_t value = 0;
  if (!TryPropDocInt64(Text(Name), value)) return std::nullopt;
  return value;
}

bool TPropDocReader::Is1(const char* Name) { return Text(Name) == "1"; }

void NotifyPropDoc(const std::string& Body, std::initializer_list<std::int32_t> AcCodes) {
  if (Body.empty()) return;
  std::string bytes;
  TryStrToCodepage(Body, bytes, false);
  for (const std::int32_t code : AcCodes)
    PropDocNoticeSend()(bytes.data(), static_cast<std::int32_t>(bytes.size()), kPropDocNoticeCode, code);
}

TPropDocNoticeSend& PropDocNoticeSend() {
  static TPropDocNoticeSend send = &SendBufferDataToClientsByAcCode2;
  return send;
}

void FreeNodeKeyBlock(TKrnObjInfo2& Info) noexcept {
  std::unique_ptr<TKrnBSSCryptoParams> owned(Info.GetCrParams());
  Info.SetCrParams(nullptr);
}

void ReadKeyBlock(TPropDocContext& C) {
  FreeNodeKeyBlock(C.Info());
  const std::string key = C.R.Text("KEY");
  const std::size_t colon = key.find(':');
  if (key.empty() || colon == std::string::npos) return;
  std::string text;
  for (std::size_t i = colon + 1; i < key.size(); ++i) {
    const char c = key[i];
    const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/';
    if (!base64) return;  // a stop character discards everything taken
    text += c;
  }
  std::int64_t type = 0;
  if (text.size() != 22 || !TryPropDocInt64(key.substr(0, colon), type) || type < 1 || type > 32) return;
  auto block = std::make_unique<TKrnBSSCryptoParams>();
  block->EncryptionMethod = static_cast<std::int32_t>(type);
  block->SetCryptoKey(text);
  C.Info().SetCrParams(block.release());
}

void ReadDevicePhone(TPropDocContext& C, const char* Element, bool SecondField, TKrnPhoneNumType Kind) {
  const std::string phone = C.R.Raw(Element);
  if (phone.empty()) return;
  TKrnObjInfo2& oi = C.Info();
  const std::string old = SecondField ? oi.GetGPSPhone2() : oi.GetGPSPhone();
  if (SecondField)
    oi.SetGPSPhone2(phone);
  else
    oi.SetGPSPhone(phone);
  if (C.Type() == 168 || ComparePhoneNumbers(phone, old)) return;
  if (!old.empty() && old != "+7") C.Cache.krnDevPhone_DelRecsByDevIdAndType(C.Node.id, Kind);
  if (phone != "+7") C.Cache.krnDevPhone_AddRec(C.Node.id, phone, Kind);
}

std::string ReadStoredPropDoc(TPropDocContext& C) {
  return C.DM.xGetStringValueTemplateFunc(
      "select data from objects_properties where id=" + std::to_string(C.Node.id), "xGetObjectExtInfo",
      "xGetObjectExtInfo");
}

void TDM_44::xGetObjectExtInfo(const std::string& ei, TKrnConfigTreeNodeRec2& krnobj,
                               const std::string& PreviosFunction, bool isFirstInitCache) {
  TkrnObjCh* cache = kc.load();
  TPropDocReader reader(ei);
  try {
    if (!cache) throw Exception("no object cache");
    TPropDocContext context{*this, *cache, krnobj, reader, isFirstInitCache};
    ApplyPropDoc(context);
  } catch (const std::exception& E) {
    const std::string last = IsSecretElement(reader.LastName()) ? "***" : reader.LastValue();
    KrnLogError(thrname + ".xGetObjectExtInfo by id=" + std::to_string(krnobj.id) + " from XML=\"" +
                    MaskPropDocSecrets(ei) + "\" where last StrValue=\"" + last + "\"",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
}

}  // namespace qardoa::krn
