// What a device command's send result means: retry, give up with a failure report, the
// GSM modem's send state, the network driver failure, and the per-result statistics.
#include <algorithm>
#include <cmath>
#include <exception>

#include "framework/base/format.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/interpreter/ravix_cmd_queue.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/transport_results.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kSendStatusFinished = 7;
constexpr std::int32_t kSendStatusResend = 3;
constexpr std::int32_t kSendStatusAtModem = 4;
constexpr std::int32_t kDriverFailure = -999;
constexpr std::int32_t kGsmModemType = 168;
constexpr std::int32_t kGsmModemSubtype = 2;
constexpr std::int32_t kEventCmdFailed = 720;
constexpr std::int32_t kEventCmdTimeout = 721;
constexpr std::int32_t kEventSmsNotSent = 411;
constexpr std::int32_t kEventResend = 839;
constexpr std::int32_t kEventTerminalError = 828;
constexpr std::int32_t kModemEventClass = 0x82100;
constexpr std::int32_t kTerminalEventClass = 0x84100;
constexpr const char* kResultsPlace = "TRavixPacketSender";

std::string ElapsedText(TDateTime Start) {
  const std::int64_t ms = std::max<std::int64_t>(0, std::llround((KrnNow() - Start) * MSecsPerDay));
  return Format("%.02d:%.02d:%.02d:%.03d", static_cast<std::int32_t>(ms / 3600000),
                static_cast<std::int32_t>(ms / 60000 % 60), static_cast<std::int32_t>(ms / 1000 % 60),
                static_cast<std::int32_t>(ms % 1000));
}

PKrnConfigTreeNodeRec2 SenderNode(std::int32_t Id) {
  TkrnObjCh* cache = kc.load();
  return (cache != nullptr && Id > 0) ? cache->Get_ObjectById(Id, kResultsPlace) : nullptr;
}

// The first 64 characters of a UTF-8 text.
std::string First64(const std::string& Text) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if ((static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80 && ++chars > 64) return Text.substr(0, i);
  }
  return Text;
}

}  // namespace

void SetDeviceLastCmd(std::int32_t DevId, std::int32_t Result) {
  if (const PKrnConfigTreeNodeRec2 node = SenderNode(DevId)) {
    node->ObjInfo.LastSentCmdDT = KrnNow();
    node->ObjInfo.LastSentCmdResult = Result;
  }
}

bool IsGsmModemReady(std::int32_t ModemId, std::int32_t& SendState, std::int32_t& Busy) {
  SendState = -1;
  Busy = -1;
  const PKrnConfigTreeNodeRec2 node = SenderNode(ModemId);
  if (node == nullptr) return true;
  SendState = node->ObjInfo.LastSentCmdResult;
  Busy = NodeLoad(node->LastPmCode);
  const double sinceMs = (KrnNow() - node->ObjInfo.LastSentCmdDT) * MSecsPerDay;
  if (Busy != 0) {
    const std::int32_t nmtik = node->ObjInfo.LayoutA.NMTIK;
    return sinceMs > (nmtik > 0 ? nmtik : 2000);
  }
  const std::int32_t nmtws = node->ObjInfo.LayoutA.NMTWS;
  if (sinceMs > 1000.0 * (nmtws > 0 ? nmtws : 30)) return true;
  const std::int32_t state = (SendState >> 16) & 0xFF;
  return state >= 1 && state <= 3;
}

bool UpdateSMSBMCmdResult(std::int32_t ServerId, std::int32_t ModemId, std::int32_t ErrorFlag,
                          std::int32_t Code, std::int32_t Busy) {
  try {
    PKrnConfigTreeNodeRec2 node = SenderNode(ModemId);
    if (node == nullptr) node = SenderNode(ServerId);
    if (node == nullptr) return false;
    node->ObjInfo.LastSentCmdDT = KrnNow();
    if (Busy != -1) NodeStore(node->LastPmCode, Busy);
    std::int32_t state = 0;
    std::int32_t result = 0;
    if (NodeLoad(node->LastPmCode) != 0) {
      state = 2;
    } else if (!(ErrorFlag == -1 && Code == -1)) {
      result = (Code & 0xFF) << 8;
      if (ErrorFlag != 0) {
        result |= ErrorFlag & 0xFF;
        state = Code == 29 ? 3 : 2;
        KrnQueueLogEvent(ModemId > 0 ? ModemId : ServerId, KrnAppObjId.load(), kEventTerminalError, -1,
                         kTerminalEventClass, -1, -1, Format("Код=%d", Code), 0, 0);
      } else {
        state = 1;
      }
    }
    node->ObjInfo.LastSentCmdResult = result | (state << 16);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("TRavixPacketSender.UpdateSMSBMCmdResult", E.what());
    return false;
  }
}

bool TRavixCmdQueue::CheckRavixSentResult(TKrnCmdQueueHandlerRec& Cmd, bool LuidMode) {
  try {
    Cmd.LastTryDT = KrnNow();
    const std::int32_t r = Cmd.ravix_res;
    const auto retry = [&] {
      Cmd.STATUS = kSendStatusResend;
      if (++Cmd.tries >= Cmd.MaxTryCnt) Cmd.STATUS = kSendStatusFinished;
    };
    if (r == 0) Cmd.STATUS = kSendStatusFinished;
    else if (r < 0 || r == 128 || r == 143 || r == 146 || r == 147) retry();
    else if (LuidMode) Cmd.STATUS = kSendStatusFinished;
    else retry();
    return Cmd.STATUS == kSendStatusFinished;
  } catch (const std::exception& E) {
    KrnLogError("TRavixPacketSender.CheckRavixSentResult", E.what());
    return false;
  }
}

bool TRavixCmdQueue::HandleGsmModemState(TKrnCmdQueueHandlerRec& Cmd, std::int32_t, bool& SkipDevice) {
  std::int32_t word = -1;
  std::int32_t busy = -1;
  if (!IsGsmModemReady(Cmd.OK_id, word, busy)) {
    SkipDevice = true;
    return false;
  }
  if (word != -1 && (Cmd.STATUS == kSendStatusResend || Cmd.STATUS == kSendStatusAtModem)) {
    const std::int32_t state = (word >> 16) & 0xFF;
    bool finished = state != 2;
    if (state == 2) finished = --Cmd.tries <= 0;
    if (finished) {
      FinishGsmCommand(Cmd, state);
      Cmd.STATUS = kSendStatusFinished;
      return false;
    }
  }
  return true;
}

void TRavixCmdQueue::FinishGsmCommand(TKrnCmdQueueHandlerRec& Cmd, std::int32_t SendState) {
  const PKrnConfigTreeNodeRec2 modem = SenderNode(Cmd.OK_id);
  if (modem != nullptr) {
    if (modem->ObjInfo.QueueCount > 0) --modem->ObjInfo.QueueCount;
    if (SendState == 1) ++modem->ObjInfo.ProcessedCount;
  }
  if (SendState == 1) return;
  const std::int32_t word = modem != nullptr ? static_cast<std::int32_t>(modem->ObjInfo.LastSentCmdResult) : 0;
  const std::int32_t modemCode = (word >> 8) & 0xFF;
  const std::int32_t busy = modem != nullptr ? NodeLoad(modem->LastPmCode) : 0;
  std::int32_t event = kEventCmdFailed;
  std::string text;
  if (SendState == 0) {
    event = kEventCmdTimeout;
  } else if (modemCode != 0) {
    text = "K=" + std::to_string(modemCode) + ";";
  } else if (busy != 0) {
    text = KrnRavixResultToStr(busy) + ";";
  }
  text += CmdBytesForLog(Cmd, false);
  std::int32_t card = Cmd.custID;
  std::int32_t object = Cmd.OP_id > 0 ? Cmd.OP_id : (Cmd.OK_id > 0 ? Cmd.OK_id : Cmd.BSS_id);
  if (card <= 0 && Cmd.AuxCustId > 0) {
    card = Cmd.AuxCustId;
    text = Cmd.GetAuxTextInfo() + " " + text;
    event = kEventSmsNotSent;
    if (TkrnObjCh* cache = kc.load()) {
      const std::int32_t cardObject = cache->Get_ObjIdByCustId(card, kResultsPlace);
      if (cardObject > 0) object = cardObject;
    }
  }
  KrnQueueLogEvent(object, KrnAppObjId.load(), event, -1, kModemEventClass, card, -1, First64(text), KrnNow(), 0);
  const PKrnConfigTreeNodeRec2 node = SenderNode(object);
  std::string data = KrnEventCodeToStr(event);
  if (busy != 0) data += " - " + KrnRavixResultToStr(busy);
  DoUpdateRARMTermInfo(node != nullptr ? node->GetLABEL_() : std::string(), data, object, 0, false, 0xFFFFFFFFu);
  if (Cmd.custID > 0) KrnQueueDropCockedByCode(event, Cmd.custID, std::to_string(modemCode));
}

void TRavixCmdQueue::AfterGsmModemSend(TKrnCmdQueueHandlerRec& Cmd, const std::string& Label) {
  if (Cmd.ravix_res == 0) {
    UpdateSMSBMCmdResult(Cmd.BSS_id, Cmd.OK_id, 0, 0, 0);
    Cmd.STATUS = kSendStatusAtModem;
    return;
  }
  UpdateSMSBMCmdResult(Cmd.BSS_id, Cmd.OK_id, -1, -1, Cmd.ravix_res);
  Cmd.STATUS = kSendStatusResend;
  if (Cmd.tries <= 0) return;
  const std::int32_t object = Cmd.OP_id > 0 ? Cmd.OP_id : (Cmd.OK_id > 0 ? Cmd.OK_id : Cmd.BSS_id);
  const std::string result = KrnRavixResultToStr(Cmd.ravix_res);
  KrnQueueLogEvent(object, KrnAppObjId.load(), kEventResend, -1, kModemEventClass, Cmd.custID, -1, First64(result),
                   KrnNow(), 0);
  DoUpdateRARMTermInfo(Label, KrnEventCodeToStr(kEventResend) + " - " + result, object, 0, false, 0xFFFFFFFFu);
}

void TRavixCmdQueue::AfterLibrarySend(TKrnCmdQueueHandlerRec& Cmd, std::int32_t Number, const std::string& Label,
                                      TDateTime SendStart, bool& SkipDevice) {
  const std::string numberText = Format("%.04d:", Number);
  WriteDevLog(numberText + PadStrToLen(Label, 18, '_', true) + " cmd: " + CmdBytesForLog(Cmd, true) + " (" +
                  ElapsedText(SendStart) + ")",
              0);
  const bool secret = KrnCmdCarriesSecret(Cmd.cmdCode);
  SendDebugInfoToClients2(secret ? nullptr : Cmd.CmdBuf.data(),
                          std::clamp<std::int32_t>(+Cmd.CmdSize, 0, static_cast<std::int32_t>(Cmd.CmdBuf.size())), Label,
                          true, false);
  if (Cmd.mType == Krn_MT_GSM_Ravix) {
    AfterGsmModemSend(Cmd, Label);
    SkipDevice = true;
    return;
  }
  if (!CheckRavixSentResult(Cmd, Cmd.mType == -4)) SkipDevice = true;
  TkrnObjCh* cache = kc.load();
  if (Cmd.ravix_res != 0) {
    WriteDevLog(numberText +
                    PadStrToLen(Label + " Ravix Send result -->> Попытка(" + std::to_string(Cmd.tries) + ")  : ", 30,
                                '_', true) +
                    std::to_string(Cmd.ravix_res) + "       " + KrnRavixResultToStr(Cmd.ravix_res),
                0);
    if (const PKrnConfigTreeNodeRec2 bss = SenderNode(Cmd.BSS_id); bss != nullptr && bss->ObjInfo.ravixport != Cmd.ravix_port) {
      WriteDevLog(numberText + "Ravix Send result ------->> Подправили порт " + std::to_string(Cmd.ravix_port) + " -> " +
                      std::to_string(bss->ObjInfo.ravixport),
                  0);
      Cmd.ravix_port = bss->ObjInfo.ravixport;
    }
  }
  std::uint32_t flags = 0;
  const bool luid = Cmd.mType == -4;
  const bool accepted = KrnCheckRavixSendResult(Cmd.ravix_res, flags, luid, Cmd.ConMode == 1 || Cmd.ConMode == 2);
  if (!accepted) {
    Cmd.STATUS = kSendStatusFinished;
    if ((flags & kRavixSendRetry) == 0 && !luid && cache != nullptr && cache->QueryTrelxComDev(Cmd.OP_id) >= 0)
      flags |= kRavixSendRetry;
    const bool report = luid ? (flags & kRavixSendRetry) != 0
                             : (cache != nullptr && cache->GotValidTrelxChannel(Cmd.OP_id, Cmd.BSS_id));
    if (report) {
      const std::string hex = (luid && Cmd.CmdSize <= 255) ? CmdBytesForLog(Cmd, false) : std::string();
      if ((flags & kRavixSendRetry) != 0) {
        const std::int32_t r = Cmd.ravix_res;
        const std::int32_t failCode = (r == -7 || r == -4 || r == -5) ? 2 : 1;
        KrnQueueCmdFailure(Cmd.OP_id, Cmd.custID, Cmd.BSS_id, kEventCmdFailed, failCode, r, Cmd.cmdCode, hex,
                           Cmd.GetCmdInfo());
      } else {
        KrnQueueCmdErrorEvent(Cmd.OP_id, Cmd.custID, Cmd.BSS_id, kEventCmdFailed, Cmd.ravix_res, Cmd.cmdCode);
      }
    }
  }
  if (Cmd.STATUS == kSendStatusFinished && Cmd.ravix_res != 0 && !luid) {
    const std::string text = accepted ? " Не смогли выполнить команду (кончились попытки " + std::to_string(Cmd.tries) + ")"
                                      : std::string(" Не смогли выполнить команду (прекращено из-за ошибки)");
    std::string whom;
    if (Cmd.custNum > 0) whom = " по карточке Num=" + std::to_string(Cmd.custNum);
    else if (Cmd.custID > 0) whom = " по карточке id=" + std::to_string(Cmd.custID);
    else if (Cmd.OP_id > 0) whom = " по устройству id=" + std::to_string(Cmd.OP_id);
    if (!whom.empty()) KrnLogError(kResultsPlace, text + whom + " ОШИБКА=" + KrnRavixResultToStr(Cmd.ravix_res));
  }
  if ((KrnNow() - LastErrUpdDT) * MSecsPerDay > 60000) {
    SaveErrorC2File();
    LastErrUpdDT = KrnNow();
  }
  if (Cmd.ravix_res == kDriverFailure) ReportDriverFailure(Cmd);
}

void TRavixCmdQueue::ReportDriverFailure(TKrnCmdQueueHandlerRec& Cmd) {
  Cmd.STATUS = kSendStatusFinished;
  KrnLogError("TRavixPackSender", " Обнаружена ошибка драйвера сети! Требуется перезапуск ядра!");
  WriteDevLog("Обнаружена ошибка драйвера сети! Требуется перезапуск ядра!", 0);
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  const std::int32_t from = Cmd.BSS_id > 0 ? Cmd.BSS_id : (Cmd.OK_id > 0 ? Cmd.OK_id : Cmd.OP_id);
  if (from <= 0) return;
  const PKrnConfigTreeNodeRec2 driver = cache->Get_ForerunnerByType(from, 160, kResultsPlace);
  if (driver == nullptr) return;
  const std::string label = driver->GetLABEL_();
  WriteDevLog("Рассылаем уведомления об ошибке драйвера сети(" + label + ")!", 0);
  SendDeviceFailWarningToClients(
      driver->id, Format("Из-за аварии драйвера сети \"%s\" невозможна дальнейшая работа с оборудованием!", label),
      "Требуется перезапустить ядро!!!", "");
}

void TRavixCmdQueue::SaveErrorC2File() {
  try {
    std::string xml = "<RavixPacketStat>";
    for (std::int32_t code = kFirstCountedResult; code <= kLastCountedResult; ++code) {
      const bool ownText = KrnRavixResultToStr(code).find(std::to_string(code)) == std::string::npos;
      if (!ownText && code != -1) continue;
      xml += "<Error><Code>" + std::to_string(code) + "</Code><count>" + std::to_string(ErrorsCount(code)) +
             "</count></Error>";
    }
    xml += "</RavixPacketStat>";
    SendXmlDataToClientsByAcCode2(xml, 99, 0);
  } catch (const std::exception& E) {
    KrnLogError("TRavixPacketSender.SaveErrorC2File", E.what());
  }
}

bool TRavixCmdQueue::GetCmdStatistics(std::int32_t WaitingInBuffer) {
  DoGettingCmdStats.store(true);
  try {
    constexpr const char* kLog = "RavixCmdQueueInfo";
    constexpr const char* kHead = "******* Ravix command queue info ********";
    WriteToNamedLog(kLog, kHead, true, 0);
    std::lock_guard lock(IntBufCS);
    const std::int32_t count = fCmdsCount.load();
    WriteToNamedLog(kLog, Format("External command queue count - %d", WaitingInBuffer), false, 0);
    WriteToNamedLog(kLog, Format("Current command number - %d", fCmd_Id.load()), false, 0);
    WriteToNamedLog(kLog, Format("Internal command queue count - %d", count), false, 0);
    TkrnObjCh* cache = kc.load();
    const auto describe = [&](std::int32_t Id, const char* Fallback) {
      std::string text;
      if (cache == nullptr || !cache->Get_ObjInfoStr(Id, text, true)) text = Fallback + std::to_string(Id);
      return text;
    };
    std::string line;
    std::int32_t groupBss = 0;
    std::int32_t groupKey = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      const TEntry& e = fCmds[i];
      if (e.Cmd == nullptr) continue;
      if (!line.empty() && e.BSS_Id == groupBss && e.DevKey == groupKey) {
        line += "," + std::to_string(e.CmdNum);
        continue;
      }
      if (!line.empty()) WriteToNamedLog(kLog, line + "}", false, 0);
      groupBss = e.BSS_Id;
      groupKey = e.DevKey;
      line = Format("СБС:%s OK(ОП):%s {%d", describe(e.BSS_Id, "BSS_Id="), describe(e.DevKey, "OK_Id="), e.CmdNum);
    }
    if (!line.empty()) WriteToNamedLog(kLog, line + "}", false, 0);
    WriteToNamedLog(kLog, kHead, true, 0);
  } catch (const std::exception& E) {
    KrnLogError("TRavixPacketSender.GetCmdStatistics", E.what());
  }
  DoGettingCmdStats.store(false);
  return false;
}

}  // namespace qardoa::krn
