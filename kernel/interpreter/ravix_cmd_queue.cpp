#include "kernel/interpreter/ravix_cmd_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "framework/base/format.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_traffic.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/kernel_routines.h"
#include "kernel/types/kv_send.h"
#include "platform/ravix/ravix.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kStatusTakenIn = 2;
constexpr std::int32_t kStatusResend = 3;
constexpr std::int32_t kStatusFinished = 7;
constexpr std::int32_t kNoPortResult = -111;
constexpr std::int32_t kRaisedResult = -999;
constexpr std::int32_t kNoDataResult = RAVIX_E_ARGUMENT;
constexpr std::int32_t kDefaultNmtik = 50;
constexpr std::int32_t kLastCmdNumber = 2147483646;
constexpr const char* kPlace = "TRavixPacketSender";

static_assert(sizeof(addr_t) == sizeof(ravix_addr_t));

ravix_addr_t ToRavixAddr(const addr_t& Addr) {
  ravix_addr_t out{};
  std::memcpy(&out, &Addr, sizeof out);
  return out;
}

TkrnObjCh* SenderCache() { return kc.load(); }

bool EmptyAddress(const addr_t& Addr) { return Addr.size == 0; }

}  // namespace

void TKrnCmdDeleter::operator()(TKrnCmdQueueHandlerRec* Cmd) const noexcept {
  if (Cmd == nullptr) return;
  std::free(Cmd->AuxCmdBuf);
  delete Cmd;
}

TKrnCmdPtr MakeKrnCmd() { return TKrnCmdPtr(new TKrnCmdQueueHandlerRec()); }

void SetKrnCmdBytes(TKrnCmdQueueHandlerRec& Cmd, const std::uint8_t* Data, std::int32_t Size) {
  std::free(Cmd.AuxCmdBuf);
  Cmd.AuxCmdBuf = nullptr;
  Cmd.CmdSize = std::max(Size, 0);
  if (Size <= 0) return;
  if (static_cast<std::size_t>(Size) <= Cmd.CmdBuf.size()) {
    std::memcpy(Cmd.CmdBuf.data(), Data, static_cast<std::size_t>(Size));
    return;
  }
  Cmd.AuxCmdBuf = std::malloc(static_cast<std::size_t>(Size));
  if (Cmd.AuxCmdBuf == nullptr) throw std::bad_alloc();
  std::memcpy(Cmd.AuxCmdBuf, Data, static_cast<std::size_t>(Size));
}

TRavixSendCalls RavixSendLibraryCalls() {
  TRavixSendCalls calls;
  calls.cmd = [](std::uint64_t Port, const addr_t& Addr, const std::uint8_t* Buf) {
    const ravix_addr_t addr = ToRavixAddr(Addr);
    return ravix_cmd(Port, &addr, Buf);
  };
  calls.xcmd = [](std::uint64_t Port, const addr_t& Addr, std::int32_t Size, const std::uint8_t* Buf) {
    const ravix_addr_t addr = ToRavixAddr(Addr);
    return ravix_xcmd(Port, &addr, Size, Buf);
  };
  calls.cmdl = [](std::uint64_t Port, const addr_t& Addr, const std::uint8_t* Buf, std::int32_t Size) {
    const ravix_addr_t addr = ToRavixAddr(Addr);
    return ravix_cmdl(Port, &addr, Buf, Size);
  };
  calls.cmdlq = [](std::uint64_t Port, const addr_t& Addr, const std::uint8_t* Buf, std::int32_t Size,
                   std::int32_t Tries, std::int32_t Interval, std::int32_t Luid, std::int32_t Number) {
    const ravix_addr_t addr = ToRavixAddr(Addr);
    return ravix_cmdlq(Port, &addr, Buf, Size, Tries, Interval, Luid, Number);
  };
  calls.sendExKV = [](std::uint32_t Handle, std::uint8_t Channel, const void* Buf, std::int32_t Size,
                      std::int32_t& Code) { return KrnSendExKV(Handle, Channel, Buf, Size, Code); };
  return calls;
}

bool KrnCmdCarriesSecret(std::int32_t CmdCode) {
  // 82 writes keys and codes into the device, 92 sets its configuration password.
  static constexpr std::int32_t kSecretCodes[] = {82, 92};
  return std::find(std::begin(kSecretCodes), std::end(kSecretCodes), CmdCode) != std::end(kSecretCodes);
}

// The command bytes as a log shows them: hexadecimal, or only their count for a command
// that carries a secret.
std::string CmdBytesForLog(const TKrnCmdQueueHandlerRec& Cmd, bool Spaced) {
  const std::span<const std::uint8_t> bytes =
      (Cmd.AuxCmdBuf != nullptr && Cmd.CmdSize > 256 && Cmd.CmdSize <= TRavixCmdQueue::kMaxCmdSize)
          ? std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(Cmd.AuxCmdBuf),
                                          static_cast<std::size_t>(Cmd.CmdSize))
          : Cmd.UsedCmdBuf();
  if (KrnCmdCarriesSecret(Cmd.cmdCode)) return "<" + std::to_string(bytes.size()) + " байт>";
  return Spaced ? BufToHexStrSpaced(bytes) : BufToHexStr(bytes);
}

TRavixCmdQueue::TRavixCmdQueue(TRavixSendCalls Calls)
    : LastErrUpdDT(KrnNow()), fCalls(std::move(Calls)), fCmds(new TEntry[kCapacity]()) {}

TRavixCmdQueue::~TRavixCmdQueue() {
  const std::int32_t count = fCmdsCount.load();
  for (std::int32_t i = 0; i < count; ++i) TKrnCmdDeleter()(fCmds[i].Cmd);
}

std::int32_t TRavixCmdQueue::CompareCmdKeys(const void* Element, const void* Key) {
  const auto* a = static_cast<const TEntry*>(Element);
  const auto* b = static_cast<const TEntry*>(Key);
  if (a->BSS_Id != b->BSS_Id) return a->BSS_Id < b->BSS_Id ? -1 : 1;
  if (a->DevKey != b->DevKey) return a->DevKey < b->DevKey ? -1 : 1;
  if (a->CmdNum != b->CmdNum) return a->CmdNum < b->CmdNum ? -1 : 1;
  return 0;
}

std::int32_t TRavixCmdQueue::NextCmdNumber() {
  std::int32_t next = fCmd_Id.load() + 1;
  if (next >= kLastCmdNumber) next = 1;
  fCmd_Id.store(next);
  return next;
}

TKrnCmdQueueHandlerRec* TRavixCmdQueue::CmdAt(std::int32_t Index) const {
  return (Index >= 0 && Index < fCmdsCount.load()) ? fCmds[Index].Cmd : nullptr;
}

std::int32_t TRavixCmdQueue::CmdNumberAt(std::int32_t Index) const {
  return (Index >= 0 && Index < fCmdsCount.load()) ? fCmds[Index].CmdNum : -1;
}

std::int32_t TRavixCmdQueue::ErrorsCount(std::int32_t Result) const {
  if (Result < kFirstCountedResult || Result > kLastCountedResult) return 0;
  return ErrorsC[static_cast<std::size_t>(Result - kFirstCountedResult)];
}

void TRavixCmdQueue::CountSendResult(std::int32_t Result) {
  if (Result < kFirstCountedResult || Result > kLastCountedResult) return;
  ++ErrorsC[static_cast<std::size_t>(Result - kFirstCountedResult)];
}

std::int32_t TRavixCmdQueue::PutCmdInternal(TKrnCmdQueueHandlerRec* Cmd, std::int32_t Number) {
  try {
    TkrnObjCh* cache = SenderCache();
    if (cache == nullptr || Cmd == nullptr) return -1;
    TKrnCmdQueueHandlerRec& c = *Cmd;
    if (c.BSS_id <= 0) {
      if (c.OP_id > 0) {
        c.BSS_id = cache->Get_ForerunnerIdByType(c.OP_id, 164, kPlace);
        if (c.BSS_id <= 0) {
          for (const std::int32_t subtype : {7, 10, 14}) {
            const std::int32_t id = cache->Get_ForerunnerIdByTypeSubtype(c.OP_id, 159, subtype, kPlace);
            if (id > 0) {
              c.BSS_id = id;
              c.OK_id = id;
              break;
            }
          }
        }
      } else if (c.OK_id > 0) {
        c.BSS_id = cache->Get_ForerunnerIdByType(c.OK_id, 164, kPlace);
      }
    }
    if (const PKrnConfigTreeNodeRec2 bss = cache->Get_ObjectById(c.BSS_id, kPlace)) c.ravix_port = bss->ObjInfo.ravixport;
    if (c.NMTIK <= 0) c.NMTIK = kDefaultNmtik;
    if (c.mType > 0) {
      if (c.OK_id <= 0) c.OK_id = -1;
    } else {
      if (c.OK_id <= 0) c.OK_id = cache->Get_ForerunnerIdByType(c.OP_id, 155, kPlace);
      if (const PKrnConfigTreeNodeRec2 ok = cache->Get_ObjectById(c.OK_id, kPlace)) {
        const std::int32_t nmtik = ok->ObjInfo.LayoutA.NMTIK;
        if (nmtik > c.NMTIK) c.NMTIK = nmtik;
      }
      if (c.BSS_id <= 0) {
        c.BSS_id = cache->Get_ForerunnerIdByType(c.OK_id, 164, kPlace);
        if (const PKrnConfigTreeNodeRec2 bss = cache->Get_ObjectById(c.BSS_id, kPlace))
          c.ravix_port = bss->ObjInfo.ravixport;
      }
    }
    c.LastTryDT = KrnNow() - static_cast<double>(c.NMTIK) / MSecsPerDay;
    const std::string keys = Format("{BSS_Id=%d,OK_Id=%d,aCmdId=%d,OP_id=%d,MType=%d}", +c.BSS_id, +c.OK_id, Number,
                                    +c.OP_id, +c.mType);
    if (c.BSS_id <= 0) {
      KrnLogError("TRavixPacketSender.PutCmdInternal: ", keys);
      return -1;
    }
    TEntry entry{c.BSS_id, cache->IsConnServer(c.BSS_id) ? c.OP_id : c.OK_id, Number, Cmd};
    std::int32_t index = -1;
    {
      std::lock_guard lock(IntBufCS);
      std::int32_t count = fCmdsCount.load();
      index = SortedArrayInsert(sizeof(TEntry), count, kCapacity, CompareCmdKeys, fCmds.get(), &entry);
      fCmdsCount.store(count);
    }
    if (index < 0) KrnLogError("TRavixPacketSender.PutCmdInternal: ", "!!!" + keys);
    return index;
  } catch (const std::exception& E) {
    KrnLogError("TRavixPacketSender.PutCmdInternal", E.what());
    return -1;
  }
}

bool TRavixCmdQueue::DeleteCmdInternal(std::int32_t Index) {
  try {
    std::lock_guard lock(IntBufCS);
    std::int32_t count = fCmdsCount.load();
    if (Index < 0 || Index >= count) return false;
    TKrnCmdDeleter()(fCmds[Index].Cmd);
    fCmds[Index].Cmd = nullptr;
    const bool removed = ArrayDeleteAt(sizeof(TEntry), Index, count, fCmds.get());
    fCmdsCount.store(count);
    return removed;
  } catch (const std::exception& E) {
    KrnLogError("TRavixPacketSender.DeleteCmdInternal", E.what());
    return false;
  }
}

bool TRavixCmdQueue::IsDeviceReadyForCmd(std::int32_t DevId, std::int32_t Interval) {
  TkrnObjCh* cache = SenderCache();
  if (DevId <= 0 || cache == nullptr) return true;
  const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectById(DevId, kPlace);
  if (node == nullptr) return true;
  const std::int32_t own = node->ObjInfo.LayoutA.NMTIK;
  std::int32_t wait = 0;
  if (node->objType == 159 && node->ObjSubtype == 5) {
    const PKrnConfigTreeNodeRec2 parent = cache->Get_ObjectById(node->parID, kPlace);
    const std::int32_t parentNmtik = parent != nullptr ? static_cast<std::int32_t>(parent->ObjInfo.LayoutA.NMTIK) : 0;
    wait = parentNmtik > 0 ? parentNmtik : (Interval > 0 ? Interval : 60);
  } else if (node->objType == 157) {
    wait = std::max(own, Interval);
    if (wait <= 0) wait = 60;
  } else {
    wait = own > 0 ? own : (Interval > 0 ? Interval : 60);
  }
  if (node->ObjInfo.LastSentCmdResult == 0) return true;
  return (KrnNow() - node->ObjInfo.LastSentCmdDT) * MSecsPerDay > wait;
}

bool TRavixCmdQueue::RefreshCmdPort(TKrnCmdQueueHandlerRec& Cmd) {
  TkrnObjCh* cache = SenderCache();
  if (cache == nullptr) return Cmd.ravix_port != 0;
  if (const PKrnConfigTreeNodeRec2 bss = cache->Get_ObjectById(Cmd.BSS_id, kPlace)) Cmd.ravix_port = bss->ObjInfo.ravixport;
  return Cmd.ravix_port != 0;
}

std::string TRavixCmdQueue::CmdLabel(const TKrnCmdQueueHandlerRec& Cmd, bool AtSend) {
  TkrnObjCh* cache = SenderCache();
  const std::int32_t id = Cmd.OP_id > 0 ? Cmd.OP_id : (Cmd.OK_id > 0 ? Cmd.OK_id : Cmd.BSS_id);
  const PKrnConfigTreeNodeRec2 node = cache != nullptr ? cache->Get_ObjectById(id, kPlace) : nullptr;
  std::string label = node != nullptr ? node->GetLABEL_() : "???????";
  if (Cmd.OP_id > 0 || (node != nullptr && node->cust_id > 0)) {
    if (Cmd.custNum > 0) label += "(№" + std::to_string(Cmd.custNum) + ")";
    else label += "(CId=" + std::to_string(node != nullptr ? node->cust_id : 0) + ")";
  }
  if (AtSend && cache != nullptr) {
    const PKrnConfigTreeNodeRec2 bss = cache->Get_ObjectById(Cmd.BSS_id, kPlace);
    if (bss != nullptr && bss->objType == 156 && bss->ObjSubtype == 34) label += "[->" + bss->GetLABEL_() + "]";
  }
  return label;
}

void TRavixCmdQueue::Prepare(TKrnCmdQueueHandlerRec& Cmd, TkrnObjCh& Cache) {
  switch (Cmd.mType) {
    case Krn_MT_GSM_Ravix: {
      Cmd.STATUS = kStatusTakenIn;
      if (EmptyAddress(Cmd.address)) Cache.Get_DevChainAddress(Cmd.OK_id > 0 ? Cmd.OK_id : Cmd.BSS_id, Cmd.address, kPlace);
      if (const PKrnConfigTreeNodeRec2 modem = Cache.Get_ObjectById(Cmd.OK_id, kPlace);
          modem != nullptr && modem->objType == 168 && modem->ObjSubtype == 2) {
        ++modem->ObjInfo.QueueCount;
        const addr_t own = modem->ObjInfo.ChainAddress;
        if (!EmptyAddress(own) && std::memcmp(&own, &Cmd.address, 8) != 0) Cmd.address = own;
      }
      Cmd.Use_X_Cmd = true;
      break;
    }
    case -2:
    case -3: {
      if (EmptyAddress(Cmd.address)) Cache.Get_DevChainAddress(Cmd.BSS_id, Cmd.address, kPlace);
      Cmd.Use_X_Cmd = true;
      Cmd.tries = 0;
      const PKrnConfigTreeNodeRec2 ok = Cache.Get_ObjectById(Cmd.OK_id, kPlace);
      const bool replaced = Cmd.mType == -2 ? (ok == nullptr || (ok->objType == 159 && ok->ObjSubtype == 5))
                                            : (ok == nullptr || (ok->objType == 159 && (ok->ObjSubtype == 10 ||
                                                                                         ok->ObjSubtype == 14)));
      if (replaced) Cmd.OK_id = Cmd.BSS_id;
      if (Cmd.mType == -3) {
        if (const PKrnConfigTreeNodeRec2 node = Cache.Get_ObjectById(Cmd.OK_id, kPlace)) Cmd.MaxTryCnt = node->ObjInfo.TACTIC;
      }
      break;
    }
    case -4: {
      if (EmptyAddress(Cmd.address)) Cache.Get_DevChainAddress(Cmd.BSS_id, Cmd.address, kPlace);
      Cmd.Use_X_Cmd = true;
      Cmd.tries = 0;
      if (const PKrnConfigTreeNodeRec2 op = Cache.Get_ObjectById(Cmd.OP_id, kPlace)) Cmd.LUID = op->LUID;
      break;
    }
    default:
      break;
  }
}

bool TRavixCmdQueue::TakeIn(TKrnCmdQueueHandlerRec* Cmd) {
  TKrnCmdPtr owned(Cmd);
  if (!owned) return false;
  const std::int32_t limit = owned->mType > 0 ? 256 : kMaxCmdSize;
  bool queued = false;
  if (owned->CmdSize >= 0 && owned->CmdSize <= limit) {
    if (TkrnObjCh* cache = SenderCache()) {
      Prepare(*owned, *cache);
      if (owned->MaxTryCnt <= 0) owned->MaxTryCnt = fRavixMaxCmdTries;
      queued = PutCmdInternal(owned.get(), NextCmdNumber()) >= 0;
    }
  }
  if (queued) {
    owned.release();
    return true;
  }
  WriteDevLog(" Failed(" + std::to_string(fCmdsCount.load()) + ") " + PadStrToLen(CmdLabel(*owned, false), 30, '_', true) +
                  "iq<-cmd: " + CmdBytesForLog(*owned, true),
              0);
  return false;
}

std::int32_t TRavixCmdQueue::Intake(const std::function<bool(TKrnCmdQueueHandlerRec*&)>& Take,
                                    const std::function<bool()>& WaitForStats) {
  std::int32_t taken = 0;
  TKrnCmdQueueHandlerRec* cmd = nullptr;
  while (taken < kIntakePerCycle && Take(cmd)) {
    ++taken;
    const bool leave = WaitForStats && WaitForStats();
    TakeIn(cmd);
    if (leave || fCmdsCount.load() + 2 > kCapacity - 1) break;
  }
  return taken;
}

bool TRavixCmdQueue::HandleNoPort(TKrnCmdQueueHandlerRec& Cmd) {
  std::string who;
  if (Cmd.custNum > 0) who = "по карточке Num = " + std::to_string(Cmd.custNum);
  else if (Cmd.custID > 0) who = "по карточке id  = " + std::to_string(Cmd.custID);
  else if (Cmd.OP_id > 0) who = "для ОП id  = " + std::to_string(Cmd.OP_id);
  else who = "для неизвестного устройства...";
  if (Cmd.mType > 0) {
    KrnLogError(kPlace, who + " Не смогли выполнить команду (неправильный порт=0) ");
    Cmd.tries = fRavixMaxCmdTries;
    Cmd.STATUS = kStatusFinished;
    return true;
  }
  KrnLogError(kPlace, who + " Ищем порт, т.к.команда не выполнена(неправильный порт=0) ");
  if (RefreshCmdPort(Cmd)) {
    Cmd.STATUS = kStatusResend;
    Cmd.LastTryDT = KrnNow();
    if (++Cmd.tries >= fRavixMaxCmdTries) Cmd.STATUS = kStatusFinished;
  } else {
    Cmd.ravix_res = kNoPortResult;
    Cmd.STATUS = kStatusFinished;
  }
  return true;
}

std::int32_t TRavixCmdQueue::Scan(const TScanWaits& Waits) {
  std::int32_t index = 0;
  std::int32_t sent = 0;
  std::int32_t skipKey = 0;
  bool skipDevice = false;
  while (index < fCmdsCount.load()) {
    if (Waits.BeforeStep && Waits.BeforeStep(fCmdsCount.load())) break;
    if (skipDevice && skipKey > 0) {
      while (index < fCmdsCount.load() && fCmds[index].DevKey == skipKey) ++index;
      skipDevice = false;
      continue;
    }
    skipDevice = false;
    try {
      HandleEntry(index, skipKey, skipDevice, sent);
      const TKrnCmdQueueHandlerRec* cmd = CmdAt(index);
      if (cmd == nullptr || cmd->STATUS == kStatusFinished) DeleteCmdInternal(index);
      else ++index;
    } catch (const std::exception& E) {
      KrnLogError("TRavixPacketSender.Execute(fQueue.Items[CmdQueueScanIdx] = p)", E.what());
      ++index;
    }
  }
  return sent;
}

void TRavixCmdQueue::HandleEntry(std::int32_t Index, std::int32_t& SkipKey, bool& SkipDevice, std::int32_t& Sent) {
  SkipKey = fCmds[Index].DevKey;
  TKrnCmdQueueHandlerRec* cmd = fCmds[Index].Cmd;
  if (cmd == nullptr) return;
  const std::int32_t number = fCmds[Index].CmdNum;
  TKrnCmdQueueHandlerRec& c = *cmd;
  if (c.ravix_port == 0) {
    HandleNoPort(c);
    return;
  }
  if (c.mType == Krn_MT_GSM_Ravix) {
    if (!HandleGsmModemState(c, number, SkipDevice)) return;
  } else {
    if (!IsDeviceReadyForCmd(c.OK_id, c.NMTIK)) {
      SkipDevice = true;
      return;
    }
    c.STATUS = kStatusFinished;
  }
  const std::string label = CmdLabel(c, true);
  ++Sent;
  if (c.mType > 0) {
    SendThroughService(c, label);
    return;
  }
  SendThroughLibrary(c, number, label, SkipKey, SkipDevice);
}

void TRavixCmdQueue::SendThroughService(TKrnCmdQueueHandlerRec& Cmd, const std::string& Label) {
  TkrnObjCh* cache = SenderCache();
  const std::vector<std::int32_t> ids =
      cache != nullptr ? cache->Get_ListSeviceIdByTypeAndBSSId(Cmd.BSS_id, Cmd.mType) : std::vector<std::int32_t>{};
  if (ids.size() > 1) KrnLogError(kPlace, "Service list length = " + std::to_string(ids.size()));
  const std::optional<TKrnServiceInfoRec> service =
      ids.empty() ? std::nullopt : cache->Get_SeviceByServiceId(ids.front());
  const std::int32_t size = std::clamp<std::int32_t>(+Cmd.CmdSize, 0, static_cast<std::int32_t>(Cmd.CmdBuf.size()));
  if (service) {
    try {
      WriteDllLog("KV SendExKV >>>");
      std::int32_t code = 0;
      Cmd.ravix_res = fCalls.sendExKV(service->KvPort, Cmd.comport, Cmd.CmdBuf.data(), size, code);
      WriteDllLog("KV SendExKV <<<");
    } catch (const std::exception& E) {
      Cmd.ravix_res = kRaisedResult;
      RefreshCmdPort(Cmd);
      KrnLogError(Format("%s - TRavixPackSender(SendExKV) - [port=%d,adr=%d,CmdSize=%d]", Label,
                         static_cast<std::int64_t>(Cmd.ravix_port), static_cast<std::int32_t>(Cmd.comport),
                         +Cmd.CmdSize),
                  E.what());
    }
  } else {
    // Nothing went out: a command without its service must not read as delivered.
    Cmd.ravix_res = -1;
  }
  const std::string hex = CmdBytesForLog(Cmd, true);
  const std::string padded = PadStrToLen(Label, 30, ' ', true);
  switch (Cmd.mType) {
    case 7:
      WriteGpsLog(padded + " cmd: " + hex);
      break;
    case 9:
      WriteMixorLog(padded + "cmd: " + hex);
      break;
    case 11:
      WriteSarnixLog(padded + "cmd: " + hex);
      break;
    case 13:
      WriteGsmLog(PadStrToLen(Label + "(send)", 30, ' ', true) + "cmd: " + hex + " result: " +
                  std::to_string(Cmd.ravix_res));
      break;
    default:
      break;
  }
  SendDebugInfoToClients2(KrnCmdCarriesSecret(Cmd.cmdCode) ? nullptr : Cmd.CmdBuf.data(), size, Label, true, false);
  if (Cmd.ravix_res > 0) {
    WriteGsmLog(padded + "cmd: " + hex + " Ошибка отправки SMS сообщения: " + std::to_string(Cmd.ravix_res));
    WriteToNamedLog("MsgForClients", "       ---      Ошибка отправки SMS сообщения", true, 0);
  }
  Cmd.LastTryDT = KrnNow();
  Cmd.STATUS = kStatusFinished;
  if (Cmd.ravix_res == kRaisedResult) ReportDriverFailure(Cmd);
}

void TRavixCmdQueue::SendThroughLibrary(TKrnCmdQueueHandlerRec& Cmd, std::int32_t Number, const std::string& Label,
                                        std::int32_t& SkipKey, bool& SkipDevice) {
  const TDateTime start = KrnNow();
  bool noData = false;
  if (!RefreshCmdPort(Cmd)) {
    Cmd.ravix_res = kNoPortResult;
    KrnLogError("TRavixPacketSender.Execute() - Invalid Port!", "");
    Cmd.STATUS = kStatusFinished;
  } else {
    WriteDllLog("ravix ravix_xcmd(ravix_cmd) >>>");
    bbuf.fill(0);
    if (Cmd.AuxCmdBuf != nullptr && Cmd.CmdSize >= 257 && Cmd.CmdSize <= kMaxCmdSize) {
      std::memcpy(bbuf.data(), Cmd.AuxCmdBuf, static_cast<std::size_t>(Cmd.CmdSize));
    } else if (Cmd.CmdSize >= 0 && Cmd.CmdSize <= 256) {
      std::memcpy(bbuf.data(), Cmd.CmdBuf.data(), static_cast<std::size_t>(Cmd.CmdSize));
    } else {
      KrnLogError("ravix_*cmd", "No data to send!!!");
      noData = true;
    }
    if (noData) {
      // A zero-filled buffer never goes to the device: the command ends as failed.
      Cmd.ravix_res = kNoDataResult;
    } else {
      try {
        if (RavixStarted.load() && Cmd.LUID > 0 && Cmd.mType == -4 && Cmd.ConMode == 0) {
          Cmd.ravix_res = fCalls.cmdlq(Cmd.ravix_port, Cmd.address, bbuf.data(), Cmd.CmdSize, Cmd.MaxTryCnt, Cmd.NMTIK,
                                       Cmd.LUID, Number);
        } else if (Cmd.Use_X_Cmd || Cmd.QardoType == 22 || Cmd.QardoType == 25) {
          Cmd.ravix_res = Cmd.CmdSize < 256 ? fCalls.xcmd(Cmd.ravix_port, Cmd.address, Cmd.CmdSize, bbuf.data())
                                            : fCalls.cmdl(Cmd.ravix_port, Cmd.address, bbuf.data(), Cmd.CmdSize);
        } else {
          Cmd.ravix_res = fCalls.cmd(Cmd.ravix_port, Cmd.address, bbuf.data());
        }
      } catch (const std::exception& E) {
        Cmd.ravix_res = kRaisedResult;
        KrnLogError(Format("%s - TRavixPackSender(ravix_xcmd-ravix_cmd) - [port=%d,adr=%s,CmdSize=%d]", Label,
                           static_cast<std::int64_t>(Cmd.ravix_port), KrnAddrToStr(Cmd.address), +Cmd.CmdSize),
                    E.what());
      }
      CountSendResult(Cmd.ravix_res);
    }
    WriteDllLog("ravix ravix_xcmd(ravix_cmd) <<<");
    if (Cmd.mType != Krn_MT_GSM_Ravix) SkipKey = Cmd.OK_id;
  }
  if (Cmd.mType != Krn_MT_GSM_Ravix) {
    SetDeviceLastCmd(Cmd.OK_id, Cmd.ravix_res);
    if (Cmd.mType == -4 && Cmd.ravix_res != 0 && (Cmd.ConMode == 1 || Cmd.ConMode == 2))
      KrnQueuePmCodeMessage(Cmd.OP_id, Cmd.custID, 323, -1, "0");
  }
  AfterLibrarySend(Cmd, Number, Label, start, SkipDevice);
  // One command per device and scan: its further commands wait for the next pass.
  SkipDevice = true;
}

}  // namespace qardoa::krn
