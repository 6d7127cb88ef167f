#include "kernel/alarms/sms_senders.h"

#include <algorithm>
#include <exception>

#include "framework/base/format.h"
#include "framework/kernelsvc/xml_utils.h"
#include "framework/text/utf8_chars.h"
#include "kernel/alarms/sms_notify_thread.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_info/kernel_info_fields.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/gsm/gsm_msg_handler.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kTerminalType = 168;
constexpr std::int32_t kTerminalSubtype = 2;
constexpr std::size_t kSenderNameMax = 70;
constexpr std::int32_t kSmsSentEvent = 410;
constexpr std::uint32_t kSmsSentClass = 0x40000;

std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
  for (std::size_t at = Text.find(From); at != std::string::npos; at = Text.find(From, at + To.size()))
    Text.replace(at, From.size(), To);
  return Text;
}

std::string OneLine(std::string Text) {
  for (char& c : Text)
    if (c == '\n' || c == '\r') c = ' ';
  return Text;
}

}  // namespace

bool IsSenderBusy(const TRecSenderSMS& Sender) {
  return Sender.count_queue > kSenderMaxQueue || (Sender.count_send <= Sender.count_send_prev && Sender.count_queue > 0);
}

std::vector<std::string> SplitSmsText(const std::string& Text, std::int32_t Limit) {
  const std::u32string chars = Utf8ToChars(Text);
  const std::size_t n = chars.size();
  const std::size_t limit = static_cast<std::size_t>(std::max<std::int32_t>(Limit, 7));
  if (n <= limit) return {Text};
  const std::u32string dots = U"...";
  std::vector<std::string> parts;
  std::size_t at = limit - 3;
  parts.push_back(CharsToUtf8(chars.substr(0, at) + dots));
  while (n - at > limit - 3) {
    parts.push_back(CharsToUtf8(dots + chars.substr(at, limit - 6) + dots));
    at += limit - 6;
  }
  parts.push_back(CharsToUtf8(dots + chars.substr(at)));
  return parts;
}

std::vector<TRecSenderSMS> TKrnGsmNotify::Senders() {
  std::lock_guard lock(fSendersLock);
  return arrSender;
}

void TKrnGsmNotify::SetLastUseSender(std::int32_t Value) {
  std::lock_guard lock(fSendersLock);
  lastUseSender = Value;
}

void TKrnGsmNotify::AddToArray(const TKrnConfigTreeNodeRec2& Terminal, const std::string& Name, std::uint8_t Usage,
                               bool Translit, std::vector<TOldSender>& Old, std::int32_t NotedLastId,
                               std::int64_t NotedSeconds) {
  try {
    TRecSenderSMS s;
    s.id = Terminal.id;
    s.type_ = 0;
    s.use_for_notify = Usage;
    s.wait = 0;
    s.fnameBK = SmsLeft(Name, static_cast<std::int32_t>(kSenderNameMax));
    s.translit = Translit;
    s.dtUpdate = KrnNow();
    bool isNew = true;
    for (TOldSender& o : Old) {
      if (o.Id != Terminal.id) continue;
      s.count_send_prev = o.CountSend;
      o.Seen = true;
      isNew = false;
      break;
    }
    if (isNew) s.count_send_prev = -1;
    if (Usage > 0) ++activeSender;
    std::int32_t queued = 0;
    std::int32_t sent = 0;
    if (TkrnObjCh* cache = kc.load()) cache->Get_TerminalCounters(Terminal.id, queued, sent);
    s.count_queue = queued;
    s.count_send = sent;
    arrSender.push_back(s);
    if (Terminal.id == NotedLastId) lastUseSender = static_cast<std::int32_t>(arrSender.size()) - 1;
    if (isNew) {
      LogInform(Format("Добавлен терминал подключенный к \"%s\" (id терминала - %d) в список терминалов для отправки",
                       s.fnameBK, s.id));
      if (Usage == kSenderFallback)
        LogInform(Format("Внимание у терминала подключенного к \"%s\" (id терминала - %d) в списке \"Исходящие SMS\" "
                         "не отмечен пункт \"SMS уведомления (SMS ответы на команды ХО)\".",
                         s.fnameBK, s.id));
    }
    if (NotedSeconds > 0) {
      if (s.count_queue > kSenderMaxQueue)
        LogInform(Format("В очереди у \"%s\" (id = %d) %d SMS (максимум очереди %d SMS)", s.fnameBK, s.id,
                         s.count_queue, kSenderMaxQueue));
      if (s.count_send_prev >= s.count_send && s.count_queue > 0)
        LogInform(Format("За %d секунд через \"%s\" (id = %d) не было отправлено ни одного SMS в очереди %d SMS)",
                         static_cast<std::int32_t>(NotedSeconds), s.fnameBK, s.id, s.count_queue));
    }
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.AddSenderOnArray->AddToArray ->", e.what());
  }
}

std::int32_t TKrnGsmNotify::AddSenderOnArray() {
  LogExt("Начало процесса обновления списка терминалов для отправки");
  std::lock_guard lock(fSendersLock);
  try {
    const TDateTime now = KrnNow();
    const std::int64_t notedSeconds =
        arrSender.empty() ? 0 : static_cast<std::int64_t>((now - arrSender.front().dtUpdate) * 86400.0);
    const std::int32_t notedLastId =
        lastUseSender >= 0 && lastUseSender < static_cast<std::int32_t>(arrSender.size()) ? arrSender[lastUseSender].id
                                                                                            : -1;
    std::vector<TOldSender> old;
    for (const TRecSenderSMS& s : arrSender) old.push_back({s.id, s.count_send, s.fnameBK, false});
    arrSender.clear();
    lastUseSender = -1;
    activeSender = 0;
    TkrnObjCh* cache = kc.load();
    std::optional<TKrnConfigTreeNodeRec2> fallback;
    std::string fallbackName;
    std::int32_t fallbackAncestor = 0;
    bool fallbackTranslit = true;
    const Tabc ids = cache != nullptr ? cache->Get_ObjectsIdsByTypeSubType(kTerminalType, kTerminalSubtype, kGsmNotifyThrName)
                                      : Tabc();
    for (const std::int32_t id : ids) {
      const std::optional<TKrnConfigTreeNodeRec2> node = NodeCopy(id);
      if (!node || !cache->Get_IsOurDevice(id, kGsmNotifyThrName)) continue;
      PKrnConfigTreeNodeRec2 anc = cache->Get_ForerunnerByType(id, 159, kGsmNotifyThrName);
      if (anc == nullptr) anc = cache->Get_ForerunnerByType(id, 164, kGsmNotifyThrName);
      if (anc == nullptr) continue;
      const std::optional<TKrnConfigTreeNodeRec2> ancestor = NodeCopy(anc->id);
      if (!ancestor || ancestor->ObjInfo.ravixport == 0) continue;
      bool translit = true;
      {
        auto moduleLock = LockModule();
        if (TDM_44* dm = Module()) translit = !dm->xIsCyrillicSMS_Valid(id);
      }
      if ((node->ObjInfo.LayoutA.SomeFlags & 1) != 0) {
        AddToArray(*node, ancestor->GetLABEL_(), kSenderMarked, translit, old, notedLastId, notedSeconds);
      } else {
        fallback = node;
        fallbackName = ancestor->GetLABEL_();
        fallbackAncestor = ancestor->id;
        fallbackTranslit = translit;
      }
    }
    if (arrSender.empty() && fallback && fallback->id > 0 && fallbackAncestor > 0)
      AddToArray(*fallback, fallbackName, kSenderFallback, fallbackTranslit, old, notedLastId, notedSeconds);
    for (const TOldSender& o : old) {
      if (o.Seen) continue;
      LogInform(Format("Удален терминал подключенный к \"%s\" (id терминала - %d) из списка терминалов для отправки",
                       o.Name, o.Id));
    }
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.AddSenderOnArray ->", e.what());
  }
  LogExt(Format("Завершение процесса обновления списка терминалов для отправки. Количество терминалов в списке - %d.",
                static_cast<std::int32_t>(arrSender.size())));
  return static_cast<std::int32_t>(arrSender.size());
}

std::int32_t TKrnGsmNotify::GetSenderId() {
  try {
    std::lock_guard lock(fSendersLock);
    const std::int32_t n = static_cast<std::int32_t>(arrSender.size());
    if (activeSender == 0 || n == 0) return -1;
    if (lastUseSender < 0 || lastUseSender >= n) lastUseSender = 0;
    std::int32_t firstUsable = -1;
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t i = (lastUseSender + k) % n;
      const TRecSenderSMS& s = arrSender[static_cast<std::size_t>(i)];
      if (s.use_for_notify == kSenderUnusable) continue;
      if (!IsSenderBusy(s)) return i;
      if (firstUsable < 0) firstUsable = i;
    }
    return firstUsable;
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.GetSenderId ->", e.what());
  }
  return -1;
}

bool TKrnGsmNotify::SendSMS(const std::string& Text, const std::string& Phone, std::int32_t pmCode,
                            const TSenderBackwards& Backwards, std::int32_t SenderIndex, std::int32_t Limit,
                            std::int32_t IdDevice, std::int32_t IdCust, std::int32_t IdXo,
                            std::int32_t MergedCount) {
  if (Text.empty()) return false;
  try {
    TRecSenderSMS sender;
    {
      std::lock_guard lock(fSendersLock);
      if (SenderIndex < 0 || SenderIndex >= static_cast<std::int32_t>(arrSender.size())) return false;
      sender = arrSender[static_cast<std::size_t>(SenderIndex)];
    }
    const bool secret = pmCode == kNotifyLoginData;
    const bool answer = secret && Backwards.fValid;
    std::string text = Text;
    if (!sender.translit && text.find("№") != std::string::npos) {
      text = ReplaceAll(text, "№", "#");
      LogExt("Заменили в SMS все символы № на #");
    }
    const std::vector<std::string> parts = SplitSmsText(text, Limit);
    const std::string via = Format(" через терминал подключеный к \"%s\" (id терминала = %d).", sender.fnameBK, sender.id);
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::string& part = parts[k];
      const std::string eventText = secret ? Phone + kLoginDataSubstitute : Phone + "--" + OneLine(part);
      const std::string shown = secret ? eventText : part;
      const std::string partNo = parts.size() > 1 ? Format(" (часть %d)", static_cast<std::int32_t>(k + 1)) : "";
      std::string head = Format("SMS на телефон %s%s (cимволов в SMS: %d", Phone, partNo, SmsLength(part));
      if (MergedCount > 1) head += Format(", количество объеденных уведомлений: %d", MergedCount);
      head += ")\n---\n" + shown + "\n---\n" + Format("id_device = %d;", IdDevice);
      TKrnEventHandlerRec rec{};
      rec.DevId = -1;
      rec.ComDevId = sender.id;
      rec.UT_id = -1;
      rec.SetaeEventName(Phone + "--" + part);
      rec.cust_id = IdCust;
      rec.Setpass(Phone);
      TGSMMsgHandler* gsm = ThruGSMMsgHandler.load();
      if (gsm == nullptr) {
        LogInform("Не удалось отправить " + head + via + "\nНе создан поток GSMMsgHandler.\n---");
        if (answer) Backwards.ReturnStatus(sasModuleNotReady, "", "<LOG>Не создан поток GSMMsgHandler</LOG>");
        continue;
      }
      if (!gsm->GSMCmdBuilder(rec, 0)) {
        LogInform("Не удалось отправить " + head + via + "\nОшибка при добавлении в очередь GSMCmdBuilder.\n---");
        if (secret && Backwards.fValid)
          Backwards.ReturnStatus(sasSendFailed, "", "<LOG>Ошибка при добавлении в очередь GSMCmdBuilder</LOG>");
        continue;
      }
      {
        auto moduleLock = LockModule();
        if (TDM_44* dm = Module())
          dm->xLogEvent(secret ? sender.id : IdDevice, KrnAppObjId.load(), kSmsSentEvent, -1, kSmsSentClass, IdCust,
                        IdXo, eventText);
      }
      LogInform("Отправлено " + head +
                Format(" отправлено через терминал подключеный к \"%s\" (id терминала = %d)", sender.fnameBK,
                       sender.id) +
                "\n---");
      if (answer)
        Backwards.ReturnStatus(
            sasSent, "",
            kxml::XmlElement(kxml::XmlIntElement(sender.id, "ID") + kxml::XmlElement(sender.fnameBK, "NAME"),
                             "TERMINAL"));
    }
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.SendSMS ->", e.what());
  }
  return true;
}

}  // namespace qardoa::krn
