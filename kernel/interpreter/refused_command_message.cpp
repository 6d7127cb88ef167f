// Codes 0 and 28: the empty message and the refused command.
#include "kernel/interpreter/refused_command_message.h"

#include <array>
#include <string>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kCommandAnswerAwaited = 1280;

constexpr std::array<const char*, 7> kDeviceRefusalTexts{
    "Неизвестная ошибка",
    "Занято",
    "Неизвестный код команды",
    "Неправильный формат или длина пакета",
    "Невозможно передать сообщение",
    "Команда не поддерживается",
    "Объект под охраной",
};

bool IsRefusalTextKind(std::int32_t QardoType) { return QardoType == 18 || QardoType == 30 || QardoType == 31; }

// Commands whose refusal goes back as a parameter or command result.
bool IsParamCommand(std::int32_t Cmd) { return Cmd == 48 || Cmd == 49 || Cmd == 50 || Cmd == 96 || Cmd == 97; }

void ReportRefusal(TMHFrame& F, std::int32_t Dev) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::string& text = F.EvText;
  if (mhr.IsOperatorCmdAnswer && IsParamCommand(mhr.QueryCmdCode)) {
    if ((mhr.QueryCmdCode == 48 || mhr.QueryCmdCode == 49) && IsRefusalTextKind(mhr.QardoType))
      SendDeviceParamStuffToClients(Dev, -1, "-1", mhr.QueryCmdCode == 49, text, false);
    else
      SendDeviceCmdResultToClients(Dev, false, text, {});
    TkrnObjCh* cache = kc.load();
    if (!text.empty() && cache)
      DoUpdateRARMTermInfo(cache->Get_LabelByObjId(mhr.OP_id), text, mhr.Master_id, 0, false, kNoLink32);
    return;
  }
  if (mhr.IsOperatorCmdAnswer) {
    SendActionResultToClients(mhr.cust_id, -1, -1, false, {}, text, -1, 0, 0);
    return;
  }
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  std::int32_t awaited = 0;
  if (!cocked || !cocked->FindAndDropCE_ByDevIdAndAEC(Dev, kCommandAnswerAwaited, true, awaited)) return;
  mhr.QueryCmdCode = awaited;
  SendDeviceCmdResultToClients(Dev, false, text, {});
}

}  // namespace

std::string RadioModuleRefusalText(std::uint32_t Code) {
  const std::int32_t tag = static_cast<std::int32_t>(Code & 0xFF);
  const std::int32_t kind = static_cast<std::int32_t>((Code >> 8) & 0xFF);
  const std::int32_t third = static_cast<std::int32_t>((Code >> 16) & 0xFF);
  switch (kind) {
    case 1: return Format("Неизвестный код тега #%d", tag);
    case 2: return Format("Неверный размер тега #%d", tag);
    case 3: return Format("Неверная версия тега #%d,д.б.>=%d", tag, third);
    case 4: return Format("Ошибка в значении тега #%d, №%d", tag, third);
    default: return Format("Неизвестный код ошибки %d тега #%d", kind, tag);
  }
}

std::string DeviceRefusalText(std::uint8_t ErrorCode) {
  return ErrorCode < kDeviceRefusalTexts.size() ? kDeviceRefusalTexts[ErrorCode] : std::string();
}

// Code 0: the message is not interpreted; the common tail still runs.
TMHEnd pmUnknownMessage(TMHFrame& F) {
  F.Result = -1;
  return TMHEnd::Finish;
}

// Code 28.
TMHEnd pmUnknownCmdReceived(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::uint32_t code = AerCodeValue(mhr);
  mhr.EventClass = 0x42000;
  if (IsDevSubtype700to722(mhr.OPType, mhr.OPSubtype, true, false) && code != 0) {
    mhr.EventCode = 720;
    F.EvText = RadioModuleRefusalText(code);
  } else if (IsRefusalTextKind(mhr.QardoType)) {
    mhr.EventCode = 720;
    F.EvText = DeviceRefusalText(static_cast<std::uint8_t>(code & 0xFF));
  } else {
    mhr.EventCode = 519;
  }
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  ReportRefusal(F, mhr.SlaveId >= 1 ? mhr.SlaveId : mhr.OP_id);
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
