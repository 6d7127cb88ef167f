// Codes 108 to 112, 198 and 199: the pass and access-control branches of the interpreter.
#include "kernel/interpreter/pass_messages.h"

#include <array>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/access_checks.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/door_pass_requests.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/message_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kPassMarkR3 = 0x30000;
constexpr std::uint32_t kPassZoneSourceFlag = 0x20000000;
constexpr std::int32_t kReaderType = 173;
constexpr std::int32_t kPassDoneEvent = 25;
constexpr std::int32_t kUnknownSourceEvent = 736;
constexpr std::int32_t kZoneViolatedAer = 5;

constexpr std::array<TPassOutcome, 7> kPassOutcomes{{
    {0, 0x41000, kPassDoneEvent, true, "", nullptr, false},
    {1, 0x44000, 50, false, "Режим охраны", "Ошибка прохода - Есть неснятые охранные шлейфы", true},
    {2, 0x44000, 50, false, "Дверь не была открыта", "Ошибка прохода - Дверь не была открыта", true},
    {3, 0x44000, 24, true, "", "Ошибка прохода - Дверь не закрыта", false},
    {4, 0x42000, 59, false, "Дверь не закрыта долго", "Ошибка прохода - Дверь не закрыта долго", true},
    {5, 0x44000, 653, false, "", "Ошибка прохода - Нарушение зоны прохода", false},
    {-1, 0x42000, 29, true, "", nullptr, false},
}};

const TPassOutcome& PassOutcomeOf(std::uint32_t Aer) {
  for (const TPassOutcome& row : kPassOutcomes)
    if (row.Aer >= 0 && static_cast<std::uint32_t>(row.Aer) == Aer) return row;
  return kPassOutcomes.back();
}

// "text. more", or the one that is not empty.
void AppendPassSentence(std::string& Text, const std::string& More) {
  if (More.empty()) return;
  Text = Text.empty() ? More : Text + ". " + More;
}

TMHEnd RunPlainPassEvent(TMHFrame& F, std::int32_t EventCode, const char* Text, bool PassLog) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x42000;
  mhr.EventCode = EventCode;
  if (Text) F.EvText = Text;
  mhr.MHResult |= kPassMarkR3;
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  if (PassLog) LogCkudPass(mhr.OP_id, -1, mhr.SlaveId, -1, mhr.PINCode, KrnMsgCodeToStr(mhr.MsgCode), "");
  return TMHEnd::Finish;
}

}  // namespace

std::span<const TPassOutcome> PassOutcomes() noexcept { return kPassOutcomes; }

TMHEnd pmLeftPass(TMHFrame& F) { return RunPlainPassEvent(F, kPassDoneEvent, nullptr, true); }
TMHEnd pmRightPass(TMHFrame& F) { return RunPlainPassEvent(F, kPassDoneEvent, nullptr, true); }
TMHEnd pmSKDmode(TMHFrame& F) { return RunPlainPassEvent(F, 520, "Прибор переведен в состояние СКД", false); }
TMHEnd pmOkhranaMode(TMHFrame& F) {
  return RunPlainPassEvent(F, 520, "Прибор переведен в состояние ОХРАНА", false);
}

TMHEnd pmPass(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x42000;
  mhr.EventCode = 29;
  mhr.MHResult |= kPassMarkR3;
  const std::string msgName = KrnMsgCodeToStr(mhr.MsgCode);
  std::string text;
  std::string logText;

  const PKrnConfigTreeNodeRec2 reader = FrameNode(F, mhr.SlaveId);
  const bool vekra = isVekraA(mhr.OPType, mhr.OPSubtype);
  if (!reader && !vekra) {
    F.Result = -5;
    LogCkudPass(mhr.OP_id, -1, mhr.SlaveId, -1, mhr.PINCode, msgName, KrnEventCodeToStr(kUnknownSourceEvent));
    return TMHEnd::Stop;
  }
  const PKrnConfigTreeNodeRec2 device = FrameNode(F, mhr.OP_id);
  std::int32_t object = reader ? reader->id : -1;
  if (!reader) {
    mhr.SlaveId = -1;
    object = device ? device->id : -1;
  }

  std::int32_t azId = -1;
  std::string azLabel;
  if (reader) GetAzLabelAndId_ByReaderId(dm, reader->id, azId, azLabel);

  std::int32_t personId = -1;
  std::string holderText;
  TPassPerson person;
  bool personKnown = false;
  TKrnPersonKey key{};
  bool keyFound = false;
  if (mhr.PINCode <= 0) {
    const bool holderAtReader = (mhr.SlaveNum == 0 && reader && reader->objType == kReaderType) ||
                                (mhr.SlaveNum != 0 && vekra);
    if (holderAtReader) {
      if (mhr.SlaveNum != 0 && mhr.Cust_CurrentXoNum > 0) {
        if (reader) personId = xGetXo_IdByCustIdAndXo_Num(dm, reader->cust_id, mhr.Cust_CurrentXoNum);
        if (vekra && personId < 0) holderText = "ХО #" + std::to_string(mhr.Cust_CurrentXoNum);
      } else if (reader) {
        personId = reader->ObjInfo.LayoutA.Person_id;
      }
      personKnown = LookUpPassPerson(F, personId, person);
    } else if (reader) {
      reader->ObjInfo.LayoutA.Person_id = -1;
    }
  } else {
    if (KrnShowPinInEvent.load()) text = PassKeyHex(mhr.PINCode, 8);
    TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
    keyFound = keys && keys->Get_KeyByPIN2(mhr.PINCode, key);
    if (keyFound) {
      std::int32_t ownerId = -1;
      if (key.OWNER_TYPE == 1) {
        personKnown = LookUpPassPerson(F, key.Id_Person, person);
        if (personKnown) personId = ownerId = person.Id;
      } else if (key.OWNER_TYPE == 2) {
        ownerId = key.Id_Person;
      }
      if (reader) reader->ObjInfo.LayoutA.Person_id = ownerId;
    }
  }

  mhr.ShleifId = -1;
  if (mhr.cust_id < 0 && reader)
    mhr.cust_id = reader->cust_id;
  else if (device)
    mhr.cust_id = device->cust_id;

  const std::uint32_t aer = AerCodeValue(mhr);
  const TPassOutcome& outcome = PassOutcomeOf(aer);
  mhr.EventClass = outcome.EventClass;
  mhr.EventCode = outcome.EventCode == kPassDoneEvent && azId <= 0 ? 29 : outcome.EventCode;
  if (!outcome.KeepText) text = outcome.Text;
  if (outcome.LogText) logText = outcome.LogText;
  if (outcome.Aer == 0 && azId > 0 && keyFound && reader) {
    if (TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load())
      keys->SetKeyCurrentZone(key.Id_Key, azId, reader->id, Now());
    dm.xInsertKeyPass(key.Id_Key, azId, reader->id);
  }
  if (outcome.Aer == kZoneViolatedAer) {
    personId = -1;
    personKnown = false;
  }

  if (mhr.SlaveNum != 0 && personId > 0 && !outcome.PassError)
    text = azLabel;
  else if (text.empty())
    text = azLabel;
  else if (!azLabel.empty())
    text += " (" + azLabel + ")";

  if (!reader && vekra && mhr.SlaveNum >= 0) {
    std::string src;
    if (mhr.SlaveNum == 0)
      src = aer == 0 ? "Нажата кнопка" : "";
    else if (mhr.SlaveNum == 255)
      src = "По команде с пульта/мобильного приложения";
    else
      src = Format("Считыватель %d", +mhr.SlaveNum);
    logText += (logText.empty() ? "" : ". ") + src;
    AppendPassSentence(text, src);
  }
  AppendPassSentence(text, holderText);

  std::int32_t user = GetEvUserId(F);
  if (azId >= 1) {
    user = azId;
    mhr.EventClass |= kPassZoneSourceFlag;
  }
  mhr.EventId = dm.xLogEvent(object, user, mhr.EventCode, -1, mhr.EventClass, mhr.cust_id, personId, text);
  ++mhr.LoggedEventCount;
  const TDateTime time = Now();
  if (personKnown && aer == 0)
    SendShowPhotoToClients(object, personId, person.PhotoId, person.Name, azLabel, person.Duty, time,
                           person.PassportSer, person.PassportNum, person.PassportAgency, person.PassportDate,
                           mhr.EventCode);
  LogCkudPass(mhr.OP_id, personId, object, azId, mhr.PINCode, msgName, logText);
  return TMHEnd::Finish;
}

TMHEnd pmBlackListedKeyRequest(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = F.PrevPmCode == 4 || F.PrevPmCode == 141 ? 0x44000 : 0x42000;
  mhr.EventCode = 286;
  F.EvText = PassKeyHex(mhr.PINCode, 10);
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

TMHEnd pmSKDDeviceLockState(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  F.EvText.clear();
  const bool unlocked = mhr.AER != nullptr;
  mhr.EventClass = unlocked ? 0x44000 : 0x41000;
  mhr.EventCode = unlocked ? 187 : 186;
  mhr.EventId = F.DM.xLogEvent(mhr.OP_id, GetEvUserId(F), mhr.EventCode, -1, mhr.EventClass, mhr.cust_id, -1, "");
  ++mhr.LoggedEventCount;
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
