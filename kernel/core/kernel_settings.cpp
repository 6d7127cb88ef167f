#include "kernel/core/kernel_settings.h"

#include <array>

#include "framework/base/param_str_list.h"
#include "framework/config/deprecated_config.h"
#include "framework/config/properties.h"
#include "framework/config/properties_file.h"
#include "framework/system/app_log.h"
#include "framework/system/qardoa_app.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kKrnSection = "KRN";
constexpr std::string_view kKernelSection = "KERNEL";
// The word that turns the extended message-handler and SQL logs on.
constexpr std::string_view kMsgHandlerWord = "zelmic";
// The old layout's default of the extended-log switch.
constexpr std::string_view kOldMsgHandlerDefault = "0";

const char* BoolText(bool Value) { return Value ? "True" : "False"; }

}  // namespace

#define KRN_SETTING_DEF(Type, Prop, Default, Key, OldKey, Label) \
  TCfg::TSettingDef{Key, OldKey, Label, &TCfg::f##Prop},

std::span<const TCfg::TSettingGroup> TCfg::SettingGroups() {
  static const TSettingDef root[] = {KRN_ROOT_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef mpo[] = {KRN_MPO_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef dolog[] = {KRN_DOLOG_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef gpsmodels[] = {KRN_GPSMODELS_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef gprs[] = {KRN_GPRS_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef ppvekra011[] = {KRN_PPVEKRA011_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef irzserver[] = {KRN_IRZSERVER_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef irzclient[] = {KRN_IRZCLIENT_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef video[] = {KRN_VIDEO_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef videodomination[] = {KRN_VIDEODOMINATION_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef brenq[] = {KRN_BRENQ_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef siem[] = {KRN_SIEM_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef olvash[] = {KRN_OLVASH_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingDef parsec[] = {KRN_PARSEC_SETTINGS(KRN_SETTING_DEF)};
  static const TSettingGroup groups[] = {
      {"", root},          {"mpo", mpo},
      {"dolog", dolog},    {"gpsmodels", gpsmodels},
      {"gprs", gprs},      {"ppvekra011", ppvekra011},
      {"irz>server", irzserver}, {"irz>client", irzclient},
      {"video", video},    {"video>domination", videodomination},
      {"brenq", brenq},    {"siem", siem},
      {"olvash", olvash},  {"parsec", parsec},
  };
  return groups;
}

#undef KRN_SETTING_DEF

TCfg::TCfg() : qardoa::TCfg(0), fMPOUnknownMsgPath(QardoApp::CacheDir() + "/" + "msg") {
  for (const TSettingGroup& group : SettingGroups()) RegisterGroup(group);
}

void TCfg::RegisterGroup(const TSettingGroup& Group) {
  const TSettingGroup* group = &Group;
  TPropertiesGroupGetter writer = [this, group](TPropertiesParams& Params, bool&) {
    for (const TSettingDef& def : group->Keys) {
      if (def.Key.empty()) continue;
      const std::string key(def.Key);
      std::visit(
          [&](auto Field) {
            const auto& value = this->*Field;
            using TValue = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<TValue, bool>) {
              Params.Put(key, BoolText(value));
            } else if constexpr (std::is_same_v<TValue, std::int32_t>) {
              Params.Put(key, std::to_string(value));
            } else {
              Params.Put(key, value);
            }
          },
          def.Field);
    }
  };
  TPropertiesGroupSetter reader = [this, group](TPropertiesParams& Params) {
    if (group->Name == "olvash") return ReadOlvash(Params);
    bool complete = true;
    for (const TSettingDef& def : group->Keys) {
      if (def.Key.empty()) continue;
      const std::string key(def.Key);
      std::visit(
          [&](auto Field) {
            auto& value = this->*Field;
            using TValue = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<TValue, bool>) {
              value = Params.ReadBoolean(key, value, complete);
            } else if constexpr (std::is_same_v<TValue, std::int32_t>) {
              value = Params.ReadInteger(key, value, complete);
            } else {
              value = Params.ReadString(key, value, complete);
            }
          },
          def.Field);
    }
    fDoLogMsgHandlerText = std::string(TrimBlanks(fDoLogMsgHandlerText));
    return complete;
  };
  fProperties->Put(std::string(Group.Name), std::move(writer), std::move(reader));
}

bool TCfg::ReadOlvash(TPropertiesParams& Params) {
  bool complete = true;
  fOLVASHEnabled = Params.ReadBoolean("Enabled", fOLVASHEnabled, complete);
  const std::string server = Params.ReadString("ServerURL", "", complete);
  fOLVASHAlarmURL = Params.ReadString("AlarmURL", server.empty() ? "" : server + "/qardo", complete);
  fOLVASHObjectURL =
      Params.ReadString("ObjectURL", server.empty() ? "" : server + "/qardo/object", complete);
  fOLVASHRegion = Params.ReadInteger("Region", fOLVASHRegion, complete);
  fOLVASHConnectTimeout = Params.ReadInteger("ConnectTimeout", fOLVASHConnectTimeout, complete);
  fOLVASHResetErrcount = Params.ReadInteger("ResetErrcount", fOLVASHResetErrcount, complete);
  return complete;
}

void TCfg::OnCommonLoaded(bool, TPropertiesFile& propsfile) {
  fServerHost = propsfile.ReadWriteString(kKrnSection, "KRN_SERVER", fServerHost);
  fServerPort = propsfile.ReadWriteInteger(kKrnSection, "KRN_PORT", fServerPort);
}

bool TCfg::SectionInCurrentLayout(TPropertiesFile& propsfile, const std::string& Section) {
  const std::string section = fProperties->SectionName(Section);
  if (!propsfile.SectionExists(section)) return false;
  const auto keyOf = [](std::string_view Group, std::string_view Key) {
    return Group.empty() ? std::string(Key) : "{" + std::string(Group) + "}." + std::string(Key);
  };
  if (propsfile.ValueExists(section, keyOf("olvash", "ServerURL"))) return true;
  for (const TSettingGroup& group : SettingGroups())
    for (const TSettingDef& def : group.Keys)
      if (!def.Key.empty() && propsfile.ValueExists(section, keyOf(group.Name, def.Key)))
        return true;
  return false;
}

bool TCfg::OnMigrate(TDeprecatedConfig& AOld) {
  if (!AOld.Check(kKernelSection)) return false;  // a new file: nothing to take over
  for (const TSettingGroup& group : SettingGroups()) {
    for (const TSettingDef& def : group.Keys) {
      if (def.OldKey.empty()) continue;
      std::visit(
          [&](auto Field) {
            auto& value = this->*Field;
            using TValue = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<TValue, std::string>) {
              const bool msgHandler = Field == &TCfg::fDoLogMsgHandlerText;
              value = AOld.Read(kKernelSection, def.OldKey,
                                msgHandler ? kOldMsgHandlerDefault : std::string_view(value));
            } else {
              value = AOld.Read(kKernelSection, def.OldKey, value);
            }
          },
          def.Field);
    }
  }
  if (fPPVekra011RequestConnectionTimeout < 0) fPPVekra011RequestConnectionTimeout = 0;
  if (fPPVekra011RequestStateTimeout < 0) fPPVekra011RequestStateTimeout = 0;
  return false;
}

bool TCfg::DoLogMsgHandler() const noexcept {
  return TrimBlanks(fDoLogMsgHandlerText) == kMsgHandlerWord;
}

void TCfg::ListDef(TParamStrList& Params, const TSettingDef& Def) const {
  if (Def.Label.empty()) return;
  std::visit(
      [&](auto Field) {
        const auto& value = this->*Field;
        using TValue = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<TValue, std::string>) {
          const bool secret = Field == &TCfg::fIRZClientPassword ||
                              Field == &TCfg::fSIEMPassword || Field == &TCfg::fParsecPassword ||
                              Field == &TCfg::fBRENQToken;
          Params.AddParam(Def.Label, secret ? (value.empty() ? "" : PasswordMask)
                                            : std::string_view(value));
        } else {
          Params.AddParam(Def.Label, value);
        }
      },
      Def.Field);
}

void TCfg::ToStrings(TParamStrList& Params) {
  const auto groups = SettingGroups();
  Params.AddGroup("Сервер");
  Params.AddParam("Порт", fServerPort);
  Params.AddParam("Хост", fServerHost);
  for (const TSettingDef& def : groups[0].Keys) ListDef(Params, def);
  Params.AddGroup("МПО");
  for (const TSettingDef& def : groups[1].Keys) ListDef(Params, def);
  ListLogging(Params);
  ListChannels(Params);
}

void TCfg::ListLogging(TParamStrList& Params) const {
  using TField = decltype(TSettingDef::Field);
  static const std::array<TField, 44> order = {
      &TCfg::fDoLogWardex,         &TCfg::fDoLogDOMINATIONv2,
      &TCfg::fDoLogSMP,            &TCfg::fDoLogEGTS,
      &TCfg::fDoLogMORVIK,         &TCfg::fDoLogBRENQ,
      &TCfg::fDoLogSIEM,           &TCfg::fDoLogOLVASH,
      &TCfg::fDoLogMixor,          &TCfg::fDoLogDev,
      &TCfg::fDoLogPACS,           &TCfg::fDoLogReports,
      &TCfg::fDoLogScripts,        &TCfg::fDoLogTimerTasks,
      &TCfg::fDoLogRAVIX,          &TCfg::fDoLogCorra,
      &TCfg::fDoLogAlarm,          &TCfg::fDoLogSarnix,
      &TCfg::fDoLogGSM,            &TCfg::fDoLogGPS,
      &TCfg::fDoLogQZEPH,          &TCfg::fDoLogDBSnapshots,
      &TCfg::fDoLogContactId,      &TCfg::fDoLogThreadInfo,
      &TCfg::fDoLogGSMNotifyLevel, &TCfg::fDoLogUsersRightLevel,
      &TCfg::fDoLogTimeReplyClients, &TCfg::fDoLogDBChangeToEvents,
      &TCfg::fDoLogMsgHandlerText, &TCfg::fDoLogUnknownC2000KDLMessages,
      &TCfg::fDoLogCustCheckerLevel, &TCfg::fDoLogCustCheckerBinds,
      &TCfg::fDoLogCustCheckerAlarms, &TCfg::fDoLogXoAndKeys,
      &TCfg::fDoLogAOTStepping,    &TCfg::fDoLogComDevEvents,
      &TCfg::fDoLogIRZ,            &TCfg::fDoLogClientAllowing,
      &TCfg::fDoLogMPOOriginMessages, &TCfg::fDoLogMPOApplyPatterns,
      &TCfg::fDoLogMPOPutInCache,  &TCfg::fDoLogMPOStatesHandlerWork,
      &TCfg::fDoLogMPOUnknownMsgs, &TCfg::fDoLogParsec,
  };
  const auto dolog = SettingGroups()[2].Keys;
  Params.AddGroup("Протоколирование");
  for (const TField& field : order) {
    for (const TSettingDef& def : dolog) {
      if (def.Field != field) continue;
      if (field == TField(&TCfg::fDoLogMsgHandlerText)) {
        Params.AddParam(def.Label, DoLogMsgHandler());
      } else if (field == TField(&TCfg::fDoLogCustCheckerLevel)) {
        Params.AddParam(def.Label, DoLogCustChecker());
      } else {
        ListDef(Params, def);
      }
    }
  }
}

void TCfg::ListChannels(TParamStrList& Params) const {
  struct TListedGroup {
    std::string_view Name;
    std::string_view Label;
  };
  static constexpr TListedGroup listed[] = {
      {"gprs", "GPRS"},   {"ppvekra011", "ППВекра-011"}, {"irz>server", "Сервер Кардо-SDK"},
      {"irz>client", "Клиент Кардо-SDK"}, {"brenq", "БРЕНК"}, {"siem", "SIEM"},
      {"parsec", "Parsec"}, {"olvash", "OLVASH"},
  };
  for (const TListedGroup& entry : listed) {
    for (const TSettingGroup& group : SettingGroups()) {
      if (group.Name != entry.Name) continue;
      Params.AddGroup(entry.Label);
      for (const TSettingDef& def : group.Keys) ListDef(Params, def);
    }
  }
}

}  // namespace qardoa::krn
