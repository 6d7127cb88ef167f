// Codes 100 to 107: the door and pass request branches of the interpreter.
#include "kernel/interpreter/door_pass_requests.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/text/utf8_chars.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/access_checks.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/message_codes.h"
#include "kernel/vehicles/car_labels.h"

namespace qardoa::krn {

namespace {

constexpr std::uint32_t kPassClass = 0x42000;
constexpr std::int32_t kDoorMarkR3 = 0x30000;
constexpr std::int32_t kPassRequestEvent = 47;
constexpr std::int32_t kPassErrorEvent = 50;
constexpr std::uint32_t kPassEventFlag = 0x2000;
constexpr std::uint32_t kCarCardFlag = 0x80000000;
constexpr std::uint32_t kDoorZoneSourceFlag = 0x20000000;

constexpr std::array<TDoorMessage, 7> kDoorMessages{{
    {100, 30}, {101, 30}, {102, 50}, {103, 30}, {104, 20}, {105, 48}, {106, 49},
}};

std::string HolderInitial(std::string_view Text) {
  const std::u32string chars = Utf8ToChars(TrimBlanks(Text));
  return chars.empty() ? std::string() : CharsToUtf8(std::u32string_view(chars).substr(0, 1));
}

TMHEnd RunDoorMessage(TMHFrame& F, std::int32_t Code) {
  const auto row = std::find_if(kDoorMessages.begin(), kDoorMessages.end(),
                                [&](const TDoorMessage& M) { return M.Code == Code; });
  if (row == kDoorMessages.end()) return TMHEnd::Finish;
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = kPassClass;
  mhr.EventCode = row->EventCode;
  mhr.MHResult |= kDoorMarkR3;
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  LogCkudPass(mhr.OP_id, -1, mhr.SlaveId, -1, mhr.PINCode, KrnMsgCodeToStr(mhr.MsgCode), "");
  return TMHEnd::Finish;
}

// The reader's last admitted holder and key.
void SetReaderHolder(PKrnConfigTreeNodeRec2 Reader, std::int32_t PersonId, std::int32_t KeyId) {
  if (!Reader) return;
  Reader->ObjInfo.LayoutA.Person_id = PersonId;
  Reader->ObjInfo.LayoutA.key_idx_in_card = KeyId;
}

}  // namespace

std::span<const TDoorMessage> DoorMessages() noexcept { return kDoorMessages; }

std::string PassKeyHex(std::int64_t Code, int MinDigits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*" PRIX64, std::clamp(MinDigits, 1, 16), static_cast<std::uint64_t>(Code));
  return text;
}

bool LookUpPassPerson(TMHFrame& F, std::int32_t PersonId, TPassPerson& Person) {
  TkrnPersonsCache* persons = kpersons.load();
  if (!persons || PersonId <= 0) return false;
  bool found = false;
  std::int32_t job = 0;
  persons->ProcessPerson(
      [&](TKrnPersonInfo* P) {
        if (!P || P->Id_Person != PersonId) return;
        found = true;
        Person.Id = P->Id_Person;
        Person.PhotoId = P->Photo_id;
        Person.Name = std::string(TrimBlanks(P->Name3())) + " " + HolderInitial(P->Name1()) + " " +
                      HolderInitial(P->Name2());
        job = P->JOB;
      },
      PersonId);
  if (!found) return false;
  TkrnObjCh* cache = kc.load();
  Person.Duty = cache ? cache->Get_LabelByObjId(job) : std::string();
  F.DM.getPassportDataFromDB(Person.Id, Person.PassportSer, Person.PassportNum, Person.PassportAgency,
                             Person.PassportDate);
  return true;
}

TMHEnd pmTryToOpenDoor(TMHFrame& F) { return RunDoorMessage(F, 100); }
TMHEnd pmDoorOpened(TMHFrame& F) { return RunDoorMessage(F, 101); }
TMHEnd pmDoorOpenFailed(TMHFrame& F) { return RunDoorMessage(F, 102); }
TMHEnd pmDoorOpenedAfterButton(TMHFrame& F) { return RunDoorMessage(F, 103); }
TMHEnd pmDoorIsClosed(TMHFrame& F) { return RunDoorMessage(F, 104); }
TMHEnd pmLeftPassRequest(TMHFrame& F) { return RunDoorMessage(F, 105); }
TMHEnd pmRightPassRequest(TMHFrame& F) { return RunDoorMessage(F, 106); }

TMHEnd pmPassRequest(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  TDateTime now = Now();
  mhr.EventClass = kPassClass;
  mhr.EventCode = kPassRequestEvent;
  mhr.MHResult |= kDoorMarkR3;
  const std::string msgName = KrnMsgCodeToStr(mhr.MsgCode);
  std::string text2 = "Неизвестное устройство";

  const PKrnConfigTreeNodeRec2 reader = FrameNode(F, mhr.SlaveId);
  const bool panel = isVekraA(mhr.OPType, mhr.OPSubtype);
  if (!reader && !panel) {
    F.Result = -5;
    LogCkudPass(mhr.OP_id, mhr.Cust_CurrentXoId, mhr.SlaveId, -1, mhr.PINCode, msgName, text2);
    return TMHEnd::Stop;
  }

  std::int32_t person = -1;
  std::int32_t car = -1;
  std::int32_t zone = -1;
  const PKrnConfigTreeNodeRec2 device = FrameNode(F, mhr.OP_id);
  std::int32_t readerObj = reader ? reader->id : -1;
  if (!reader) {
    mhr.SlaveId = -1;
    readerObj = device ? device->id : -1;
  }

  std::string text;
  if (mhr.PINCode >= 1 && KrnShowPinInEvent.load()) text = PassKeyHex(mhr.PINCode, 8);
  std::string readerText;
  if (!reader && mhr.SlaveNum >= 0) {
    readerText = Format("Считыватель %d", +mhr.SlaveNum);
    text = text.empty() ? readerText : text + " " + readerText;
  }

  if (mhr.cust_id < 1) {
    if (reader && reader->cust_id >= 1)
      mhr.cust_id = reader->cust_id;
    else if (device)
      mhr.cust_id = device->cust_id;
  }
  dm.xGetCustInfo2(mhr);

  std::string zoneLabel;
  if (reader) GetAzLabelAndId_ByReaderId(dm, reader->id, zone, zoneLabel);
  const bool zoneSource = zone >= 1;
  const std::int32_t source = zoneSource ? zone : GetEvUserId(F);
  const std::uint32_t classFlags = zoneSource ? kDoorZoneSourceFlag : 0;
  const auto logPassEvent = [&](std::int32_t Code, std::uint32_t Flags, std::int32_t Card, std::int32_t Holder,
                                const std::string& Text) {
    dm.xLogEvent(readerObj, source, Code, -1, classFlags | Flags, Card, Holder, Text);
  };

  TKrnPersonKey key{};
  TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
  if (!keys || !keys->Get_KeyByPIN2(mhr.PINCode, key)) {
    text2 = "Проход запрещён - Не найден владелец ключа";
    SetReaderHolder(reader, -1, -1);
    logPassEvent(kPassRequestEvent, kPassEventFlag, mhr.cust_id, -1, text);
    LogCkudPass(mhr.OP_id, person, readerObj, zone, mhr.PINCode, msgName, text2);
    return TMHEnd::Finish;
  }

  const std::string where = zoneLabel.empty()    ? readerText
                            : readerText.empty() ? zoneLabel
                                                 : readerText + " (" + zoneLabel + ")";
  std::int32_t owner = -1;
  TPassPerson shown;
  bool ownerFound = false;
  if (key.OWNER_TYPE == 1 && LookUpPassPerson(F, key.Id_Person, shown)) {
    person = owner = shown.Id;
    ownerFound = true;
    logPassEvent(mhr.EventCode, kPassEventFlag, mhr.cust_id, person, where);
    now = Now();
  } else if (key.OWNER_TYPE == 2) {
    car = owner = key.Id_Person;
    ownerFound = true;
    std::string model, colour, number;
    shown.Name = xGetCarLabel(dm, car, shown.PhotoId, model, colour, number);
    logPassEvent(kPassRequestEvent, kCarCardFlag | kPassEventFlag, car, -1, where);
    now = Now();
  }
  if (!ownerFound) {
    logPassEvent(mhr.EventCode, kPassEventFlag, mhr.cust_id, -1, text);
    text2 = "Неизвестный ключ";
    LogCkudPass(mhr.OP_id, person, mhr.SlaveId, -1, mhr.PINCode, msgName, text2);
  }
  const auto showPhoto = [&](std::int32_t Code) {
    SendShowPhotoToClients(readerObj, owner, shown.PhotoId, shown.Name, zoneLabel, shown.Duty, now,
                           shown.PassportSer, shown.PassportNum, shown.PassportAgency, shown.PassportDate,
                           Code);
  };
  if (owner >= 1) showPhoto(kPassRequestEvent);

  text2.clear();
  std::int32_t decision = 0;
  const bool admitted =
      IsPassAdmitted(key, mhr, dm, zone, person, car, decision, now, source, classFlags, text2);
  if (admitted) {
    SetReaderHolder(reader, person, key.Id_Key);
  } else {
    if (owner >= 1) showPhoto(kPassErrorEvent);
    if (text2.empty()) text2 = "Проход запрещён";
  }
  LogCkudPass(mhr.OP_id, person, readerObj, zone, mhr.PINCode, msgName, text2);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
