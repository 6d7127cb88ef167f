#include "kernel/globals/aux_modules.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <variant>
#include <optional>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/base/root_services.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/checksums.h"
#include "kernel/globals/code_functions.h"
#include "kernel/globals/db_attachments.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

constexpr std::int64_t kAuxStartDiskBytes = 1073741824;

struct TKrnAuxState {
  std::mutex Lock;
  std::int32_t LoadCount = 0;
  std::unique_ptr<TSyncMREW> OneDayPass;
  TKrnTextParam ConfigFolder;
  TKrnTextParam ComputerFileTemplate;
};

TKrnAuxState& AuxState() {
  static TKrnAuxState state;
  return state;
}

void ResetLogSwitches() {
  for (std::atomic<bool>* off :
       {&KrnLogThreadInfo, &KrnLogAlarm, &KrnLogDev, &KrnLogComDevEvents, &KrnLogMixor,
        &KrnLogSarnix, &KrnLogGsm, &KrnLogGps, &KrnLogTcpGpr, &KrnLogTimeReplyClients,
        &KrnLogTMRSWS, &CacheReactLogOn, &DevTraceOn, &SqlTraceOn}) {
    off->store(false);
  }
  KrnLogCkud = true;
  UsersRightLogLevel = 0;
  ExtMHlMark = Now();
  KrnDiskTotalBytes = kAuxStartDiskBytes;
  KrnDiskFreeBytes = kAuxStartDiskBytes;
  KrnOutOfMemory = false;
}

// Rule-A values start at their absent value; rule-B ones at zero, false or empty.
void ResetParamStarts() {
  TParamProblems ignored;
  for (const TGlobalParamDef& def : GlobalParamsOfRule(TParamRule::A))
    if (!std::holds_alternative<std::nullptr_t>(def.Value)) ApplyRuleA(def, std::nullopt, ignored);
  for (const TGlobalParamDef& def : GlobalParamsOfRule(TParamRule::B)) {
    if (def.Id == 2) continue;  // read by both rules; its start is rule A's
    std::visit(
        [](auto Value) {
          using T = decltype(Value);
          if constexpr (std::is_same_v<T, TKrnTextParam*>) {
            Value->Set("");
          } else if constexpr (!std::is_same_v<T, std::nullptr_t>) {
            Value->store({});
          }
        },
        def.Value);
  }
  parDamage2Alarm = false;
  AlarmGlassFlags = 111;
  OneDayPassNextChange = 0;
  maxCntBadAuth = 3;
  timeBanForBadAuth = 5;
  for (std::atomic<std::int32_t>* id : {&AlwaysTimeId, &NeverTimeId, &AccEveryWhereId,
                                        &SinglePassTypeId1, &SinglePassTypeId2, &SinglePassTypeId3})
    id->store(-1);
}

std::optional<std::array<std::uint32_t, 4>> CipherKeyFromSetting(const std::string& Text) {
  if (Text.empty()) return std::nullopt;
  if (Text.size() != 32 || !isHex(Text, true)) {
    KrnLogError("KrnAuxModulesInit", "the configured cipher key is not 32 hexadecimal digits");
    return std::nullopt;
  }
  std::array<std::uint32_t, 4> key{};
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<std::uint32_t>(HexToInt(std::string_view(Text).substr(8 * i, 8)));
  return key;
}

std::optional<std::int64_t> SpecialPinFromSetting(const std::string& Text) {
  if (Text.empty()) return std::nullopt;
  const bool digits = Text.size() <= 18 && Text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) {
    KrnLogError("KrnAuxModulesInit", "the configured special PIN is not a decimal number");
    return std::nullopt;
  }
  return std::stoll(Text);
}

void RegisterDeferredStepOnce() {
  static std::once_flag once;
  std::call_once(once, [] { DeferInitialization("ii_aux", &KrnAuxDeferredStep, 0); });
}

}  // namespace

void KrnAuxModulesInit(const TKrnAuxSettings& Settings) {
  TKrnAuxState& state = AuxState();
  std::lock_guard lock(state.Lock);
  if (state.LoadCount++ > 0) return;
  state.OneDayPass = std::make_unique<TSyncMREW>("OneDayPassTMREWS");
  CreateBigBufLock();
  ResetLogSwitches();
  ResetParamStarts();
  SetKrnCipherDefaultKey(CipherKeyFromSetting(Settings.CipherKey));
  SetKrnSpecialPin(SpecialPinFromSetting(Settings.SpecialPin));
  RegisterDeferredStepOnce();
}

void KrnAuxModulesDone() {
  TKrnAuxState& state = AuxState();
  std::lock_guard lock(state.Lock);
  if (state.LoadCount == 0 || --state.LoadCount > 0) return;
  state.OneDayPass.reset();
  FreeBigBuf();
  ClearDBAttachments();
  FreeAlarmCaches();
  SetKrnCipherDefaultKey(std::nullopt);
  SetKrnSpecialPin(std::nullopt);
  state.ConfigFolder.Set("");
  state.ComputerFileTemplate.Set("");
}

std::int32_t KrnAuxModulesLoadCount() {
  TKrnAuxState& state = AuxState();
  std::lock_guard lock(state.Lock);
  return state.LoadCount;
}

TSyncMREW& OneDayPassTMREWS() {
  TKrnAuxState& state = AuxState();
  std::lock_guard lock(state.Lock);
  if (!state.OneDayPass) throw Exception("the kernel's auxiliary modules are not initialised");
  return *state.OneDayPass;
}

void KrnAuxDeferredStep() {
  TKrnAuxState& state = AuxState();
  const std::string folder = EtcDir();
  state.ConfigFolder.Set(folder);
  state.ComputerFileTemplate.Set(folder + "/%s.conf");
}

std::string KrnConfigFolder() { return AuxState().ConfigFolder.Get(); }

std::string KrnThisComputerFileTemplate() { return AuxState().ComputerFileTemplate.Get(); }

}  // namespace qardoa::krn
