// Codes 320 and 322 to 327: Trelx module service messages, the start of a connection, and
// failures and recoveries of the channel in use and of other channels.
#include "kernel/interpreter/channel_messages.h"

#include <cstdint>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/device_operations.h"
#include "kernel/globals/branch_event_level.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_services.h"
#include "kernel/gsm/gsm_msg_handler.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/command_codes.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {

namespace {
// The helpers live in a namespace of their own: the batched build puts several handler
// files into one unit.
namespace channel_msgs {

constexpr std::int32_t kChannelSwitchEvent = 340;
constexpr std::int32_t kPollCommand = 61;
constexpr std::uint32_t kGprsLostState = 78;

// The mode-8 event: object chosen from the loop, the slave, then the device chain.
void WriteMode8(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, false, 8); }

std::int32_t UpdateChannel(TMHFrame& F, std::int32_t State, std::int32_t Mode) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return 0;
  return cache->UpdateTrelxComDev(F.MHR.OP_id, F.MHR.ComDevId, State, F.DM.thrname, Mode, -1, -1);
}

// The current channel changed (bit 1): the device's connection information is stored.
void StoreConnection(TMHFrame& F, std::int32_t R, std::int32_t DeviceId) {
  if ((R & 2) != 0) F.DM.xUpdateDeviceConnInfo(DeviceId);
}
void StoreConnection(TMHFrame& F, std::int32_t R) { StoreConnection(F, R, F.MHR.OP_id); }

bool CardMachine(TMHFrame& F) { return xExamineCustStatus3(F.MHR, F.DM, 0); }

bool Group412(const TKrnMsgHandlerRec& MHR) { return IsDevSubtypeGroup412(MHR.OPType, MHR.OPSubtype, true); }

std::int32_t Level() { return KrnBranchEventLevel.load(); }

// Kind 170: the connection timed out, a new address, or a connection start.
std::int32_t TrelxConnection(TMHFrame& F, std::uint8_t Value) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (Value == 0) {
    mhr.EventCode = 359;
    mhr.EventClass = 0x44000;
    UpdateChannel(F, 1, 1);
    mhr.MsgCode = 321;
    CardMachine(F);
    return 0;
  }
  if (Value == 187) {
    const TTrelxAddress address = TrelxAddress(mhr.PINCode);
    mhr.EventCode = 358;
    mhr.EventClass = 0x42000;
    F.EvText = address.Text;
    const std::int32_t r = UpdateChannel(F, 8, 1);
    xUpdateDeviceParam(F.DM, mhr.OP_id, "CURRENTIP", std::to_string(address.Ip));
    xUpdateDeviceParam(F.DM, mhr.OP_id, "CURRENTPORT", std::to_string(address.Port));
    return r;
  }
  mhr.EventCode = 360;
  mhr.EventClass = 0x41000;
  F.EvText = "Начало сеанса";
  if (Value != 1) F.EvText += "(" + std::to_string(Value) + ")";
  const std::int32_t r = UpdateChannel(F, 8, 1);
  mhr.MsgCode = 322;
  CardMachine(F);
  return r;
}

TMHEnd TrelxGotMessage(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.ComDevId >= 1) F.EvUserId = mhr.ComDevId;
  const std::int32_t device = mhr.OP_id;
  if (mhr.EventCode == kChannelSwitchEvent) {
    UpdateChannel(F, 8, 3);
    return TMHEnd::Finish;
  }
  F.EvText.clear();
  const std::uint32_t aer = AerCodeValue(mhr);
  const auto kind = static_cast<std::uint8_t>(aer & 0xFF);
  const auto value = static_cast<std::uint8_t>((aer >> 8) & 0xFF);
  std::int32_t r = 0;
  if (kind == 170) {
    r = TrelxConnection(F, value);
  } else if (const TTrelxServiceEvent e = TrelxServiceEvent(kind, value); e.Known) {
    mhr.EventCode = e.EventCode;
    mhr.EventClass = e.EventClass;
    F.EvText = e.Text;
    if (e.Mode != 0) {
      const std::int32_t answer = UpdateChannel(F, e.State, e.Mode);
      if (e.KeepResult) r = answer;
    }
    // The retransmitter's event goes on the link unit rather than on the device; the
    // connection stays the device's.
    if (kind == 3 && mhr.UT_id >= 1) mhr.OP_id = -1;
  }
  StoreConnection(F, r, device);
  if (mhr.LoggedEventCount < 1) WriteMode8(F);
  return TMHEnd::Finish;
}

// Code 322: no event of its own; the card machine hears of the session.
TMHEnd SessionStarted(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (Level() < 1) {
    mhr.EventCode = 300;
  } else {
    mhr.EventCode = 360;
    F.EvText = "Начало сессии";
  }
  mhr.EventClass = 0x41000;
  mhr.MsgCode = 322;
  StoreConnection(F, UpdateChannel(F, 8, 1));
  CardMachine(F);
  if (Group412(mhr)) F.DM.xUpdateDeviceState(mhr.OP_id, mhr.Cust_Status, mhr.Cust_StatusEx, 2);
  return TMHEnd::Finish;
}

bool HasTactic(PKrnConfigTreeNodeRec2 Node) { return Node != nullptr && (Node->ObjInfo.TACTIC & 0xFFFF) != 0; }

bool HasValidPhone(PKrnConfigTreeNodeRec2 Node) {
  return Node != nullptr && (IsValidPhoneNumber(Node->ObjInfo.GetGPSPhone(), false, false) ||
                             IsValidPhoneNumber(Node->ObjInfo.GetGPSPhone2(), false, false));
}

void DropCardAwaited(std::int32_t CustId) {
  if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->DropCockedEventByCustId2(CustId);
}

// Code 323 with the table out of channels, for a device of the 412 group answering an
// operator: the command goes as an SMS. Stop, unless the device has no usable phone (then
// the caller goes on with the card machine).
bool SendCommandBySms(TMHFrame& F, PKrnConfigTreeNodeRec2 Node, TMHEnd& End) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = parDamage2Alarm.load() && HasTactic(Node) ? 610 : 301;
  WriteMode8(F);
  if (!HasValidPhone(Node)) {
    DropCardAwaited(mhr.cust_id);
    return false;
  }
  TKrnEventHandlerRec cmd{};
  cmd.DevId = mhr.OP_id;
  cmd.cmdCode = mhr.QueryCmdCode;
  cmd.ComDevId = mhr.OP_id;
  End = TMHEnd::Stop;
  TGSMMsgHandler* gsm = ThruGSMMsgHandler.load();
  if (gsm == nullptr) return true;
  std::string name;
  mhr.EventCode = KrnCmdCodeToEventCode(mhr.QueryCmdCode, name);
  mhr.EventClass = 0x200000;
  F.EvUserId = -1;
  F.EvText = "SMS";
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  // One event and one build: a second pass would send the command twice.
  gsm->GSMCmdBuilder(cmd, 0);
  if (cmd.Struct != nullptr) {
    mhr.EventClass = 0x204000;
    F.EvText = cmd.ErrInfo != nullptr ? std::string(static_cast<const char*>(cmd.ErrInfo)) : std::string();
    mhr.EventCode = 720;
    xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
    DropCardAwaited(mhr.cust_id);
  }
  return true;
}

// Code 323, the table without another channel: a direction failure for the card.
TMHEnd NoOtherChannel(TMHFrame& F, bool G) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.MsgCode = 41;
  PKrnConfigTreeNodeRec2 node = nullptr;
  if (TkrnObjCh* cache = kc.load()) {
    const SyncWriteGuard guard(cache->Store().Lock());
    node = cache->iGet_ObjectById(mhr.OP_id);
    if (node != nullptr && G) node->Socket.dt = 0;
  }
  if (G && mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode >= 1 && mhr.QueryCmdCode != kPollCommand) {
    TMHEnd end = TMHEnd::Finish;
    if (SendCommandBySms(F, node, end)) return end;
  }
  CardMachine(F);
  if (G)
    F.DM.xUpdateDeviceState(mhr.OP_id, HasTactic(node) ? 7 : -1, -1, 69);
  else if (mhr.Cust_Status == 7 && mhr.Cust_StatusEx == 30)
    F.DM.xUpdateDeviceState(mhr.OP_id, 7, -1, 30);
  return TMHEnd::Finish;
}

// The frame's text dies with the call: the record gets back the text it came with.
class TAddInfoRestore {
 public:
  explicit TAddInfoRestore(TKrnMsgHandlerRec& MHR) : fMHR(MHR), fAddInfo(MHR.AddInfo) {}
  ~TAddInfoRestore() { fMHR.AddInfo = fAddInfo; }
  TAddInfoRestore(const TAddInfoRestore&) = delete;
  TAddInfoRestore& operator=(const TAddInfoRestore&) = delete;

 private:
  TKrnMsgHandlerRec& fMHR;
  std::string* fAddInfo;
};

TMHEnd CurrentChannelFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const TAddInfoRestore restore(mhr);
  const bool g = Group412(mhr);
  mhr.EventClass = 0x44000;
  if (Level() < 2) {
    mhr.EventCode = IsDevSubtype433(mhr.OPType, mhr.OPSubtype) ? 301 : 590;
  } else {
    mhr.EventCode = 301;
    F.EvText = "Авария тек.канала связи";
  }
  if (!g) WriteMode8(F);
  if (mhr.OPType == 157 && mhr.OPSubtype == 411) {
    F.DM.xUpdateDeviceState(mhr.OP_id, -1, -1, 69);
    UpdateChannel(F, 1, 1);
    CardMachine(F);
    return TMHEnd::Finish;
  }
  if (isVekraAEx(mhr.OPType, mhr.OPSubtype, true)) return TMHEnd::Finish;
  if (g) {
    F.SpareInfo = KrnStateToStr(kGprsLostState);
    mhr.AddInfo = &F.SpareInfo;
  }
  const std::int32_t r = UpdateChannel(F, 1, 1029);
  if ((r & 1) == 0) return NoOtherChannel(F, g);
  // The table moved to another channel: the device is polled over it at once.
  if (g) {
    mhr.EventCode = 301;
    WriteMode8(F);
    const std::int32_t command =
        mhr.QueryCmdCode >= 1 && mhr.IsOperatorCmdAnswer ? +mhr.QueryCmdCode : kPollCommand;
    KrnBuildAndRunCommand(mhr.cust_id, mhr.OP_id, command, F.DM, 0, 0, 0, 0, Format(";flag=%d;", 2), true, 0);
  } else {
    KrnBuildAndRunCommand(mhr.cust_id, mhr.OP_id, kPollCommand, F.DM, 0, 0, 0, 0, "", true, 0);
  }
  return TMHEnd::Finish;
}

TMHEnd CurrentChannelRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = 300;
  mhr.EventClass = 0x41000;
  if (Level() >= 2) F.EvText = "Устранение аварии тек.канала связи";
  WriteMode8(F);
  StoreConnection(F, UpdateChannel(F, 8, 3));
  CardMachine(F);
  return TMHEnd::Finish;
}

TMHEnd ChannelFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = 301;
  if (Level() < 2) {
    mhr.EventClass = 0x42000;
  } else {
    mhr.EventClass = 0x44000;
    F.EvText = "Авария канала связи";
  }
  WriteMode8(F);
  UpdateChannel(F, 1, 1);
  return TMHEnd::Finish;
}

TMHEnd ChannelRecovery(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = 300;
  mhr.EventClass = 0x41000;
  if (Level() >= 2) F.EvText = "Устранение аварии канала связи";
  WriteMode8(F);
  StoreConnection(F, UpdateChannel(F, 8, 1));
  return TMHEnd::Finish;
}

}  // namespace channel_msgs
}  // namespace

TTrelxServiceEvent TrelxServiceEvent(std::uint8_t Kind, std::uint8_t Value) {
  TTrelxServiceEvent e;
  e.Known = true;
  switch (Kind) {
    case 1: {
      static const char* const kAlgorithms[] = {"не работает", "только слушает", "cлушает и подменяет",
                                                "всегда подменяет"};
      e.EventCode = 350;
      e.EventClass = 0x40000;
      if (Value > 3) {
        e.Text = std::to_string(Value);
        return e;
      }
      e.Text = Format("%d - %s", +Value, kAlgorithms[Value]);
      e.State = Value <= 1 ? 2 : 8;
      e.Mode = 1;
      e.KeepResult = Value >= 2;
      return e;
    }
    case 2:
      e.EventCode = 353;
      e.EventClass = 0x40000;
      if (Value > 1) {
        e.Text = std::to_string(Value);
        return e;
      }
      e.Text = Value == 0 ? "основной канал" : "резервный канал";
      e.State = 8;
      e.Mode = 1;
      e.KeepResult = true;
      return e;
    case 3:
      e.EventCode = 355;
      e.EventClass = Value == 0 ? 0x44000 : 0x41000;
      e.Text = Value == 0 ? "авария" : Value == 1 ? "норма" : "норма(" + std::to_string(Value) + ")";
      e.State = Value == 0 ? 1 : 8;
      e.Mode = 1;
      e.KeepResult = Value != 0;
      return e;
    case 4:
      e.EventCode = 357;
      e.EventClass = Value != 0 ? 0x44000 : 0x41000;
      e.Text = Value != 0 ? "Крышка открыта" : "Крышка закрыта";
      e.State = 8;
      e.Mode = 1;
      e.KeepResult = true;
      return e;
    default:
      return TTrelxServiceEvent{};
  }
}

TTrelxAddress TrelxAddress(std::int64_t PinCode) {
  const auto bytes = static_cast<std::uint64_t>(PinCode);
  const auto at = [&](int I) { return static_cast<std::uint32_t>((bytes >> (8 * I)) & 0xFF); };
  TTrelxAddress a;
  a.Ip = static_cast<std::uint32_t>(bytes & 0xFFFFFFFFu);
  a.Port = static_cast<std::uint16_t>((at(4) << 8) | at(5));
  a.Text = Format("%d.%d.%d.%d:%d", at(0), at(1), at(2), at(3), +a.Port);
  return a;
}

TMHEnd pmTrelx_GotMessage(TMHFrame& F) { return channel_msgs::TrelxGotMessage(F); }
TMHEnd pmChannelSessionStarted(TMHFrame& F) { return channel_msgs::SessionStarted(F); }
TMHEnd pmCurrentChannelFailed(TMHFrame& F) { return channel_msgs::CurrentChannelFailed(F); }
TMHEnd pmCurrentChannelRecovery(TMHFrame& F) { return channel_msgs::CurrentChannelRecovery(F); }
TMHEnd pmChannelFailed(TMHFrame& F) { return channel_msgs::ChannelFailed(F); }
TMHEnd pmChannelRecovery(TMHFrame& F) { return channel_msgs::ChannelRecovery(F); }

// Code 327: only the card machine.
TMHEnd pmChannelCardState(TMHFrame& F) {
  xExamineCustStatus3(F.MHR, F.DM, 0);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
