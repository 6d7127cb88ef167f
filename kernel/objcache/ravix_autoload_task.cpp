#include "kernel/objcache/ravix_autoload_task.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "framework/base/command_line.h"
#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/update_handler.h"

namespace qardoa::krn {

namespace {

constexpr const char* kOffSwitch = "ravixautoloadoff";
constexpr const char* kLogSwitch = "ravixautoloadlog";
constexpr const char* kLatencySwitch = "ravixautoloadlatency";
constexpr std::uint8_t kItemDevice = 1;
constexpr std::uint8_t kItemDevhub = 2;

std::uint32_t LatencyOf(const std::vector<std::string>& Args) {
  std::string value;
  if (!FindSwitchValue(Args, kLatencySwitch, value)) return kRavixAutoloadDefaultLatency;
  const std::int64_t ms = StrToInt64OrDefault(value, -1);
  if (ms < 0 || ms > 0xFFFFFFFELL) return kRavixAutoloadDefaultLatency;
  return static_cast<std::uint32_t>(ms);
}

std::string JoinIds(const std::vector<std::int32_t>& Ids) {
  std::string text;
  for (const std::int32_t id : Ids) {
    if (!text.empty()) text += ",";
    text += std::to_string(id);
  }
  return text;
}

}  // namespace

int TRavixAutoloadTask::TStorage::Compare(const TItem& A, const TItem& B) const {
  return A.Id < B.Id ? -1 : (A.Id > B.Id ? 1 : 0);
}

TRavixAutoloadTask::TRavixAutoloadTask(TkrnObjCh& Cache, TRavixAutoloadOptions Options)
    : fCache(Cache),
      fClock(Options.Clock ? std::move(Options.Clock) : std::function<TDateTime()>(&Now)),
      fLog(Options.Log ? std::move(Options.Log)
                       : std::function<void(const std::string&)>(
                             [](const std::string& Line) { WriteToNamedLog("ravixautoload", Line, false, 0); })) {
  const std::vector<std::string> args = Options.Args ? *Options.Args : ProcessArguments();
  fLogOn = HasSwitch(args, kLogSwitch);
  fOffSwitch = HasSwitch(args, kOffSwitch);
  fLatency = LatencyOf(args);
  WriteLog(Format("latency %u", fLatency));
}

std::string TRavixAutoloadTask::ItemTypeToString(std::uint8_t Type) {
  switch (Type) {
    case kItemDevice:
      return "device";
    case kItemDevhub:
      return "devhub";
    default:
      return {};
  }
}

void TRavixAutoloadTask::WriteLog(const std::string& Text) {
  if (!fLogOn) return;
  char thread[24];
  std::snprintf(thread, sizeof(thread), "%010llX", static_cast<unsigned long long>(::syscall(SYS_gettid)));
  fLog(std::string(thread) + " | " + Text);
}

void TRavixAutoloadTask::Put(std::uint8_t Type, std::int32_t AId, std::string_view ALabel, std::string_view AThrname,
                             std::string_view ASender) {
  {
    const std::lock_guard lock(fSync);
    if (!fEnabled) return;
    fStorage.Add(TItem{Type, AId});
    WriteLog(Format("put item: %s#%d \"%s\"; total:%d (%s:%s)", ItemTypeToString(Type), AId, std::string(ALabel),
                    fStorage.Count(), std::string(AThrname), std::string(ASender)));
    // An item put while a pass runs finds the thread busy; it starts its own burst here.
    if (fStartDt == 0) fStartDt = fClock();
  }
  Force();
}

void TRavixAutoloadTask::PutDevice(std::int32_t AId, std::string_view ALabel, std::string_view AThrname,
                                   std::string_view ASender) {
  Put(kItemDevice, AId, ALabel, AThrname, ASender);
}

void TRavixAutoloadTask::PutDevhub(std::int32_t AId, std::string_view ALabel, std::string_view AThrname,
                                   std::string_view ASender) {
  Put(kItemDevhub, AId, ALabel, AThrname, ASender);
}

void TRavixAutoloadTask::PutLink(std::int32_t APortId, std::int32_t ACategory, std::int32_t AType,
                                 std::string_view AThrname, std::string_view ASender) {
  if (ACategory != 9 || AType != 1) return;
  TKrnConfigTreeNodeRec2 port;
  if (!fCache.Get_ObjectById2(APortId, &port, AThrname)) return;
  TKrnConfigTreeNodeRec2 server;
  if (!fCache.Get_ObjectById2(port.parID, &server, AThrname)) return;
  PutDevhub(server.id, server.GetLABEL_(), AThrname, ASender);
}

void TRavixAutoloadTask::SetEnabled(bool Value) {
  if (Value && fOffSwitch) {
    WriteLog(Format("enable failed: cmdlineswitch \"%s\"", kOffSwitch));
    return;
  }
  const std::lock_guard lock(fSync);
  fEnabled = Value;
  WriteLog(Format("enabled %s", Value ? "True" : "False"));
}

bool TRavixAutoloadTask::Enabled() {
  const std::lock_guard lock(fSync);
  return fEnabled;
}

std::int32_t TRavixAutoloadTask::PendingCount() {
  const std::lock_guard lock(fSync);
  return fStorage.Count();
}

std::int64_t TRavixAutoloadTask::Remaining() const {
  return std::int64_t{fLatency} - MilliSecondsBetween(fStartDt, fClock());
}

std::uint32_t TRavixAutoloadTask::Timeout() {
  const std::lock_guard lock(fSync);
  if (fStartDt == 0) {
    WriteLog("brake");
    return INFINITE;
  }
  const std::int64_t remaining = Remaining();
  WriteLog(Format("timeout %d", remaining));
  return remaining <= 0 ? 0u : static_cast<std::uint32_t>(std::min<std::int64_t>(remaining, INFINITE - 1));
}

bool TRavixAutoloadTask::Task(bool Forced) {
  if (Forced) {
    const std::lock_guard lock(fSync);
    if (fStartDt == 0) fStartDt = fClock();
    return true;
  }
  Drain();
  return true;
}

void TRavixAutoloadTask::Drain() {
  std::vector<TItem> items;
  {
    const std::lock_guard lock(fSync);
    // A wake before the latency has run out (a clock set back) is no pass.
    if (fStartDt == 0 || Remaining() > 0) return;
    fStartDt = 0;
    items = fStorage.ToArray();
    fStorage.Clear();
  }
  // The items are resolved outside fSync: the links and the node store take their own
  // locks, and a writer of the tree may be waiting in a Put meanwhile.
  std::vector<std::int32_t> servers;
  for (const TItem& item : items) {
    Tabc ids;
    if (item.Type == kItemDevice) ids = fCache.GetLinks_GetReserveServersForDevice(item.Id, true);
    if (item.Type == kItemDevhub) ids = {item.Id};
    WriteLog(Format("get item: %s#%d -> [%s]", ItemTypeToString(item.Type), item.Id, JoinIds(ids)));
    for (const std::int32_t id : ids) {
      if (std::find(servers.begin(), servers.end(), id) == servers.end()) servers.push_back(id);
    }
  }
  WriteLog(Format("srvids: [%s]", JoinIds(servers)));
  TKrnUpdateHandler* applier = KrnUpdateHandler.load();
  if (applier == nullptr) return;
  for (const std::int32_t id : servers) {
    TKrnConfigTreeNodeRec2 node;
    if (!fCache.Get_ObjectById2(id, &node, "ravixautoload")) continue;
    WriteLog(Format("load srv#%d \"%s\"", node.id, node.GetLABEL_()));
    applier->PushMSG(32, 8, Format("<ID>%d</ID><PLEN>64</PLEN>", id), 0, 0);
  }
}

void TRavixAutoloadTask::OnError(const std::exception& E, const std::string& Method) {
  KrnLogError(Method, ExceptionClassName(E) + " (" + E.what() + ")");
}

}  // namespace qardoa::krn
