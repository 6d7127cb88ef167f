// The start-up load of the cards with their addresses, contracts, customer groups and group
// members, and the card record of one row of a card select.
#include <array>
#include <chrono>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/custcache/cust_record.h"
#include "kernel/custcache/cust_side_records.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/card_rows.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/load_stopwatch.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/notify_kinds.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kCamLinkBit = 0x20000000;
constexpr std::int32_t kIndividualPasswordBit = 0x20;

std::int32_t CardInt(const TKrnQuery& Q, const char* Name) { return Q.FieldByName(Name).AsInteger(); }
std::int16_t CardInt16(const TKrnQuery& Q, const char* Name) {
  return static_cast<std::int16_t>(Q.FieldByName(Name).AsInteger());
}
std::string CardText(const TKrnQuery& Q, const char* Name) { return Q.FieldByName(Name).AsString(); }
TDateTime CardDate(const TKrnQuery& Q, const char* Name) { return Q.FieldByName(Name).AsDateTime(); }

void ReplaceIfDiffers(TCustText& Field, const std::string& Value) {
  if (CustTextOf(Field) != Value) Field = MakeCustText(Value);
}

void ApplyGenAlarmRule(const TKrnCustRec& Card) {
  TkrnCustGenAlarmTZCache* list = krnCustGenAlarmTZCache.load();
  if (list != nullptr && CustGenAlarmRuleHolds(Card)) list->AddCustGenAlarmTZ(Card.ID_CUST);
}

}  // namespace

bool CustGenAlarmRuleHolds(const TKrnCustRec& Card) {
  if (Card.ID_CUST <= 0 || Card.CustTZId <= 0) return false;
  const bool noArm = Card.CustTZId != NeverTimeId.load() && Card.TimeGenAlarmNoArm > 0;
  const bool noDisArm = Card.CustTZId != AlwaysTimeId.load() && Card.TimeGenAlarmNoDisArm > 0;
  return noArm || noDisArm;
}

TKrnDogRec DogRecOfRow(const TKrnQuery& q) {
  TKrnDogRec d;
  d.ID_DOG = CardInt(q, "ID_DOG");
  d.DOGNUM = -1;
  d.CUSTSTARTDATE = CardDate(q, "CUSTSTARTDATE");
  d.CUSTRESTARTDATE = CardDate(q, "CUSTRESTARTDATE");
  d.CUSTEXPIRATIONDATE = CardDate(q, "CUSTEXPIRATIONDATE");
  d.CONTRACTISACTIVE = CardInt16(q, "CONTRACTISACTIVE");
  d.CONTRACTISPAUSED = CardInt16(q, "CONTRACTISPAUSED");
  d.PAUSESTARTDATE = CardDate(q, "PAUSESTARTDATE");
  d.PAUSEFINISHDATE = CardDate(q, "PAUSEFINISHDATE");
  d.SetCUSTLITDOGNUM(CardText(q, "LITDOGNUM"));
  d.SetSTRDOGNUM(CardText(q, "STRDOGNUM"));
  return d;
}

bool TDM_44::xFillCustStructureByQuery(TKrnQuery* Query, TKrnCustRec& tmpCust, bool FillAllFields,
                                       bool FillFieldsEx) {
  if (Query == nullptr) return false;
  try {
    const TKrnQuery& q = *Query;
    if (FillAllFields) tmpCust = TKrnCustRec{};
    TKrnCustRec& c = tmpCust;
    TKrnCustRecExt& e = c.AnotherCust_Ext;
    c.ID_CUST = CardInt(q, "ID_CUST");
    c.ID_DOG = CardInt(q, "ID_DOG");
    c.CustNum = CardInt(q, "CUSTNUM");
    c.CustZoneNum = CardInt(q, "ZONENUM");
    c.CustClassId = CardInt(q, "CUSTCLASSID");
    c.CustCategoryId = CardInt(q, "CUSTCATEGORYID");
    c.ObjectCategoryId = CardInt(q, "OBJECTCATEGORYID");
    c.CustTZId = CardInt(q, "CUSTTZID");
    c.CustTacticId = CardInt(q, "CUSTTACTICID");
    c.CustTimeForExit = CardInt16(q, "CUSTTIMEFOREXIT");
    c.CustTimeCallWait = CardInt16(q, "CUSTTIMECALLWAIT");
    c.TimeFailToAlarm = CardInt16(q, "TIMEFAILTOALARM");
    c.SetCustName(CardText(q, "CUSTNAME"));
    c.CustTechnicId = CardInt(q, "ID_ELTECHNICK");
    c.SetCustInfo(CardText(q, "CUSTINFO"));
    c.IdScheme = CardInt(q, "SCHEME_ID");
    if (FillAllFields) {
      c.CustStatus = c.PrevCustStatus = CardInt(q, "CUSTSTATUS");
      c.CustStatusEx = c.PrevCustStatusEx = CardInt(q, "CUSTSTATUSEX");
      c.CustStatusUpdateDT = CardDate(q, "CUSTSTATUSUPDATEDT");
      const std::int16_t guarded = CardInt16(q, "CUSTALWAYSGUARDED");
      c.CustAlwaysGuarded = guarded == -1 ? 0 : guarded;
      c.SetCustIndividualPassword(CardText(q, "CUSTINDIVIDUALPASSWORD"));
      c.CurrentXOid = CardInt(q, "CURRENTXOID");
      c.LastEventId = static_cast<std::uint32_t>(q.FieldByName("LASTEVENTID").AsInt64() & 0xFFFFFFFF);
      c.Lastoperactionid = CardInt(q, "LASTOPERACTIONID");
      c.LastCustUpdate = CardDate(q, "LASTCUSTUPDATE");
      c.LastCmdCode = CardInt(q, "LASTCMDCODE");
      c.LastCmdSentPCId = CardInt(q, "LASTCMDSENTPCID");
      c.LastCmdDateTime = CardDate(q, "LASTCMDDATETIME");
    }
    c.ObjId = CardInt(q, "OBJID");
    c.RangeId = CardInt(q, "RANGEID");
    c.CustMode = CardInt(q, "CUSTMODE");
    c.ZoneId = CardInt(q, "ZONEID");
    // The camera-link mark belongs to the cache, not to the stored value.
    c.DeltaTime = (CardInt(q, "DELTATIME") & ~kCamLinkBit) | (c.DeltaTime & kCamLinkBit);
    if ((c.DeltaTime & kIndividualPasswordBit) != 0) c.SetCustIndividualPassword(CardText(q, "CUSTINDIVIDUALPASSWORD"));
    c.Group_Id = CardInt(q, "GROUP_ID");
    c.CustTZDisArm_Id = CardInt(q, "CUSTTZDISARM_ID");
    c.CustTZTrouble_Id = CardInt(q, "CUSTTZTROUBLE_ID");
    c.StateChangedFlag = CardInt16(q, "STATECHANGEDFLAG");
    c.isPaused = CardInt16(q, "ISPAUSED");
    c.PAUSESTARTDATE = CardDate(q, "PAUSESTARTDATE");
    c.PAUSEFINISHDATE = CardDate(q, "PAUSEFINISHDATE");
    c.TimeGenAlarmNoArm = CardInt16(q, "TIMEGENALARMNOARM");
    c.TimeGenAlarmNoDisArm = CardInt16(q, "TIMEGENALARMNODISARM");
    c.DeltaTimeArmNoTZ = CardInt16(q, "DELTATIMEARMNOTZ");
    c.Time_Zone_Id = CardInt16(q, "TIME_ZONE_ID");
    c.FlagCust = static_cast<std::uint16_t>(CardInt16(q, "FLAGCUST"));
    e.ObjKeysNum = CardInt(q, "OBJKEYSNUM");
    e.ObjPodezdNum = CardInt(q, "OBJPODEZDNUM");
    e.Officer = CardInt(q, "OFFICER");
    e.ObjOpen = CardInt(q, "OBJOPEN");
    e.SetPODEZD(CardText(q, "PODEZD"));
    e.SetPODEZDCOD(CardText(q, "PODEZDCOD"));
    e.SetHALLCOD(CardText(q, "HALLCOD"));
    e.SetFLOOR(CardText(q, "FLOOR"));
    e.SetROOMS(CardText(q, "ROOMS"));
    e.SetFRONT(CardText(q, "FRONT"));
    e.SetTOREC(CardText(q, "TOREC"));
    e.SetBACK(CardText(q, "BACK"));
    e.SetWINDOWS(CardText(q, "WINDOWS"));
    e.balkon = CardInt(q, "BALKON");
    e.InstallationDate = CardDate(q, "INSTALLATIONDATE");
    if (FillFieldsEx) {
      ReplaceIfDiffers(e.ObjHardware, CardText(q, "OBJHARDWARE"));
      ReplaceIfDiffers(e.Otkaz, CardText(q, "OTKAZ"));
      ReplaceIfDiffers(e.CustObjRoute, CardText(q, "CUSTOBJROUTE"));
      ReplaceIfDiffers(e.CustDescription, CardText(q, "CUSTDESCRIPTION"));
      c.CustNotification = static_cast<TStatusNotifyCust>(TStatusNotifyCustHelper::getByInt(CardInt(q, "STATUS_NOTIFY")));
    }
    e.BuildingType = CardInt(q, "BUILDINGTYPE");
    e.RIP = CardInt(q, "RIP");
    e.PriborType = CardInt(q, "PRIBORTYPE");
    e.Montag = CardInt(q, "MONTAG");
    e.SupportFirm = CardInt(q, "SUPPORT");
    e.HardwareOwner = CardInt(q, "HARDWAREOWNER");
    e.HardwarePrice = q.FieldByName("HARDWAREPRICE").AsDouble();
    e.SetRequestNum(CardText(q, "REQUESTNUM"));
    e.RequestRegDate = CardDate(q, "REQUESTREGDATE");
    e.InspectionDate = CardDate(q, "INSPECTIONDATE");
    e.SetInDocNum(CardText(q, "INDOCNUM"));
    e.SetRamka(CardText(q, "RAMKA"));
    e.SetShtift(CardText(q, "SHTIFT"));
    e.ID_ATS = CardInt(q, "ID_ATS");
    e.ID_Cell = CardInt(q, "ID_CELL");
    e.KTS = CardInt16(q, "KTS");
    e.SetSPI_name(CardText(q, "SPI_NAME"));
    e.Setother1(CardText(q, "OTHER1"));
    e.Setother2(CardText(q, "OTHER2"));
    e.Setother3(CardText(q, "OTHER3"));
    e.Setother4(CardText(q, "OTHER4"));
    e.Setother5(CardText(q, "OTHER5"));
    e.latitude = CardInt(q, "LATITUDE");
    e.longitude = CardInt(q, "LONGITUDE");
    e.SetCUSTKEYCASE(CardText(q, "CUSTKEYCASE"));
    e.radiusArriveGZ = CardInt16(q, "RADIUSGZ");
    e.ID_REACTION = CardInt(q, "REACTIONS");
    e.IsSupportPause = CardInt16(q, "ISSUPPORTPAUSE");
    e.SupportPauseStartDate = CardDate(q, "SUPPORTPAUSESTARTDATE");
    e.SupportPauseFinishDate = CardDate(q, "SUPPORTPAUSEFINISHDATE");
    return true;
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xFillCustStructureByQuery)", E.what());
    return false;
  }
}

void TDM_44::xKrnFillInMemCusts3(const std::string& PreviosFunction) {
  fCustsLoaded = false;
  KrnLogInfo("CUSTS");
  KrnLogInfo("  Создаем кэш карточек");
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr) {
    KrnLogInfo("  Ошибка! Кэш Custs не создан.");
    return;
  }
  KrnLogInfo("  Размер одной записи в кэше равен " + std::to_string(custs->Get_CustRecSize()) + " b");
  TLoadStopwatch<6> watch(FEnableStopWatch, "Общее время заполнения \"околокарточных\" таблиц - %s");
  try {
    if (!StartTransaction(xROQuery)) {
      KrnLogInfo("  Не смогли стартовать транзакцию. Выход. Кэш не заполнен.");
      return;
    }
    KrnLogInfo("  Выбираем записи из БД(без blob'ов)...");
    Exec_Query(xROQuery,
               "Select c.*, ce.Back, ce.Balkon, ce.BuildingType, ce.CustKeyCase, ce.Floor, ce.Front, ce.Hallcod, "
               "ce.Hardwareowner, ce.Hardwareprice, ce.Id_ATS, ce.Id_Cell, ce.Id_Eltechnick, ce.InDocNum, "
               "ce.InspectionDate, ce.InstallationDate, ce.KTS, ce.Latitude, ce.Longitude, ce.Montag, ce.ObjKeysNum, "
               "ce.ObjOpen, ce.ObjPodezdNum, ce.Officer, ce.Other1, ce.Other2, ce.Other3, ce.Other4, ce.Other5, "
               "ce.Podezd, ce.PodezdCod, ce.PriborType, ce.RadiusGZ, ce.Ramka, ce.Reactions, ce.RequestNum, "
               "ce.RequestRegDate, ce.Rip, ce.Rooms, ce.Shtift, ce.Spi_Name, ce.Support, ce.SupportPauseFinishDate, "
               "ce.SupportPauseStartDate, ce.Torec, ce.Windows, ce.IsSupportPause, d.PauseStartDate, "
               "d.PauseFinishDate From (Anothercust c left outer join Anothercust_ext ce on (ce.id_cust = "
               "c.id_cust)  left outer join Dogovora d on (d.id_dog = c.id_dog))Where((c.ObjId>0)and(c.RangeId>0)) "
               "Order by c.id_cust",
               false, false);
    watch.Mark(0);
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем кэш карточек...");
    std::int32_t count = 0;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      watch.Restart();
      TKrnCustRec card;
      const bool filled = xFillCustStructureByQuery(&xROQuery, card, true, false);
      watch.Mark(1);
      if (filled && custs->AddCust(card, fOwnerThreadName)) {
        ++count;
        ApplyGenAlarmRule(card);
      }
      watch.Mark(2);
    }
    KrnLogInfo("  Кэш карточек заполнен. Количество добавленных карточек в кэш: " + std::to_string(count));
    fCustsLoaded = true;

    KrnLogInfo("ADDRESSES");
    KrnLogInfo("  Заполняем таблицу адресов");
    KrnLogInfo("  Размер одной записи в кэше равен " + std::to_string(sizeof(TKrnAdressTableRec)) + " байт");
    KrnLogInfo("  Выбираем записи из БД...");
    Exec_Query(xROQuery, "select * from addresses order by ID_ADDRESS", false, false);
    watch.Mark(3);
    count = 0;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const TKrnQuery& q = xROQuery;
      TKrnAdressTableRec a;
      a.ID_ADDRESS = CardInt(q, "ID_ADDRESS");
      a.ID_OWNER = CardInt(q, "ID_OWNER");
      a.OWNER_TYPE = CardInt(q, "OWNER_TYPE");
      a.ADDRESS_TYPE = CardInt(q, "ADDRESS_TYPE");
      a.ID_STREET = CardInt(q, "ID_STREET");
      a.ID_SETTL = CardInt(q, "ID_SETTL");
      a.SetHOUSE_NUM(CardText(q, "HOUSE_NUM"));
      a.SetBUILDING(CardText(q, "BUILDING"));
      a.SetKORPUS(CardText(q, "KORPUS"));
      a.SetBLOK_SECTION(CardText(q, "BLOK_SECTION"));
      a.SetFLAT_NUM(CardText(q, "FLAT_NUM"));
      a.GAR_ID = q.FieldByName("GAR_ID").AsInt64();
      a.SetFIAS_ID(CardText(q, "FIAS_ID"));
      if (custs->AddAddress(a, "????")) ++count;
      watch.Mark(4);
    }
    watch.Mark(5);
    KrnLogInfo("  Добавлено записей - " + std::to_string(count));

    KrnLogInfo("CONTRACTS");
    KrnLogInfo("  Заполняем таблицу договоров");
    KrnLogInfo("  Размер одной записи в кэше равен " + std::to_string(sizeof(TKrnDogRec)) + " байт");
    KrnLogInfo("  Выбираем записи из БД...");
    Exec_Query(xROQuery,
               "Select Id_Dog, DogNum, CustStartDate, CustRestartDate, CustExpirationDate, ContractIsActive, "
               "ContractIsPaused, PauseStartDate, PauseFinishDate, LitDogNum, IsJuridicalPerson, StrDogNum From "
               "Dogovora Order By Id_Dog",
               false, false);
    count = 0;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      if (custs->AddDog(DogRecOfRow(xROQuery), "????")) ++count;
    }
    KrnLogInfo("  Добавлено записей - " + std::to_string(count));

    KrnLogInfo("Программные группы карточек");
    KrnLogInfo("  Заполняем таблицу групп");
    KrnLogInfo("  Размер одной записи в кэше равен " + std::to_string(sizeof(TKrnSoftCustGroupTableRec)) + " байт");
    KrnLogInfo("  Выбираем записи из БД...");
    Exec_Query(xROQuery, "select ID_GROUP,ID_BASECUST,LABEL from GROUPTABLE order by ID_GROUP", false, false);
    count = 0;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      TKrnSoftCustGroupTableRec g;
      g.ID_GROUP = CardInt(xROQuery, "ID_GROUP");
      g.ID_BASECUST = CardInt(xROQuery, "ID_BASECUST");
      g.SetLABEL_(CardText(xROQuery, "LABEL"));
      if (custs->Add_SCG(g.ID_GROUP, g.ID_BASECUST, g.fLABEL_.Get(), "????")) ++count;
    }
    KrnLogInfo("  Добавлено записей - " + std::to_string(count));

    KrnLogInfo("  Заполняем таблицу членов групп");
    KrnLogInfo("  Размер одной записи в кэше равен " + std::to_string(sizeof(TKrnSoftCustGroupMemberTableRec)) +
               " байт");
    KrnLogInfo("  Выбираем записи из БД...");
    Exec_Query(xROQuery, "select ID_CUST,GROUP_ID from ANOTHERCUST where GROUP_ID>0 order by ID_CUST", false, false);
    count = 0;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      if (custs->Add_SCG_Member(CardInt(xROQuery, "GROUP_ID"), CardInt(xROQuery, "ID_CUST"), "????")) ++count;
    }
    KrnLogInfo("  Добавлено записей - " + std::to_string(count));

    // The camera-link mark is kept only in the cache: it comes from the object cache's links.
    if (TkrnObjCh* objects = kc.load(); objects != nullptr) {
      for (const std::int32_t custId : objects->GetLinks_GetListCust_LinkVideoCams()) {
        custs->Set_LinkCamToCust(custId, 1);
      }
    }
    watch.Mark(6);
    watch.Report();
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xKrnFillInMemCusts3)  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
}

}  // namespace qardoa::krn
