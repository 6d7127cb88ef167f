// TCfg: the kernel's own settings in the main configuration file. Section "KRN" holds the
// kernel's address; the kernel's section "KERNEL" holds fourteen key groups (the root
// group, "mpo", "dolog" and the channel and integration groups), each with a writer and a
// reader on the framework's configuration model. A file of the old, ungrouped layout is
// migrated once (OnMigrate) and written back in the current one. The kernel copies the
// values into its global parameters at start.
//
// Secrets (passwords, the BRENQ token) stay plain text in the file, which the framework
// keeps at mode 0640; listings and the configuration log show them masked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "framework/config/cfg.h"
#include "kernel/core/channel_settings.h"
#include "kernel/core/logging_settings.h"

// The root group: X(type, property, default, key, old key, display label).
#define KRN_ROOT_SETTINGS(X)                                                                     \
  X(Int, PultId, 0, "PultId", "Pult Id", "Номер пульта")                                         \
  X(Bool, ReinitServices, false, "ReinitServices", "Reinit Services", "")                        \
  X(Bool, ShowPinInEvent, false, "ShowPinInEvent", "Show PinCode In Event", "")                  \
  X(Bool, ReadAlarmLocal, true, "ReadAlarmLocal", "Read Alarm Local", "")                        \
  X(Int, UpdateHWLoopTimeout, 10, "UpdateHWLoopTimeout", "Loop UpdeteHW Seconds", "")            \
  X(Int, ChangeListInflateLimit, 67108864, "ChangeListInflateLimit", "", "")                     \
  X(Int, LongDataBufferLimit, 67108864, "LongDataBufferLimit", "", "")                           \
  X(Int, CamResolution, 50, "CamResolution", "ResolutionCam", "")                                \
  X(Bool, UseOnlyOwnHw, false, "UseOnlyOwnHw", "InitOnlyOwnHw",                                  \
    "Инициализировать только свое оборудование")                                                 \
  X(Bool, UseCorraSendQueue, false, "UseCorraSendQueue", "Send Corra Messages By Thread", "")    \
  X(Bool, UseStateUpdQueue, true, "UseStateUpdQueue", "Update Device State By Thread", "")       \
  X(Bool, UseAlarmUpdQueue, false, "UseAlarmUpdQueue", "Write Delete Alarm By Thread", "")       \
  X(Bool, EnableTimeSync, true, "EnableTimeSync", "Synchronize Time", "")                        \
  X(Bool, EnableTimerReports, true, "EnableTimerReports", "Start Timer Reports",                 \
    "Включить выполнение таймерных отчётов")                                                     \
  X(Bool, EnableOperReports, true, "EnableOperReports", "Start Operative Reports",               \
    "Включить выполнение оперативных отчётов")                                                   \
  X(Bool, InitDriverNet, true, "InitDriverNet", "Init Net Drivers",                              \
    "Инициализировать работу сетевых подключений")                                               \
  X(Bool, InitDriverGPS, true, "InitDriverGPS", "Init GPS Drivers",                              \
    "Инициализировать драйверы GPS")                                                             \
  X(Bool, InitSarnix, true, "InitSarnix", "Init Sarnix",                                         \
    "Инициализировать обработчик SARNIX сообщений")                                              \
  X(Bool, InitRAVIX, true, "InitRAVIX", "Init Ravix", "Инициализировать обработчик DEV сообщений") \
  X(Bool, InitMixor, true, "InitMixor", "Init Mixor",                                            \
    "Инициализировать обработчик Mixor сообщений")                                               \
  X(Bool, InitGPS, true, "InitGPS", "Init GPS", "Инициализировать обработчик GPRS сообщений")    \
  X(Bool, InitGSM, true, "InitGSM", "Init GSM", "Инициализировать обработчик GSM сообщений")     \
  X(Bool, InitReroDived, false, "InitReroDived", "Init VelkorCM",                                \
    "Инициализировать обработчик A-Str сообщений")                                               \
  X(Int, CacheObjectsStartVol, 5000, "CacheObjectsStartVol", "Objects Cache Count",              \
    "Размер кэша объектов")                                                                      \
  X(Int, CachePersonsStartVol, 50000, "CachePersonsStartVol", "Persons Cache Count",             \
    "Размер кэша ХО")                                                                            \
  X(Int, CacheKeysStartVol, 35000, "CacheKeysStartVol", "Keys Cache Count",                      \
    "Размер кэша ключей")                                                                        \
  X(Int, CacheZoneXoKeysStartVol, 80000, "CacheZoneXoKeysStartVol", "ZoneXoKeys Cache Count",    \
    "Размер кэша санкций")                                                                       \
  X(Int, CacheCustsStartVol, 60000, "CacheCustsStartVol", "Custs Cache Count",                   \
    "Размер кэша карточек")                                                                      \
  X(Int, CacheACustsXoStartVol, 80000, "CacheACustsXoStartVol", "ACustsXo Cache Count",          \
    "Размер кэша карточек (доп. инфо)")                                                          \
  X(Int, CacheCustsInfoFillerDelay, -1, "CacheCustsInfoFillerDelay", "", "")                     \
  X(Int, CacheTzStartVol, 500, "CacheTzStartVol", "Tz Cache Count", "")                          \
  X(Int, CachePhonesStartVol, 120000, "CachePhonesStartVol", "Phones Cache Count",               \
    "Размер кэша телефонов")                                                                     \
  X(Int, CacheCarOpersStartVol, 1024, "CacheCarOpersStartVol", "Operators Cars Cache Count", "") \
  X(Int, CacheNotifyGSMStartVol, 1024, "CacheNotifyGSMStartVol", "GSM Notify Cache Count", "")  \
  X(Text, SmsMapService, "", "SmsMapService", "", "")

// The group "mpo", mobile-object handling; UnknownMsgPath defaults to the program's cache
// folder + "/msg", set when the settings are made.
#define KRN_MPO_SETTINGS(X)                                                                  \
  X(Bool, MPOUseCarOperFilter, true, "UseCarOperFilter", "DoFilterCarTraf",                 \
    "Фильтровать трафик с объектов по правам операторов")                                   \
  X(Bool, MPOUseUTCCorrection, true, "UseUTCCorrection", "DoUTC_Correction",                \
    "Преобразовать время от Иксол в локальное время системы")                               \
  X(Bool, MPOEnableTransfengine, true, "EnableTransfengine", "DoWorkWithRetransKernels",    \
    "Включить перенаправление информации по Иксол на другое Dadi Кардо-А")                  \
  X(Int, MPOBadTimeBound, 24, "BadTimeBound", "iMPO_BadTimeDetection",                      \
    "Максимальная коррекция времени от Иксол-03")                                           \
  X(Text, MPOUnknownMsgPath, "", "UnknownMsgPath", "UnknownGSMMsgFile",                     \
    "Папка для сохранения нераспознанных GSM-сообщений")                                     \
  X(Text, DefaultTrackerPIN, "7095", "DefaultTrackerPIN", "", "")

namespace qardoa::krn {

using KrnSettingType_Bool = bool;
using KrnSettingType_Int = std::int32_t;
using KrnSettingType_Text = std::string;

class TCfg : public qardoa::TCfg {
 public:
  // Where a setting lives and how it is shown.
  struct TSettingDef {
    std::string_view Key;     // in its group; empty: no key in the current layout
    std::string_view OldKey;  // in the old layout; empty: none
    std::string_view Label;   // in the listing; empty: not listed
    std::variant<bool TCfg::*, std::int32_t TCfg::*, std::string TCfg::*> Field;
  };
  struct TSettingGroup {
    std::string_view Name;
    std::span<const TSettingDef> Keys;
  };

  // Every setting at its default, the fourteen groups registered.
  TCfg();

  // The listing: "Сервер", "МПО", "Протоколирование", then the channel groups.
  void ToStrings(TParamStrList& Params) override;
  // Reads the kernel's address from section "KRN", writing what is missing.
  void OnCommonLoaded(bool ADatabaseIsLocal, TPropertiesFile& propsfile) override;
  // The old layout shares the section "KERNEL": the section is in the current layout once
  // it holds one of the current keys.
  bool SectionInCurrentLayout(TPropertiesFile& propsfile, const std::string& Section) override;
  // Takes over the old layout's keys of section "KERNEL"; the kernel goes on with them.
  bool OnMigrate(TDeprecatedConfig& AOld) override;

  // The groups in registration order.
  static std::span<const TSettingGroup> SettingGroups();

  const std::string& ServerHost() const noexcept { return fServerHost; }
  std::int32_t ServerPort() const noexcept { return fServerPort; }

#define KRN_SETTING_GETTER(Type, Prop, Default, Key, OldKey, Label) \
  const KrnSettingType_##Type& Prop() const noexcept { return f##Prop; }
  KRN_ROOT_SETTINGS(KRN_SETTING_GETTER)
  KRN_MPO_SETTINGS(KRN_SETTING_GETTER)
  KRN_DOLOG_SETTINGS(KRN_SETTING_GETTER)
  KRN_GPSMODELS_SETTINGS(KRN_SETTING_GETTER)
  KRN_GPRS_SETTINGS(KRN_SETTING_GETTER)
  KRN_PPVEKRA011_SETTINGS(KRN_SETTING_GETTER)
  KRN_IRZSERVER_SETTINGS(KRN_SETTING_GETTER)
  KRN_IRZCLIENT_SETTINGS(KRN_SETTING_GETTER)
  KRN_VIDEO_SETTINGS(KRN_SETTING_GETTER)
  KRN_VIDEODOMINATION_SETTINGS(KRN_SETTING_GETTER)
  KRN_BRENQ_SETTINGS(KRN_SETTING_GETTER)
  KRN_SIEM_SETTINGS(KRN_SETTING_GETTER)
  KRN_OLVASH_SETTINGS(KRN_SETTING_GETTER)
  KRN_PARSEC_SETTINGS(KRN_SETTING_GETTER)
#undef KRN_SETTING_GETTER

  // Bit 0 of {dolog}.QZEPH: the channel library's network-information log.
  bool DoLogQZEPH_NetInfo() const noexcept { return (fDoLogQZEPH & 1) != 0; }
  // Bit 1 of {dolog}.QZEPH clear: the GPRS messages around "011" messages are skipped.
  bool DoLogQZEPH_Skip011GPRSAroundMsgs() const noexcept { return (fDoLogQZEPH & 2) == 0; }
  // {dolog}.MsgHandler is exactly the special word: the extended handler and SQL logs.
  bool DoLogMsgHandler() const noexcept;
  bool DoLogSQLInfo() const noexcept { return DoLogMsgHandler(); }
  bool DoLogCustChecker() const noexcept { return fDoLogCustCheckerLevel > 0; }
  bool IsCustCheckerDebugMode() const noexcept { return fDoLogCustCheckerLevel == 48275913; }

 private:
  void RegisterGroup(const TSettingGroup& Group);
  bool ReadOlvash(TPropertiesParams& Params);
  void ListLogging(TParamStrList& Params) const;
  void ListChannels(TParamStrList& Params) const;
  void ListDef(TParamStrList& Params, const TSettingDef& Def) const;

  std::string fServerHost = "localhost";
  std::int32_t fServerPort = 6000;

#define KRN_SETTING_FIELD(Type, Prop, Default, Key, OldKey, Label) \
  KrnSettingType_##Type f##Prop = Default;
  KRN_ROOT_SETTINGS(KRN_SETTING_FIELD)
  KRN_MPO_SETTINGS(KRN_SETTING_FIELD)
  KRN_DOLOG_SETTINGS(KRN_SETTING_FIELD)
  KRN_GPSMODELS_SETTINGS(KRN_SETTING_FIELD)
  KRN_GPRS_SETTINGS(KRN_SETTING_FIELD)
  KRN_PPVEKRA011_SETTINGS(KRN_SETTING_FIELD)
  KRN_IRZSERVER_SETTINGS(KRN_SETTING_FIELD)
  KRN_IRZCLIENT_SETTINGS(KRN_SETTING_FIELD)
  KRN_VIDEO_SETTINGS(KRN_SETTING_FIELD)
  KRN_VIDEODOMINATION_SETTINGS(KRN_SETTING_FIELD)
  KRN_BRENQ_SETTINGS(KRN_SETTING_FIELD)
  KRN_SIEM_SETTINGS(KRN_SETTING_FIELD)
  KRN_OLVASH_SETTINGS(KRN_SETTING_FIELD)
  KRN_PARSEC_SETTINGS(KRN_SETTING_FIELD)
#undef KRN_SETTING_FIELD
};

}  // namespace qardoa::krn
