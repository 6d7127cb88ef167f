#include "kernel/hardware/skd_time_and_ci_pairs.h"

#include <string>

#include "framework/base/format.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/hardware_switches.h"
#include "kernel/hardware/hw_tester.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/command_records.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {

namespace {

// The awaited events are looked at 10 ms after their hand-over.
constexpr TDateTime kAwaitedCheckDelay = 10.0 / 86400000.0;

std::string Trimmed(std::string_view Text) {
  std::size_t first = 0;
  std::size_t last = Text.size();
  while (first < last && static_cast<unsigned char>(Text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(Text[last - 1]) <= ' ') --last;
  return std::string(Text.substr(first, last - first));
}

void CustCheckerLine(const std::string& Text) {
  if (KrnLogCustChecker.load()) WriteToNamedLog("CustChecker", Text, true, 0);
}

void ContactIdLine(const std::string& Text) {
  if (HwSwitches().DoLogContactId.load()) WriteToNamedLog("!CI", Text, true, 0);
}

// The server states in which an office server takes no time command.
bool OfficeServerDown(std::int32_t State) {
  return State == 102 || State == 103 || State == 105 || State == 109 || State == 110 || State == 111;
}

void CommunicatorLines(const char* Role, PKrnConfigTreeNodeRec2 Node) {
  const std::string head = std::string("HW_TESTER :    ") + Role + ": ";
  ContactIdLine(head + "номер         : " + Node->ObjInfo.CICommSettings.GetPhoneNumber());
  ContactIdLine(head + "state         : " + KrnStateToStr(static_cast<std::uint32_t>(Node->State)));
  ContactIdLine(head + "state_hw      : " + KrnStateToStr(static_cast<std::uint32_t>(Node->state_hw)));
  const TDateTime last = Node->ObjInfo.CICommSettings.LastTestDateTime;
  ContactIdLine(head + "последний тест: " + DateTimeToStr(last));
}

}  // namespace

std::string CIDialString(std::string_view Phone) {
  std::string dial = Trimmed(Phone).substr(0, 15);
  dial.resize(16, 'F');
  return dial;
}

std::string CIAwaitedEventName(std::string_view Phone) { return std::string(16, '0') + CIDialString(Phone); }

std::int32_t SkdControllerMinutes(TDateTime Now) {
  return static_cast<std::int32_t>(MilliSecondsBetween(EncodeDateTime(2005, 1, 3, 0, 0, 0, 0), Now) / 60000);
}

void THWTesterSlots::SkdGroup(char Group, const Tabc& Objects, std::int32_t ObjMarker, std::int32_t CtlMarker) {
  TkrnObjCh& cache = Cache();
  const bool office = Group == 'C';
  const bool timed = Group == 'C' || Group == 'D';
  if (!Objects.empty()) {
    static constexpr const char* kCockMissing[] = {
        "Не была произведена установка времени на контроллерах СКД нарисованых через менеджер Mixor, т.к. CockEH = nil",
        "Не была произведена установка времени на контроллерах СКД нарисованных к Коммуникатору-TCP/IP, т.к. CockEH = "
        "nil",
        "Не была произведена установка времени на контроллерах СКД нарисованных к Mixor-OFFICE, т.к. CockEH = nil",
        "Не была произведена установка времени на контроллерах СКД нарисованных к ocCM_SKD_Linux, т.к. CockEH = nil"};
    if (KrnCockedEvents.load() == nullptr) CustCheckerLine(kCockMissing[Group - 'A']);
    if (timed && MixorMsgHandler.load() == nullptr)
      CustCheckerLine(std::string("Не была произведена установка времени на контроллерах СКД нарисованных к ") +
                      (office ? "Mixor-OFFICE" : "ocCM_SKD_Linux") + ", т.к. MixorMsgHandler = nil");
  }
  for (const std::int32_t obj : Objects) {
    Mark(ObjMarker);
    CheckExit();
    for (const std::int32_t ctl : cache.Get_ChildsIdsByObjIDandType(obj, 150, fNameThr)) {
      Mark(CtlMarker);
      CheckExit();
      TCockedEventHandler* cock = KrnCockedEvents.load();
      const PKrnConfigTreeNodeRec2 node = cache.Get_ObjectById(ctl, fNameThr);
      const PKrnConfigTreeNodeRec2 anc = node != nullptr ? cache.Get_ForerunnerByType(ctl, 159, fNameThr) : nullptr;
      if (!ActiveNode(anc) || (anc->ObjSubtype != 6 && anc->ObjSubtype != 15) || cock == nullptr) continue;
      DM().xUpdateDeviceState(ctl, 108, 4, 108);
      if (!timed) continue;
      const PKrnConfigTreeNodeRec2 server =
          cache.Get_ForerunnerByTypeSubtype(anc->id, 159, office ? 10 : 14, fNameThr);
      if (office && (!ActiveNode(server) || OfficeServerDown(server->State))) {
        if (ActiveNode(server))
          CustCheckerLine(Format(
              "Не была произведена установка времени на контроллерах СКД с id = %d, т.к. состояние Mixor_OFFICE - "
              "\"%s\" время %s",
              ctl, KrnStateToStr(static_cast<std::uint32_t>(server->State)), DateTimeToLogStr(server->statechanged)));
        continue;
      }
      if (server == nullptr) continue;
      TKrnEventHandlerRec rec{};
      rec.aeEventCode = 832;
      rec.CheckDT = kAwaitedCheckDelay;
      rec.DevId = ctl;
      rec.UT_id = server->id;
      rec.OP_id = 0;
      cock->AddCockedEvent(rec, 0, 0, false);
      if (TMixorMsgHandler* mixor = MixorMsgHandler.load())
        mixor->AddMixorCmd(server->id, ctl, 266, SkdControllerMinutes(KrnNow()), -1, "", 0, 0, 0, 0);
    }
  }
}

void THWTesterSlots::SkdTimeSetting() {
  Mark(200);
  CustCheckerLine("Запущена установка времени на контроллерах СКД");
  TkrnObjCh& cache = Cache();
  const auto ours = [&](const Tabc& Ids) {
    Tabc out;
    for (const std::int32_t id : Ids)
      if (cache.Get_IsOurDevice(id, fNameThr)) out.push_back(id);
    return out;
  };
  Tabc managers;
  for (const std::int32_t id : cache.Get_ObjectsIdsByType(156, fNameThr)) {
    const PKrnConfigTreeNodeRec2 node = cache.Get_ObjectById(id, fNameThr);
    if (node != nullptr && node->ObjSubtype == 20 && cache.Get_ForerunnerByType(id, 152, fNameThr) != nullptr &&
        cache.Get_IsOurDevice(id, fNameThr))
      managers.push_back(id);
  }
  SkdGroup('A', managers, 210, 210);
  Mark(211);
  SkdGroup('B', ours(cache.Get_ObjectsIdsByTypeSubType(159, 7, fNameThr)), 212, 212);
  Mark(220);
  SkdGroup('C', ours(cache.Get_ObjectsIdsByTypeSubType(159, 10, fNameThr)), 221, 221);
  Mark(230);
  SkdGroup('D', ours(cache.Get_ObjectsIdsByTypeSubType(159, 14, fNameThr)), 231, 231);
  fDTStartTestingSKD = KrnNow() + parSKDControllerTimeWaitNormal.load() * kHWTesterMinute;
}

void THWTesterSlots::ContactIdPairTest() {
  Mark(360);
  TkrnObjCh& cache = Cache();
  ContactIdLine("HW_TESTER : Время тестирования коммуникаторов:");
  const Tabc list = cache.Get_ObjectsIdsByType(175, fNameThr);
  const auto node = [&](std::int32_t Id) { return Id > 0 ? cache.Get_ObjectById(Id, fNameThr) : nullptr; };
  const auto ready = [](PKrnConfigTreeNodeRec2 N) { return ActiveNode(N) && N->State != 7 && N->state_hw != 4; };
  bool open = false;
  for (const std::int32_t id : list) {
    Mark(362);
    const PKrnConfigTreeNodeRec2 c = node(id);
    if (!ready(c)) continue;
    const PKrnConfigTreeNodeRec2 p = node(c->ObjInfo.CICommSettings.TestCICommObjID);
    if (ready(p) && p->ObjInfo.CICommSettings.LastTestDateTime == 0) {
      ContactIdLine("HW_TESTER :   Еще есть хоть одна пара для тестирования");
      open = true;
      break;
    }
  }
  if (!open) {
    Mark(365);
    ContactIdLine("HW_TESTER :   Все пары ранее уже протестировались");
    std::int32_t pairs = 0;
    for (const std::int32_t id : list) {
      const PKrnConfigTreeNodeRec2 c = node(id);
      if (c == nullptr) continue;
      c->ObjInfo.CICommSettings.LastTestDateTime = 0;
      if (const PKrnConfigTreeNodeRec2 p = node(c->ObjInfo.CICommSettings.TestCICommObjID)) {
        p->ObjInfo.CICommSettings.LastTestDateTime = 0;
        ++pairs;
      }
    }
    ContactIdLine("  Обнулили по всем парам время последнего тестирования. Обнулили всего " + std::to_string(pairs) +
                  " пар.");
  }
  for (const std::int32_t id : list) {
    Mark(368);
    CheckExit();
    ContactIdLine("HW_TESTER :   Побежали по списку тестировать: ");
    const PKrnConfigTreeNodeRec2 c = node(id);
    if (!ActiveNode(c)) continue;
    const std::int32_t partnerId = c->ObjInfo.CICommSettings.TestCICommObjID;
    ContactIdLine("HW_TESTER :  Текущий: \"" + c->GetLABEL_() + "\". Ид тестируемого = " + std::to_string(partnerId));
    CommunicatorLines("Текущий", c);
    const PKrnConfigTreeNodeRec2 p = node(partnerId);
    if (partnerId > 0 && c->state_hw != 4 && c->State != 7 && ActiveNode(p)) {
      ContactIdLine("HW_TESTER :  Дочерний: \"" + p->GetLABEL_() + "\":");
      CommunicatorLines("Дочерний", p);
      const std::string phone = p->ObjInfo.CICommSettings.GetPhoneNumber();
      if (!Trimmed(phone).empty() && p->state_hw != 4 && p->ObjInfo.CICommSettings.LastTestDateTime == 0 &&
          p->State != 7) {
        ContactIdLine("HW_TESTER :  ПАРА ПОДХОДИТ ДЛЯ ТЕСТИРОВАНИЯ. Тестируем...");
        PKrnConfigTreeNodeRec2 parent = cache.Get_ForerunnerByType(c->id, 164, fNameThr);
        if (parent == nullptr) parent = cache.Get_ForerunnerByTypeSubtype(c->id, 159, 7, fNameThr);
        if (parent != nullptr) {
          for (const PKrnConfigTreeNodeRec2 n : {c, p}) {
            DM().xUpdateDeviceState(n->id, -1, -1, 4);
            ContactIdLine("HW_TESTER :     Изменили состояние \"" + n->GetLABEL_() + "\" на " +
                          KrnStateToStr(static_cast<std::uint32_t>(n->state_hw)));
          }
          if (TCockedEventHandler* cock = KrnCockedEvents.load()) {
            TKrnEventHandlerRec rec{};
            rec.aeEventCode = 1056;
            rec.CheckDT = kAwaitedCheckDelay;
            rec.DevId = p->id;
            rec.UT_id = parent->id;
            rec.OP_id = c->id;
            rec.SetaeEventName(CIAwaitedEventName(phone));
            cock->AddCockedEvent(rec, 0, 0, false);
          }
        }
      }
    }
    ContactIdLine("HW_TESTER :   ***************************** ");
  }
  fDTStartTestingCI = KrnNow() + parContactIDCommTestTime.load() * kHWTesterMinute;
}

}  // namespace qardoa::krn
