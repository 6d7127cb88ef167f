#include "kernel/requests/app_registration.h"

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "kernel/custcache/time_zones_cache.h"
#include "kernel/dbops/operator_profiles.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_services.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/small_helpers.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/xml_values.h"
#include "kernel/links/wardex_sessions.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/client_sends.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/transport/db_writer_link.h"
#include "kernel/transport/link_queries.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/code_predicates.h"
#include "kernel/webclient/web_api_router.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kAppObjectType = 144;
constexpr std::int32_t kAppObjectSubtype = 1;
constexpr std::int16_t kOtherKernelApp = 11;
constexpr std::int16_t kDbWriterKernelApp = 100;
constexpr std::int16_t kRegisterAppReply = 6;
constexpr std::int16_t kNoOperationAnswer = 2;
constexpr std::int16_t kConnectDisable = 4357;
constexpr std::int16_t kReplicatorTest = 8213;
constexpr std::int16_t kUserSettingsPacket = 49;
constexpr std::int16_t kReplicatorApp = 7;
constexpr std::int16_t kScriptServerApp = 15;
constexpr std::int32_t kDefragmentingModeBit = 1;
// The first code-1 answer's frame carries 100 bytes beyond its header and data.
constexpr std::int32_t kConnectDisableFrameExtra = 106;

bool RegDutyWorkstation(std::int16_t Code) { return Code == 4 || Code == 24 || Code == 25; }

std::string RegAppName(std::int16_t Code) { return KrnAppCodeToStr(Code, false, false); }

// What one registration decided.
struct TRegistration {
  explicit TRegistration(TRequestContext& C) : Ctx(C) {}
  TRequestContext& Ctx;
  std::int16_t Code = 0;
  TRegistrationText Text;
  bool Registered = false;
  bool VersionMismatch = false;
  bool ServiceLink = false;
  std::int32_t Bias = 0;

  TCorraNetServerMsgHandler& H() { return Ctx.Handler; }
  TLinkInfo& Li() { return Ctx.li; }
  void Answer(std::uint8_t Byte) {
    H().LRHR.len = 1;
    H().LRHR.buffer[0] = Byte;
    Ctx.AnswerPending = true;
  }
  void KernelCode() {
    const std::int16_t own = 11;
    H().LRHR.len = 2;
    std::memcpy(H().LRHR.buffer, &own, 2);
    Ctx.AnswerPending = true;
  }
  void Announce(const std::string& Name) { SendEVENTKERNEL("Зарегистрирован \"" + Name + "\""); }
  void Xml(const std::string& Text) { SendXmlDataToClientByLink(Text, Li().link, false); }
};

std::string Element(const std::string& Name, const std::string& Value) {
  return "<" + Name + ">" + Value + "</" + Name + ">";
}

std::string MobileParamsXml() {
  return "<PARAMS>" + Element("parYxol_SMSCmdWaitTimeout", std::to_string(parYxol_SMSCmdWaitTimeout.load())) +
         Element("parYxol_GPRSCmdWaitTimeout", std::to_string(parYxol_GPRSCmdWaitTimeout.load())) +
         Element("parProstoy", std::to_string(parProstoy.load())) + "</PARAMS>";
}

void RegisterWorkstation(TRegistration& R) {
  TLinkInfo& li = R.Li();
  const TCorraConState state = li.LoadConnState();
  if (((R.Text.Flags & kRegAgainWhenEstablished) != 0 && state == lcsConEstablished) || state == lcsInitial) {
    li.StoreConnState(lcsInitial);
    const std::string name = RegAppName(R.Code);
    if ((R.Text.Flags & kRegCheckVersion) != 0 &&
        XmlUpperAscii(li.GetVersion()) != XmlUpperAscii(GetKrnVersionText())) {
      R.Answer(0);
      R.VersionMismatch = true;
      KrnLogInfo("Различные версии " + name + " (" + li.GetVersion() + ") и ядра (" + GetKrnVersionText() +
                 "). Отказано в авторизации");
      return;
    }
    if (CheckConnectBan(R.H(), li)) return;
    R.Answer(1);
    R.Xml(WorkstationParamsXml());
    R.Announce(name);
    R.Registered = true;
    li.StoreConnState(lcsAppRegistered);
    return;
  }
  if (state == lcsAppRegistered) {
    R.Answer(1);
    R.Registered = true;
  }
}

void RegisterScriptServer(TRegistration& R) {
  std::string description;
  if (IsAppInListAlready2(kScriptServerApp, description, R.Li().link)) {
    const std::string bytes = EncodeText(description, KernelCodePage());
    const std::size_t n = std::min(bytes.size(), kCorraMsgBufferSize);
    R.H().LRHR.kod = kNoOperationAnswer;
    R.Li().appType = 0;
    R.H().LRHR.len = static_cast<std::int32_t>(n);
    std::memcpy(R.H().LRHR.buffer, bytes.data(), n);
    R.Ctx.AnswerPending = true;
    R.Announce(RegAppName(kScriptServerApp));
    return;
  }
  R.Li().appType = kScriptServerApp;
  R.KernelCode();
  R.Announce(RegAppName(kScriptServerApp));
  R.Registered = true;
}

void RegisterByCode(TRegistration& R) {
  TLinkInfo& li = R.Li();
  TCorraNetServerMsgHandler& h = R.H();
  const std::string name = RegAppName(R.Code);
  switch (R.Code) {
    case 0:
      li.StoreConnState(lcsInitial);
      return;
    case 1: {
      R.Answer(1);
      TCorraNetMessage& answer = h.LRHR;
      answer.kod = kConnectDisable;
      answer.len = 9;
      // The bytes beyond the data are zeros, never an earlier answer's.
      std::memset(answer.buffer, 0, answer.len + kConnectDisableFrameExtra - 6);
      answer.buffer[0] = 1;
      h.SendReply(answer, answer.len + kConnectDisableFrameExtra);
      SendEVENTKERNEL("Зарегистрирован старый \"" + name + "\"");
      li.StoreConnState(lcsAppRegistered);
      return;
    }
    case 4: case 24: case 25: case 29: case 30:
      RegisterWorkstation(R);
      return;
    case 6: {
      R.Answer(1);
      std::string key = "<PinTCP>";
      for (int i = 0; i < 4; ++i)
        key += Element("k" + std::to_string(i + 1), std::to_string(KrnPinTransportKey[i].load()));
      R.Xml(key + "</PinTCP>");
      SendXmlDataToClientsByAcCode2(MobileParamsXml(), 6, 0);
      R.Announce(name);
      R.Registered = true;
      return;
    }
    case kReplicatorApp:
      R.KernelCode();
      R.ServiceLink = true;
      h.processor = ReplicatorProcessor();
      R.Announce(name);
      li.StoreConnState(lcsConEstablished);
      R.Registered = true;
      return;
    case 8: case 10: case 22: case 23: case 28:
      R.Answer(1);
      R.Announce(name);
      R.Registered = true;
      return;
    case 9:
      return;
    case 11: {
      R.Answer(1);
      li.Protocol = R.Text.Flags == 0 ? 1 : R.Text.Flags;
      R.Announce(name);
      i_TransferServer(li.link,
                       "РЕГИСТРАЦИЯ ПОДКЛЮЧЕНИЯ --- " + IPaddress2Str(static_cast<std::uint32_t>(li.ip)) + ":" +
                           std::to_string(li.port) + " p" + std::to_string(li.Protocol),
                       0);
      R.Registered = true;
      return;
    }
    case 12:
      if (CheckConnectBan(h, li)) {
        R.Answer(1);
        return;
      }
      R.Answer(1);
      SendXmlDataToClientsByAcCode2(MobileParamsXml(), 12, 0);
      R.Announce(name);
      R.Registered = true;
      return;
    case 14:
      R.Answer(1);
      if (CheckConnectBan(h, li)) return;
      R.Announce(name);
      R.Registered = true;
      return;
    case kScriptServerApp:
      RegisterScriptServer(R);
      return;
    case 17: case 99: {
      const bool open = R.Code == 99;
      R.Answer(1);
      li.StoreEvEnabled(true);
      if (li.LoadDebugInfoEnabled() != open)
        KrnLogInfo(std::string(open ? " Терминал открыт на компьютере " : " Терминал закрыт на компьютере ") +
                   li.GetHostName());
      li.StoreDebugInfoEnabled(open);
      h.EvEnable = true;
      R.Announce(name);
      R.Registered = true;
      return;
    }
    case 18:
      R.Answer(1);
      li.appType = 18;
      R.Announce(name);
      R.Registered = true;
      return;
    case 19: {
      R.KernelCode();
      const std::string version = li.GetVersion();
      const std::size_t hash = version.find('#');
      li.Protocol = 0;
      if (hash != std::string::npos) {
        std::int32_t protocol = 0;
        const auto [end, ec] = std::from_chars(version.data(), version.data() + hash, protocol);
        li.Protocol = ec == std::errc() && end == version.data() + hash ? protocol : 0;
        li.SetVersion(version.substr(hash + 1));
      }
      R.Announce(name);
      h.processor = RekonProcessor();
      li.StoreConnState(lcsConEstablished);
      R.Registered = true;
      return;
    }
    case 20:
      R.KernelCode();
      R.Announce(name);
      h.processor = DbmgrProcessor();
      li.StoreConnState(lcsConEstablished);
      R.Registered = true;
      return;
    case 26: {
      h.LRHR.len = WebApiBuildRegistrationAnswer(li, GetKrnVersionText(), R.Bias, h.LRHR.buffer,
                                                 static_cast<std::int32_t>(kCorraMsgBufferSize), R.ServiceLink);
      R.Ctx.AnswerPending = h.LRHR.len > 0;
      SendEVENTKERNEL("Зарегистрирован \"" + name + "\" " + li.GetVersion());
      h.processor = WebApiProcessor();
      i_Wardex_LinkUp(li.GetoperatorName(), li.GetVersion(), li.GetHostName(),
                      IPaddress2Str(static_cast<std::uint32_t>(li.ip)), h.Module());
      R.Registered = true;
      return;
    }
    case kDbWriterKernelApp:
      R.Registered = RememberDbWriterKernelLink(li.link);
      return;
    default:
      h.LRHR.len = 1;
      return;
  }
}

// The link is refused while replicator defragments the database: told to come back, and
// closed.
void RefuseWhileDefragmenting(TRegistration& R) {
  TLinkInfo& li = R.Li();
  KrnLogInfo(Format("Запрещаем подключение клиента \"%s\", т.к. выполняется дефрагментация базы данных(link=%d) "
                    "info: %s:%d{%s}",
                    RegAppName(R.Code), static_cast<std::int64_t>(li.link),
                    IPaddress2Str(static_cast<std::uint32_t>(li.ip)), li.port, li.GetHostName()));
  const std::string text = EncodeText("<Connect15second/>", KernelCodePage());
  SendBufferDataToClientByLink2(text.data(), static_cast<std::int32_t>(text.size()), kReplicatorTest, li.link);
  if (!QueueLinkToClose(li.link)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    corra_lib::ServerKillConnection(li.link);
    li.StoreConnState(lcsConLost);
  }
  R.H().Terminate();
}

void ClosingMessages(TRegistration& R) {
  TLinkInfo& li = R.Li();
  TCorraNetServerMsgHandler& h = R.H();
  const std::string label = std::to_string(KrnCompId.load());
  if ((R.Registered || R.VersionMismatch) && !R.ServiceLink)
    R.Xml("<DBVERSION><VERSION>" + std::to_string(KrnDBVersion.load()) + "</VERSION><ParCompId>" + label +
          "</ParCompId><KERNELVERSION>" + GetKrnVersionText() + "</KERNELVERSION><ENABLEDUPDATEHalvek>" +
          std::to_string(parUpdateNotCompareVersionKernelAndHalvek.load()) +
          "</ENABLEDUPDATEHalvek><ENABLEDUPDATEMPO>" + std::to_string(parUpdateNotCompareVersionKernelAndMPO.load()) +
          "</ENABLEDUPDATEMPO><PARAUTHUSEUSBREADER>" + std::to_string(parAuthUseUSBReader.load()) +
          "</PARAUTHUSEUSBREADER><BIAS>" + std::to_string(R.Bias) + "</BIAS></DBVERSION>");
  if (R.Registered && !R.VersionMismatch) {
    if (!R.ServiceLink) {
      std::string list;
      GetConnectionInfoXML2(list);
      SendXmlDataToClients2(list, true);
      R.Xml("<ParCompId>" + label + "</ParCompId>");
    }
    const std::uint16_t restore = kRegAgainWhenEstablished | kRegRestoreSession;
    if (RegDutyWorkstation(R.Code) && li.LoadConnState() == lcsAppRegistered && (R.Text.Flags & restore) == restore) {
      KrnLogInfo(Format("Выполняется запрос данных после рестарта для пользователя \"%s\" из приложения \"%s\" в (%s)",
                        h.US_Op_Login, RegAppName(R.Code), h.NameThr()));
      std::string profile, settings;
      TDM_44* dm = h.Module();
      if (li.LoadOp_Id() > 0 && dm != nullptr &&
          xGetOperatorProfile(*dm, R.Code, li.LoadOp_Id(), profile, settings, "crrRegisterAppQuery", false)) {
        if (R.Ctx.AnswerPending) {
          h.SendReply(h.LRHR, h.LRHR.len + 6);
          R.Ctx.AnswerPending = false;
        }
        if (!settings.empty())
          SendTextAsMSData(kUserSettingsPacket, li.link, settings, "<USER_SETTINGS/>", &h.tms);
        li.StoreConnState(lcsUserRegistered);
      } else {
        KrnLogInfo(Format("Ошибка рестарта из приложения \"%s\" в (%s) - потеряны данные пользователя!!!",
                          RegAppName(R.Code), h.NameThr()));
      }
    }
  }
  if (!R.Registered && !R.VersionMismatch)
    KrnLogInfo(Format("Ошибка регистрации приложения \"%s\" в (%s)", RegAppName(R.Code), h.NameThr()));
}

}  // namespace

TRegistrationText ParseRegistrationText(const std::string& Text) {
  TRegistrationText result;
  std::string text = Text;
  const std::size_t guidAt = text.find("&&&&");
  if (guidAt != std::string::npos) {
    result.GuidGiven = true;
    const std::optional<TGuidBytes> guid = StringToGuid(text.substr(guidAt + 4));
    result.GuidValid = guid.has_value();
    if (guid) result.Guid = *guid;
    text.resize(guidAt);
  }
  const std::size_t flagsAt = text.find("@@@@");
  if (flagsAt == std::string::npos) {
    result.Version = text;
    return result;
  }
  result.Version = text.substr(0, flagsAt);
  const std::string_view flags = TrimBlanks(std::string_view(text).substr(flagsAt + 4));
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(flags.data(), flags.data() + flags.size(), value);
  if (!flags.empty() && ec == std::errc() && end == flags.data() + flags.size())
    result.Flags = static_cast<std::uint16_t>(value & 0xFFFF);
  return result;
}

void SetLinkAppId(TLinkInfo& li, std::int16_t AppCode) {
  if (AppCode == 0) return;
  TkrnObjCh* cache = kc.load();
  li.AppId = cache == nullptr
                 ? 0
                 : cache->Get_FirstObjIdByTypeSubtypeLA(kAppObjectType, kAppObjectSubtype, AppCode, "SetLinkAppId");
}

bool DbWriterKernelMayQueue(const TLinkInfo& li) {
  if (li.appType != kOtherKernelApp && li.appType != kDbWriterKernelApp) return false;
  if (li.LoadConnState() != lcsUserRegistered) return false;
  return li.appType == kOtherKernelApp || DbWriterKernelForwardingLink() == li.link;
}

std::string WorkstationParamsXml() {
  const auto num = [](std::int64_t V) { return std::to_string(V); };
  std::string xml = "<PARAMS>";
  xml += Element("parDefElectrJob", num(parDefaultElectricanJob.load()));
  xml += Element("parDefElectrDep", num(parDefaultElectricanDep.load()));
  xml += Element("parBlankForFndPersByNone", num(parBlankForFndPersByNone.load()));
  xml += Element("parBlankForFndPersByAz", num(parBlankForFndPersByAz.load()));
  xml += Element("parBlankForFndPersByDep", num(parBlankForFndPersByDep.load()));
  xml += Element("parBlankForFndPersByJob", num(parBlankForFndPersByJob.load()));
  xml += Element("parAutoCheckVekrakeysAfterRestart", num(parAutoCheckVekrakeysAfterRestart.load()));
  xml += Element("parBlankForFndPersByAzAndDep", num(parBlankForFndPersByAzAndDep.load()));
  xml += Element("parBlankForFndPersByAzAndJob", num(parBlankForFndPersByAzAndJob.load()));
  xml += Element("parBlankForFndPersByDepAndAz", num(parBlankForFndPersByDepAndAz.load()));
  xml += Element("parBlankForFndPersByJobAndAz", num(parBlankForFndPersByJobAndAz.load()));
  xml += Element("parHWFailWarningBannerDelay", num(parHWFailWarningBannerDelay.load()));
  xml += Element("parTSCheckTime", num(parTSCheckTime.load()));
  xml += Element("parEnableHWFailWarningBanner", num(parEnableHWFailWarningBanner.load()));
  xml += Element("parPutPatrolMarksIntoGlass", num(parPutPatrolMarksIntoGlass.load()));
  xml += Element("parSinglePassDay", num(parSinglePassDay.load()));
  if (parSinglePassDay.load()) xml += Element("OneDayPassChangeTime", FloatToKrnStr(OneDayPassChangeTime.load()));
  xml += Element("parPutArmRequestsIntoGlass", num(parPutArmRequestsIntoGlass.load()));
  xml += Element("parFixArmOrDisArmWithoutCmd", num(parFixArmOrDisArmWithoutCmd.load()));
  xml += Element("parAlarmSoundOffOnAnyKey", num(parAlarmSoundOffOnAnyKey.load()));
  xml += Element("parForbidArmingOutsideSecureTimeZone", num(parForbidArmingOutsideSecureTimeZone.load()));
  xml += Element("parDirectoryForPlans", XMLEscapeAngles(parDirectoryForPlans.Get()));
  xml += Element("parShowOperatorWarningIfDogIsPaused", num(parShowOperatorWarningIfDogIsPaused.load()));
  return xml + "</PARAMS>";
}

void ServeRegisterApp(TRequestContext& Ctx) {
  TCorraNetServerMsgHandler& h = Ctx.Handler;
  h.processor = nullptr;
  h.EvEnable = false;
  TRegistration r(Ctx);
  if (!BodyHolds(Ctx, 2)) return;
  TLinkInfo& li = Ctx.li;
  std::uint16_t code = 0;
  std::memcpy(&code, Ctx.Body, 2);
  r.Code = static_cast<std::int16_t>(code);
  li.Guid = {};
  r.Text = ParseRegistrationText(DecodeBytes(Ctx.Body + 2, static_cast<std::size_t>(Ctx.Len - 2), KernelCodePage()));
  if (!r.Text.GuidValid) throw std::invalid_argument("Неверный GUID в регистрации приложения");
  li.Guid = r.Text.Guid;
  li.SetVersion(r.Text.Version);
  SetLinkAppId(li, r.Code);
  ApplyAppTypeChange(h, r.Code, li);
  li.appType = r.Code;
  h.LRHR.kod = kRegisterAppReply;
  if (KrnDBDefragmenting.load() && (li.LoadMode() & kDefragmentingModeBit) != 0 && r.Code != kReplicatorApp) {
    RefuseWhileDefragmenting(r);
    return;
  }
  if (li.LoadConnState() != lcsInitial)
    KrnLogInfo(Format("Повторный запрос регистрации(тек.сост. - %s) приложения \"%s\" в (%s)",
                      CorraConStateToStr(li.LoadConnState()), RegAppName(r.Code), h.NameThr()));
  else
    KrnLogInfo(Format("Регистрация приложения \"%s\" в (%s)", RegAppName(r.Code), h.NameThr()));
  // The current UTC bias of time zone 0; 0 without the time-zone cache.
  r.Bias = 0;
  if (TkrnTimeZonesCache* zones = krnTimeZonesCache.load()) {
    std::int32_t bias = 0;
    if (zones->GetCurBias_ById(0, bias)) r.Bias = bias;
  }
  RegisterByCode(r);
  ClosingMessages(r);
}

void ServeGetClients(TRequestContext& Ctx) {
  std::string list;
  GetConnectionInfoXML2(list);
  SendXmlDataToClientByLink(list, Ctx.Handler.LRHR.link, false);
}

std::span<const TRequestCaseRow> AppRegistrationCases() {
  static constexpr TRequestCaseRow kRows[] = {{5, &ServeRegisterApp}, {11, &ServeRegisterApp}, {38, &ServeGetClients}};
  return kRows;
}

}  // namespace qardoa::krn
