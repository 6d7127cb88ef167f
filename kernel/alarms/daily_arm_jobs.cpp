// The arm-state checker's two daily jobs: the manual-arm poll and the long-term-guard flag,
// with the state texts of both.
#include "kernel/alarms/daily_arm_jobs.h"

#include <cmath>
#include <exception>

#include "framework/base/format.h"
#include "kernel/alarms/cust_state_checker.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/feeds/card_record_feeds.h"
#include "kernel/feeds/event_feed_sends.h"
#include "kernel/globals/cust_checker_flags.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/state_codes.h"
#include "kernel/webclient/wardex_notices.h"

namespace qardoa::krn {

namespace {

constexpr TDateTime kTestModeRepeat = 2.0 / 1440;
constexpr TDateTime kPollAbandonAfter = 60.0 / 86400;
constexpr std::int32_t kDOCardsPerPass = 16;
constexpr std::int32_t kEquipmentFailurePot = 14;
constexpr std::uint32_t kKernelClass = 0x200000;
constexpr const char* kArmedPollInfo = "Проверка взятых \"ручных\" УО";
constexpr const char* kDOInfo = "Автоматическая установка флага ДО";

std::string CheckerCardNumber(std::int32_t CustId) {
  TkrnCustsCh* cards = kcusts.load();
  return cards != nullptr ? cards->Get_CustNumStrById(CustId) : std::string();
}

std::string CheckerQuoted(const std::string& Text) { return "\"" + Text + "\""; }

void CheckerKernelEvent(TDM_44& DM, std::int32_t Code, const std::string& Info) {
  DM.xLogEvent(KrnAppObjId.load(), KrnAppObjId.load(), Code, -1, kKernelClass, -1, -1, Info);
}

bool CheckerModuleNode(const TKrnConfigTreeNodeRec2& N) {
  return IsDevSubtype700to722Ex(N.objType, N.ObjSubtype, false) && !IsDevSubtype700to702(N.objType, N.ObjSubtype);
}

// The state text of a daily job.
std::string DailyStateText(bool On, const char* OnText, const char* OffText, TDateTime TimeOfDay,
                           const TDateTime Last, std::int32_t DayCount, std::int32_t Idx, std::int32_t Cnt,
                           const std::string& LastInfo) {
  if (!On) return OffText;
  const bool test = KrnCustCheckerTestMode.load();
  std::string text = std::string(OnText) + (test ? "(тестовый режим)" : ".") + "\r\n";
  if (Cnt < 1) {
    const TDateTime today = std::floor(KrnNow());
    TDateTime planned = test ? Last + kTestModeRepeat : today + TimeOfDay;
    if (!test && DayCount >= 1) planned += 1;
    text += "Срок планового запуска - " + DateTimeToStr(planned) + ".";
  } else {
    text += Format("Сейчас выполняется(Всего карточек - %d, выполнено %.2f%%).", Cnt,
                   static_cast<double>(Idx) * 100.0 / Cnt);
  }
  if (!LastInfo.empty()) text += "\r\n" + LastInfo;
  return text;
}

}  // namespace

void CustCheckerLog(const std::string& Text) {
  if (KrnLogCustChecker.load()) WriteToNamedLog("CustChecker", Text, true, 0);
}

bool CopyCachedCard(TkrnCustsCh& Cards, std::int32_t CustId, TKrnCustRec& Card) {
  const PKrnCustRec card = Cards.Get_CustById(CustId);
  if (card == nullptr) return false;
  auto lock = Cards.LockCard(card);
  Card = *card;
  return true;
}

std::string CheckerDuration(double Span) {
  const std::string text = Span > 0 ? DurationToStr(Span) : std::string();
  return text.empty() ? "менее 1 сек." : text;
}

bool TKrnThrCustStateChecker::DailyJobDue(TDateTime Last, std::int32_t& DayCount, TDateTime TimeOfDay) const {
  const TDateTime now = KrnNow();
  if (KrnCustCheckerTestMode.load()) return Last + kTestModeRepeat < now;
  const TDateTime today = std::floor(now);
  if (Last < today) DayCount = 0;
  return DayCount < 1 && today + TimeOfDay < now;
}

void TKrnThrCustStateChecker::ManualArmPoll(TDM_44& DM) {
  TkrnCustsCh* cards = kcusts.load();
  if (cards == nullptr || !parManualTacticCheckOn.load() ||
      !DailyJobDue(FLastCustStateCheckDT, ThisDayArmedCheck, parManualTacticCheckTime.load())) {
    CCL_Idx = CCL_Cnt = 0;
    fPolledCust = -1;
    return;
  }
  SetExecPosition(100);
  if (CCL_Cnt < 1) {
    CheckedCL.clear();
    cards->GetRTCustsForArmedChecking(&CheckedCL);
    CCL_Cnt = static_cast<std::int32_t>(CheckedCL.size());
    CCL_Idx = 0;
    if (CCL_Cnt > 0) {
      fArmedRunStart = KrnNow();
      fArmedChecked = fArmedNotArmed = 0;
      KrnLogInfo(Format("Запуск процедуры проверки взятых \"ручных\" УО (всего карточек - %d).", CCL_Cnt));
      CheckerKernelEvent(DM, 139, kArmedPollInfo);
      CustCheckerLog(Format("Получен список карточек для проверки взятых(%d).", CCL_Cnt));
    } else {
      CustCheckerLog("Ошибка запроса списка карточек для проверки взятых.");
    }
  }
  if (fPolledCust > 0) CheckPolledCard(DM);
  while (fPolledCust < 0 && CCL_Idx < CCL_Cnt && !Paused()) PollNextCard(DM);
  if (CCL_Idx >= CCL_Cnt && fPolledCust < 0) FinishArmedRun(DM);
}

void TKrnThrCustStateChecker::CheckPolledCard(TDM_44&) {
  ++fWork;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  const bool waiting = cocked != nullptr && cocked->GetCockedByAECODECustId(fPolledCust, kManualArmPollAwaited) >= 0;
  const std::string number = CheckerCardNumber(fPolledCust);
  if (!waiting) {
    ++fArmedChecked;
    TKrnCustRec card{};
    const bool found = kcusts.load() != nullptr && CopyCachedCard(*kcusts.load(), fPolledCust, card);
    CustCheckerLog(Format("Завершение проверки карточки №%s, состояние \"%s\".", number.c_str(),
                          found ? KrnStateToStr(static_cast<std::uint32_t>(card.CustStatus)).c_str() : ""));
    if (!found || card.CustStatus != 2) ++fArmedNotArmed;
    fPolledCust = -1;
  } else if (KrnNow() - fPollStart > kPollAbandonAfter) {
    CustCheckerLog(Format("Проверка карточки №%s(CustId=%d) - таймер \"завис\"!", number.c_str(), fPolledCust));
    fPolledCust = -1;
  }
}

void TKrnThrCustStateChecker::PollNextCard(TDM_44& DM) {
  SetExecPosition(120);
  const std::int32_t id = CheckedCL[static_cast<std::size_t>(CCL_Idx++)];
  TkrnObjCh* objects = kc.load();
  const std::string number = CheckerCardNumber(id);
  const auto skip = [&](const std::string& Why) {
    CustCheckerLog(Format("Пропускаем проверку карточки №%s(CId=%d) - %s.", number.c_str(), id, Why.c_str()));
  };
  TKrnCustRec card{};
  if (!CopyCachedCard(*kcusts.load(), id, card)) return skip("карточка не найдена");
  const std::string state = KrnStateToStr(static_cast<std::uint32_t>(card.CustStatus));
  if (card.CustStatus != 2) return skip("состояние карточки - " + CheckerQuoted(state));
  if (objects == nullptr || !objects->Get_IsActiveDeviceByCustId(id, DM.thrname) ||
      !objects->Get_IsOnlineDevice2(card.ObjId, DM.thrname))
    return skip("оборудование отключено или в аварии");
  if (xGetAlarmIdByCustID(DM, id, kEquipmentFailurePot) != 0) {
    CustCheckerLog(Format("Пропускаем проверку карточки №%s(CId=%d) (\"%s\") - %s.", number.c_str(), id,
                          state.c_str(), "уже в стакане аварий оборудования"));
    return;
  }
  fPolledCust = id;
  fPollStart = KrnNow();
  ++fWork;
  std::int32_t device = objects->Get_ObjIdByCustId(id, DM.thrname);
  if (device < 1) device = card.ObjId;
  CustCheckerLog(Format("Запуск проверки карточки №%s(CId=%d).......", number.c_str(), id));
  KrnBuildAndRunCommand(id, device, kManualArmPollCommand, DM);
}

void TKrnThrCustStateChecker::FinishArmedRun(TDM_44& DM) {
  FLastCustStateCheckDT = KrnNow();
  ++ThisDayArmedCheck;
  if (CCL_Cnt < 1) return;
  const std::string duration = CheckerDuration(KrnNow() - fArmedRunStart);
  FLastCustStateCheckInfo =
      Format("Последний раз выполнялась %s (всего %d, проверено %d, невзятых %d, длительность %s).",
             DateTimeToStr(fArmedRunStart).c_str(), CCL_Cnt, fArmedChecked, fArmedNotArmed, duration.c_str());
  const std::string line =
      Format("Завершение процедуры проверки взятых \"ручных\" УО (всего %d, проверено %d, невзятых %d,  длительность %s).",
             CCL_Cnt, fArmedChecked, fArmedNotArmed, duration.c_str());
  KrnLogInfo(line);
  CustCheckerLog(line);
  CheckerKernelEvent(DM, 138, kArmedPollInfo);
  CCL_Cnt = CCL_Idx = 0;
}

void TKrnThrCustStateChecker::LongTermGuardJob(TDM_44& DM) {
  TkrnCustsCh* cards = kcusts.load();
  if (cards == nullptr || !parAutoLongTermGuardOn.load() ||
      !DailyJobDue(FLastDOCheck, ThisDayDOCheck, parAutoLongTermGuardTime.load())) {
    DOC_Idx = DOC_Cnt = 0;
    return;
  }
  SetExecPosition(210);
  ++fWork;
  if (DOC_Cnt < 1) {
    DOCL.clear();
    cards->GetCustsForDO_Checking(&DOCL);
    DOC_Cnt = static_cast<std::int32_t>(DOCL.size());
    DOC_Idx = 0;
    if (DOC_Cnt > 0) {
      CustCheckerLog(Format("Получен список карточек для проверки ДО(%d).", DOC_Cnt));
      fDORunStart = KrnNow();
      fDOFlagged = 0;
      KrnLogInfo(Format("Запуск процедуры автоматической установки флага ДО (всего карточек - %d).", DOC_Cnt));
      CheckerKernelEvent(DM, 139, kDOInfo);
    } else {
      CustCheckerLog("Список карточек для проверки ДО пуст.");
    }
  }
  const std::int32_t days = parAutoLongTermGuardDays.load();
  const TDateTime threshold = KrnNow() - days;
  for (std::int32_t n = 0; n < kDOCardsPerPass && DOC_Idx < DOC_Cnt && !Paused(); ++n) {
    SetExecPosition(230);
    std::string sql;
    CheckDOCard(DM, DOCL[static_cast<std::size_t>(DOC_Idx++)], threshold, sql);
  }
  if (DOC_Idx < DOC_Cnt) return;
  FLastDOCheck = KrnNow();
  ++ThisDayDOCheck;
  if (DOC_Cnt < 1) return;
  const std::string duration = CheckerDuration(KrnNow() - fDORunStart);
  FLastDOCheckInfo = Format("Последний раз выполнялась %s (всего %d, установлено %d, длительность %s).",
                            DateTimeToStr(fDORunStart).c_str(), DOC_Cnt, fDOFlagged, duration.c_str());
  KrnLogInfo(Format("Завершение процедуры автоматической установки флага ДО(всего %d, установлено %d, длительность %s).",
                    DOC_Cnt, fDOFlagged, duration.c_str()));
  CustCheckerLog(Format("Автоматическая установка флага ДО: проверено - %d, флаг установлен - %d, длительность %s",
                        DOC_Cnt, fDOFlagged, duration.c_str()));
  DOC_Cnt = DOC_Idx = 0;
  CheckerKernelEvent(DM, 138, kDOInfo);
}

void TKrnThrCustStateChecker::CheckDOCard(TDM_44& DM, std::int32_t CustId, TDateTime Threshold, std::string& Sql) {
  TkrnCustsCh& cards = *kcusts.load();
  TkrnObjCh* objects = kc.load();
  const std::string number = CheckerCardNumber(CustId);
  CustCheckerLog(Format("Проверка ДО карточки №%s(CId=%d) ...", number.c_str(), CustId));
  const auto skip = [&](const std::string& Why) {
    CustCheckerLog(Format("Пропускаем проверку ДО карточки №%s(CId=%d) - %s.", number.c_str(), CustId, Why.c_str()));
  };
  TKrnCustRec card{};
  if (!CopyCachedCard(cards, CustId, card)) return skip("карточка не найдена");
  if ((card.CustAlwaysGuarded & kLongTermGuardBit) != 0) return skip("флаг ДО уже установлен");
  if (card.CustStatus != 2)
    return skip("состояние карточки - " + CheckerQuoted(KrnStateToStr(static_cast<std::uint32_t>(card.CustStatus))));
  if (objects == nullptr || !objects->Get_IsOnlineDevice2(card.ObjId, DM.thrname))
    return skip("оборудование отключено или в аварии");
  std::int32_t counted = CustId;
  TKrnConfigTreeNodeRec2 node{};
  if (objects->Get_ObjectById2(card.ObjId, &node, DM.thrname) && node.objType == 157 && node.ObjSubtype == 411)
    counted = node.cust_id;
  const std::int32_t hours = parAutoLongTermGuardDays.load() * 24;
  Tabc ids;
  const std::int32_t collected = Get_AllCustIdByObj(CustId, ids);
  if (collected == 2 && (card.CustStatusUpdateDT <= Threshold || xIsArmedNotLessThan(DM, counted, hours))) {
    Sql.clear();
    for (const std::int32_t id : ids) {
      if (cards.Get_CustById(id) != nullptr) SetAlwaysGuardedFlag(DM, id, Sql);
    }
    WardexNotyCustsModify(DM.thrname, ids);
    ids.clear();
    // Cards on ordinary time zones get no bit; then there is nothing to write.
    if (!Sql.empty()) KrnQueueQuery(Sql);
    ++fDOFlagged;
    return;
  }
  if (collected == 1) {
    CustCheckerLog(
        Format("Проверка ДО карточки №%s(CId=%d) - охраняются не все шлейфы прибора.", number.c_str(), CustId));
  } else {
    CustCheckerLog(
        Format("Проверка ДО карточки №%s(CId=%d) - охраняется менее %d часов.", number.c_str(), CustId, hours));
  }
}

void TKrnThrCustStateChecker::SetAlwaysGuardedFlag(TDM_44& DM, std::int32_t CustId, std::string& Sql) {
  TkrnCustsCh& cards = *kcusts.load();
  TKrnCustRec card{};
  if (!CopyCachedCard(cards, CustId, card)) return;
  if (card.CustTZId != AlwaysTimeId.load() && card.CustTZId != NeverTimeId.load()) return;
  CustCheckerLog(Format("Устанавливаем флаг ДО для карточки №%s(CId=%d).", CheckerCardNumber(CustId).c_str(), CustId));
  cards.Set_AlwaysGuarded(CustId, 4096);
  xSendAnotherCustById(DM, CustId, true);
  // The other bits of the column stay, as they do in the cache.
  Sql += Sql.empty() ? Format("Update Anothercust Set CUSTALWAYSGUARDED = BIN_OR(CUSTALWAYSGUARDED, 4096), "
                              "Lastcustupdate = Current_timestamp Where (ID_CUST = %d)",
                              CustId)
                     : Format(" OR (ID_CUST = %d)", CustId);
  DM.xLogEvent(card.ObjId, KrnAppObjId.load(), 2010, -1, kKernelClass, CustId, -1,
               Format("автомат(%d часа)", parAutoLongTermGuardDays.load() * 24));
}

bool TKrnThrCustStateChecker::AddCustIdIfArmed(std::int32_t CustId, const char* Kind, Tabc& Ids) {
  TKrnCustRec card{};
  const std::string number = CheckerCardNumber(CustId);
  if (!CopyCachedCard(*kcusts.load(), CustId, card)) {
    CustCheckerLog(Format("  Не найдена карточка №%s(CId=%d, %s).", number.c_str(), CustId, Kind));
    Ids.clear();
    return false;
  }
  CustCheckerLog(Format("  Состояние карточки №%s(CId=%d, %s) - %s.", number.c_str(), CustId, Kind,
                        KrnStateToStr(static_cast<std::uint32_t>(card.CustStatus)).c_str()));
  if (card.CustStatus != 2) {
    Ids.clear();
    return false;
  }
  Ids.push_back(CustId);
  return true;
}

std::int32_t TKrnThrCustStateChecker::Get_AllCustIdByObj(std::int32_t CustId, Tabc& Ids) {
  Ids.clear();
  try {
    TkrnObjCh* objects = kc.load();
    if (objects == nullptr) return 1;
    const std::string thr = "TKrnThrCustStateChecker";
    TKrnConfigTreeNodeRec2 node{};
    PKrnConfigTreeNodeRec2 bound = objects->Get_ObjectByCustId(CustId, thr);
    bool have = bound != nullptr && objects->Get_ObjectById2(bound->id, &node, thr);
    if (have && node.objType != 157) {
      have = objects->Get_ObjectById2(node.parID, &node, thr);
      TKrnConfigTreeNodeRec2 grand{};
      if (have && CheckerModuleNode(node) && objects->Get_ObjectById2(node.parID, &grand, thr)) node = grand;
    }
    if (!have) {
      CustCheckerLog(Format("Формирование списка карточек для установки признака ДО, для карточки №%s(CId=%d) - %s.",
                            CheckerCardNumber(CustId).c_str(), CustId, "не найден объект по номеру карточки"));
      return 1;
    }
    const std::int32_t deviceCard = node.cust_id;
    CustCheckerLog(Format("Формирование списка карточек для установки признака ДО для прибора с карточкой №%s(CId=%d).",
                          CheckerCardNumber(deviceCard).c_str(), deviceCard));
    if (IsDevSubtype200to206(node.objType, node.ObjSubtype)) {
      TKrnConfigTreeNodeRec2 parent{};
      if (!objects->Get_ObjectById2(node.parID, &parent, thr) ||
          !AddCustIdIfArmed(parent.cust_id, "концентратор", Ids))
        return 1;
    }
    const bool panel = node.objType == 157;
    if (panel && node.cust_id == CustId && !AddCustIdIfArmed(node.cust_id, "однозонный прибор", Ids)) return 1;
    if (!panel || node.cust_id == CustId) return 2;
    if (!AddCustIdIfArmed(node.cust_id, "многозонный прибор", Ids)) return 1;
    for (const std::int32_t loopCard : objects->Get_ChildsCustIdByObjIDandType(node.id, 162, 0)) {
      if (!AddCustIdIfArmed(loopCard, "шлейф", Ids)) return 1;
    }
    if (isVekraA(node.objType, node.ObjSubtype)) {
      for (const std::int32_t moduleCard : objects->Get_ChildsCustIdByObjIDandType(node.id, 157, 1)) {
        const PKrnConfigTreeNodeRec2 m = objects->Get_ObjectByCustId(moduleCard, thr);
        TKrnConfigTreeNodeRec2 module{};
        if (m == nullptr || !objects->Get_ObjectById2(m->id, &module, thr) || !CheckerModuleNode(module) ||
            !KrnObjIsActive(module.isActive))
          continue;
        if (!AddCustIdIfArmed(moduleCard, "модуль Кардо-А-Векра", Ids)) return 1;
        for (const std::int32_t loopCard : objects->Get_ChildsCustIdByObjIDandType(module.id, 162, 0)) {
          if (!AddCustIdIfArmed(loopCard, "шлейф модуля Кардо-А-Векра", Ids)) return 1;
        }
      }
    }
    return 2;
  } catch (const std::exception& e) {
    KrnLogError("TKrnThrCustStateChecker.Get_AllCustIdByObj", e.what());
    Ids.clear();
    return 1;
  }
}

std::string TKrnThrCustStateChecker::GetCustStateCheckInfo() {
  const TInfoSnapshot s = Snapshot();
  return DailyStateText(parManualTacticCheckOn.load(), "Автоматическая проверка взятых \"ручных\" УО включена",
                        "Автоматическая проверка взятых \"ручных\" УО выключена.", parManualTacticCheckTime.load(),
                        s.Armed.Last, s.Armed.DayCount, s.Armed.Idx, s.Armed.Cnt, s.Armed.Text);
}

std::string TKrnThrCustStateChecker::GetDOCheckInfo() {
  const TInfoSnapshot s = Snapshot();
  return DailyStateText(parAutoLongTermGuardOn.load(),
                        "Автоматическая установка признака долговременной охраны включена",
                        "Автоматическая установка признака долговременной охраны выключена.",
                        parAutoLongTermGuardTime.load(), s.DO.Last, s.DO.DayCount, s.DO.Idx, s.DO.Cnt, s.DO.Text);
}

}  // namespace qardoa::krn
