// The reload of one card, of every bound card and of contracts after a change in the
// database: the rows read again into the card cache, the dependent lists kept in step and
// the clients told.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/card_rows.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/device_operations.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/transport/obj_conf_updates.h"
#include "kernel/webclient/wardex_notices.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kGuardedOutsideScheduleBit = 0x1000;
constexpr std::int32_t kRegimeActionFixedSchedule = 9;
constexpr std::int32_t kRegimeActionRecompute = 6;

const char* const kCardRowSql =
    "Select c.*, ce.Back, ce.Balkon, ce.BuildingType, ce.CustKeyCase, ce.Floor, ce.Front, ce.Hallcod, "
    "ce.Hardwareowner, ce.Hardwareprice, ce.Id_ATS, ce.Id_Cell, ce.Id_Eltechnick, ce.InDocNum, ce.InspectionDate, "
    "ce.InstallationDate, ce.KTS, ce.Latitude, ce.Longitude, ce.Montag, ce.ObjKeysNum, ce.ObjOpen, "
    "ce.ObjPodezdNum, ce.Officer, ce.Other1, ce.Other2, ce.Other3, ce.Other4, ce.Other5, ce.Podezd, ce.PodezdCod, "
    "ce.PriborType, ce.RadiusGZ, ce.Ramka, ce.Reactions, ce.RequestNum, ce.RequestRegDate, ce.Rip, ce.Rooms, "
    "ce.Shtift, ce.Spi_Name, ce.Support, ce.SupportPauseFinishDate, ce.SupportPauseStartDate, ce.Torec, "
    "ce.Windows, ce.IsSupportPause, d.PauseStartDate, d.PauseFinishDate,ce.ObjHardware, ce.Otkaz, "
    "ce.CustObjRoute, ce.CustDescription, (select STATUS_NOTIFY from STATUS_CUST_NOTIFY(c.id_cust)) as "
    "STATUS_NOTIFY From (Anothercust c left outer join Anothercust_ext ce on (ce.id_cust = c.id_cust)  left "
    "outer join Dogovora d on (d.id_dog = c.id_dog))Where c.Id_Cust = :ID";

// The cards the start-up load takes: bound to an object and a number range.
const char* const kBoundCardIdsSql =
    "Select c.Id_Cust From Anothercust c Where((c.ObjId>0)and(c.RangeId>0)) Order by c.id_cust";

const char* const kContractColumns =
    "Select Id_Dog, DogNum, CustStartDate, CustRestartDate, CustExpirationDate, ContractIsActive, "
    "ContractIsPaused, PauseStartDate, PauseFinishDate, LitDogNum, IsJuridicalPerson, StrDogNum From Dogovora";

// The fields the kernel keeps up to date while it runs: a reload takes them from the card
// as it is at the moment of the write, so no state written meanwhile is lost. The
// individual password comes from the row when the card asks for one.
void KeepRunningFields(const TKrnCustRec& Cached, TKrnCustRec& Card, bool PasswordFromRow) {
  Card.CustStatus = Cached.CustStatus;
  Card.PrevCustStatus = Cached.PrevCustStatus;
  Card.CustStatusEx = Cached.CustStatusEx;
  Card.PrevCustStatusEx = Cached.PrevCustStatusEx;
  Card.CustStatusUpdateDT = Cached.CustStatusUpdateDT;
  Card.CustAlwaysGuarded = static_cast<std::int16_t>((Cached.CustAlwaysGuarded & ~kGuardedOutsideScheduleBit) |
                                                     (Card.CustAlwaysGuarded & kGuardedOutsideScheduleBit));
  if (!PasswordFromRow) Card.fCustIndividualPassword = Cached.fCustIndividualPassword;
  Card.CurrentXOid = Cached.CurrentXOid;
  Card.LastEventId = Cached.LastEventId;
  Card.Lastoperactionid = Cached.Lastoperactionid;
  Card.LastCustUpdate = Cached.LastCustUpdate;
  Card.LastCmdCode = Cached.LastCmdCode;
  Card.LastCmdSentPCId = Cached.LastCmdSentPCId;
  Card.LastCmdDateTime = Cached.LastCmdDateTime;
}

void FollowGenAlarmRule(const TKrnCustRec& Card) {
  TkrnCustGenAlarmTZCache* list = krnCustGenAlarmTZCache.load();
  if (list == nullptr) return;
  const bool listed = list->Get_ByIdCust(Card.ID_CUST) >= 0;
  const bool holds = CustGenAlarmRuleHolds(Card);
  if (holds && !listed) list->AddCustGenAlarmTZ(Card.ID_CUST);
  if (!holds && listed) list->DelCustGenAlarmTZ(Card.ID_CUST);
}

void WriteInt32(TKrnMemoryStream& Stream, std::int32_t Value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&Value);
  if (Stream.Bytes.size() < Stream.Position + sizeof Value) Stream.Bytes.resize(Stream.Position + sizeof Value);
  std::copy(bytes, bytes + sizeof Value, Stream.Bytes.begin() + static_cast<std::ptrdiff_t>(Stream.Position));
  Stream.Position += sizeof Value;
}

}  // namespace

std::int32_t TDM_44::xCustModifyOrAdd(std::int32_t Id_Cust, const std::string& PreviosFunction,
                                      bool DoItInOpenedTr, bool) {
  TkrnCustsCh* custs = kcusts.load();
  if (Id_Cust < 0 || custs == nullptr) return -1;
  std::int32_t result = -1;
  try {
    TKrnCustRec card;
    card.ID_CUST = Id_Cust;
    PKrnCustRec cached = custs->Get_CustById(Id_Cust);
    std::int32_t oldTz = 0;
    if (cached != nullptr) {
      const auto lock = custs->LockCard(cached);
      card = *cached;
      oldTz = card.CustTZId;
    }
    if (!DoItInOpenedTr && !StartTransaction(xROQuery)) return -1;
    xROQuery.SetSQL(kCardRowSql);
    xROQuery.SetParam("ID", TFbValue(Id_Cust));
    Exec_Query(xROQuery, "", true, true);
    bool passwordFromRow = false;
    if (!xROQuery.Eof()) {
      const std::int16_t guarded = static_cast<std::int16_t>(xROQuery.FieldByName("CUSTALWAYSGUARDED").AsInteger());
      xFillCustStructureByQuery(&xROQuery, card, cached == nullptr, true);
      card.AnotherCust_Ext.RecMode = static_cast<std::int16_t>(card.AnotherCust_Ext.RecMode | 1);
      if (cached != nullptr) card.CustAlwaysGuarded = guarded == -1 ? 0 : guarded;
      passwordFromRow = (card.DeltaTime & 0x20) != 0;
    }
    if (!DoItInOpenedTr) CommitTransaction(xROQuery);
    xROQuery.Close();
    if (card.Group_Id < 1) card.Group_Id = -1;

    if (cached != nullptr) {
      std::int32_t oldNum = 0;
      std::int32_t oldZone = 0;
      {
        const auto lock = custs->LockCard(cached);
        KeepRunningFields(*cached, card, passwordFromRow);
        oldNum = cached->CustNum;
        oldZone = cached->CustZoneNum;
        *cached = card;
      }
      ++custs->FVersion;
      if (oldNum != card.CustNum || oldZone != card.CustZoneNum)
        custs->UpdateCustNumIdx(Id_Cust, oldNum, oldZone, fOwnerThreadName);
    } else {
      custs->AddCust(card, fOwnerThreadName);
      if (custs->Get_CustById(Id_Cust) == nullptr) {
        KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xCustModifyOrAdd)  Ошибка: ",
                    "Не смогли добавить в кэш карточек!");
        return -1;
      }
    }
    FollowGenAlarmRule(card);
    if (cached != nullptr && oldTz != card.CustTZId) {
      const bool fixed = card.CustTZId == AlwaysTimeId.load() || card.CustTZId == NeverTimeId.load();
      xSetFlagArmedInOutRezTime(*this, -1, Id_Cust, fixed ? kRegimeActionFixedSchedule : kRegimeActionRecompute,
                                0, 0);
    }
    if (Id_Cust > 0) PushObjConfUpdateReq(-1, Id_Cust);
    result = 0;
  } catch (const std::exception& E) {
    LogChainError("xCustModifyOrAdd", E, PreviosFunction);
    result = -1;
  }
  if (!DoItInOpenedTr) CommitTransaction(xROQuery);
  return result;
}

std::int32_t TDM_44::xCustModifyOrAdd_All(const std::string& PreviosFunction) {
  std::int32_t result = 0;
  try {
    if (StartTransaction(xROQuery2) && StartTransaction(xROQuery)) {
      Exec_Query(xROQuery2, kBoundCardIdsSql, true, true);
      for (; !xROQuery2.Eof(); xROQuery2.Next())
        xCustModifyOrAdd(xROQuery2.FieldByName("ID_CUST").AsInteger(), "xCustModifyOrAdd_All", true, false);
      CommitTransaction(xROQuery);
      CommitTransaction(xROQuery2);
    }
  } catch (const std::exception& E) {
    LogChainError("xCustModifyOrAdd_All", E, PreviosFunction);
    result = -1;
  }
  CommitTransaction(xROQuery);
  CommitTransaction(xROQuery2);
  return result;
}

std::int32_t TDM_44::xDogModifyOrAdd(std::int32_t Id_Dog, TKrnMemoryStream* aMS, const std::string& PreviosFunction,
                                     bool DoItInOpenedTr) {
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr) return -1;
  std::int32_t result = 0;
  try {
    if (!DoItInOpenedTr && !StartTransaction(xROQuery)) return result;
    if (Id_Dog < 0) {
      Exec_Query(xROQuery, std::string(kContractColumns) + " Order By Id_Dog", true, true);
    } else {
      xROQuery.SetSQL(std::string(kContractColumns) + " Where Id_Dog = :ID");
      xROQuery.SetParam("ID", TFbValue(Id_Dog));
      Exec_Query(xROQuery, "", true, true);
    }
    bool stored = true;
    if (Id_Dog >= 0) {
      TKrnDogRec known;
      if (!custs->Get_Dog(Id_Dog, known)) {
        TKrnDogRec empty;
        empty.ID_DOG = Id_Dog;
        if (!custs->AddDog(empty, fOwnerThreadName)) {
          KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xDogModifyOrAdd)  Ошибка: ",
                      "Не смогли добавить в кэш договоров!");
          stored = false;
        }
      }
    }
    std::int32_t lastDog = Id_Dog;
    for (; stored && !xROQuery.Eof(); xROQuery.Next()) {
      const TKrnDogRec dog = DogRecOfRow(xROQuery);
      lastDog = dog.ID_DOG;
      TKrnDogRec known;
      // A contract created since the start is added by the reload of all contracts too.
      if (Id_Dog < 0 && !custs->Get_Dog(dog.ID_DOG, known))
        custs->AddDog(dog, fOwnerThreadName);
      else
        custs->UpdDog(dog, "", Id_Dog > 0);
    }
    if (stored) {
      WardexNotyContractsModify(thrname, {Id_Dog < 0 ? -1 : Id_Dog});
      if (aMS != nullptr && Id_Dog > 0) {
        xROQuery.SetSQL("Select a.id_cust from anothercust a where a.id_dog = :ID");
        xROQuery.SetParam("ID", TFbValue(Id_Dog));
        Exec_Query(xROQuery, "", true, true);
        for (; !xROQuery.Eof(); xROQuery.Next()) {
          const std::int32_t card = xROQuery.FieldByName("ID_CUST").AsInteger();
          if (card <= 0) continue;
          WriteInt32(*aMS, card);
          result = card;
        }
      }
      if (KrnCacheLogSwitch.load())
        WriteToNamedLog("caches", "Обновили договор ID_DOG = " + std::to_string(lastDog), true, 0);
    }
  } catch (const std::exception& E) {
    LogChainError("xDogModifyOrAdd", E, PreviosFunction);
  }
  if (!DoItInOpenedTr) CommitTransaction(xROQuery);
  return result;
}

}  // namespace qardoa::krn
