// The short workstation documents of cards, devices and key holders, on real caches and a
// copy of the schema database.
#include "kernel/dbops/brief_documents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/command_records.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::int32_t kCard = 30;
constexpr std::int32_t kZone = 77;
constexpr std::int32_t kHolder = 5;

// Caches the documents read, filled per test; the object cache holds a street.
class CacheWorld {
 public:
  CacheWorld() {
    InitKrnCustsCache(16, 1);
    InitKrnPersonsCache(16);
    InitKrnPhonesCache(16);
    InitKrnACustsXOCache(16);
    InitKrnPersonsKeysCache(16);
    InitKrnZoneXoKeyCache(16);
    fObjects = std::make_unique<TkrnObjCh>(100, TObjCacheParts{});
    fObjects->iAddObject(*MakeRec(Node(900).Type(3).Label("ул. <b>")), "test");
    kc.store(fObjects.get());
  }
  ~CacheWorld() {
    kc.store(nullptr);
    DisposeKrnZoneXoKeyCache();
    DisposeKrnPersonsKeysCache();
    DisposeKrnACustsXOCache();
    DisposeKrnPhonesCache();
    DisposeKrnPersonsCache();
    DoneKrnCustsCache();
  }
  void Card(std::int32_t Id, std::int32_t Num, std::int32_t ZoneId) {
    TKrnCustRec card{};
    card.ID_CUST = Id;
    card.CustNum = Num;
    card.ZoneId = ZoneId;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
  }
  void Person(std::int32_t Id, const std::string& Surname, const std::string& Work = "") {
    TKrnPersonInfo p{};
    p.Id_Person = Id;
    p.SetName3(Surname);
    p.SetName1("Иван");
    p.SetName2("Ильич");
    p.SetWORKPLACE(Work);
    ASSERT_TRUE(kpersons.load()->AddPerson3(p));
  }
  void Phone(std::int32_t Id, std::int32_t Owner, std::int16_t OwnerType, std::int16_t Type, const std::string& Number,
             const std::string& Comment) {
    TKrnPhoneRec p{};
    p.ID_PHONE = Id;
    p.ID_OWNER = Owner;
    p.OWNER_TYPE = OwnerType;
    p.PHONE_TYPE = Type;
    p.SetPhone(Number);
    p.SetCOMMENT(Comment);
    ASSERT_TRUE(krnPhonesCache.load()->AddPhone(p));
  }
  void Holder(std::int32_t Card, std::int32_t Person, std::int64_t Num, std::int32_t Role) {
    ASSERT_TRUE(krnACustsXoCache.load()->AddACustsXo(TKrnACustsXORec{Card, Person, Num, Role}));
  }
  void Key(std::int32_t Id, std::int32_t Person, std::int64_t Pin, std::int16_t Emergency) {
    TKrnPersonKey k{};
    k.Id_Key = Id;
    k.Id_Person = Person;
    k.PIN = Pin;
    k.IsEmergencyKey = Emergency;
    k.OWNER_TYPE = 1;
    k.isActive = true;
    ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(k));
  }
  void Sanction(std::int32_t Zone, std::int32_t Key, std::int32_t Key2) {
    TKrnZoneXoKeyRec z{};
    z.Id_Zone = Zone;
    z.Id_Key = Key;
    z.Id_Key2 = Key2;
    ASSERT_TRUE(krnZoneXoKeyCache.load()->AddZoneXoKey(z));
  }
  void HomeAddress(std::int32_t Person, const std::string& House) {
    TKrnAdressTableRec a{};
    a.ID_ADDRESS = Person + 1000;
    a.ID_OWNER = Person;
    a.OWNER_TYPE = 2;
    a.ADDRESS_TYPE = 1;
    a.ID_STREET = 900;
    a.ID_SETTL = -1;
    a.SetHOUSE_NUM(House);
    a.SetFLAT_NUM("7");
    ASSERT_TRUE(kcusts.load()->AddAddress(a, "test"));
  }

 private:
  std::unique_ptr<TkrnObjCh> fObjects;
};

// ---------------------------------------------------------------------------------------
// State documents

TDateTime Feb1(double Fraction = 0) { return EncodeDate(2023, 2, 1) + Fraction; }

TEST(BriefStateDocuments, EveryVariantWritesItsElementsInOrder) {
  TestLogFolder();
  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "dm"};
  TCardStatusRec cs{};
  cs.id = 30, cs.CUSTNUM = 1234, cs.ZONEID = 77, cs.OPid = 40, cs.ShleifId = -1, cs.status = 2, cs.StatusEx = 72;
  cs.StatusUpdated = Feb1(), cs.deltaTime = -5;
  TKrnMsgHandlerRec mhr{};
  mhr.cust_id = 30, mhr.cust_num = 1234, mhr.zoneId = 77, mhr.OP_id = 40, mhr.ShleifId = -1, mhr.Cust_Status = 2;
  mhr.Cust_StatusEx = 72, mhr.Cust_StatusUpdated = Feb1(), mhr.Cust_DeltaTime = -5;
  TKrnEventHandlerRec ehr{};
  ehr.cust_id = 30, ehr.cust_num = 1234, ehr.zoneId = 77, ehr.OP_id = 40, ehr.ShleifId = -1, ehr.Cust_Status = 2;
  ehr.Cust_StatusEx = 72, ehr.Cust_StatusUpdated = Feb1(), ehr.Cust_DeltaTime = -5;
  std::int32_t oldStatus = 1, oldStatusEx = 3;
  const std::string head =
      "<CustStatusInfo><CustId>30</CustId><CustNum>1234</CustNum><ZoneId>77</ZoneId><OpId>40</OpId><ShlfId>-1</ShlfId>"
      "<Status>2</Status><StatusEx>72</StatusEx><StatusDt>01.02.2023 00:00:00</StatusDt>";
  const std::string old = "<OldStatus>1</OldStatus><OldStatusEx>3</OldStatusEx>";
  const std::string tail = "<CustDelta>-5</CustDelta>";
  struct {
    std::string Got, Want;
  } cases[] = {
      {xBuildXmlBriefCustInfoByCardStatusRec(dm, cs), head + tail + "</CustStatusInfo>"},
      {xBuildXmlBriefCustInfoByCardStatusRec2(dm, cs, oldStatus, oldStatusEx), head + old + tail + "</CustStatusInfo>"},
      {xBuildXmlBriefCustInfoByMHR(dm, mhr, 1, 3, 9), head + old + tail + "<Tag>9</Tag></CustStatusInfo>"},
      {xBuildXmlBriefCustInfoByMHR(dm, mhr, 1, 3, 0), head + old + tail + "</CustStatusInfo>"},
      {xBuildXmlBriefCustInfoByEventRec(dm, ehr, 1, 3), head + old + tail + "</CustStatusInfo>"},
      {xBuildXmlBriefObjState(dm, 40, -1, 3, 0, Feb1(0.5), Feb1()),
       "<ObjStatusInfo><DevId>40</DevId><StatusEx>3</StatusEx><StatusHW>0</StatusHW>"
       "<StatusDt>01.02.2023 12:00:00</StatusDt><StatusHWDt>01.02.2023 00:00:00</StatusHWDt></ObjStatusInfo>"},
      {xBuildXmlBriefObjState(dm, 40, 2, -1, -1, Feb1(), Feb1()),
       "<ObjStatusInfo><DevId>40</DevId><Status>2</Status><StatusDt>01.02.2023 00:00:00</StatusDt>"
       "<StatusHWDt>01.02.2023 00:00:00</StatusHWDt></ObjStatusInfo>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Want);
}

// ---------------------------------------------------------------------------------------
// Key-holder sheets

class BriefHolderSheets : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    dm = Module("wst");
  }
  void Insert(std::int32_t Id, const std::string& Surname, const std::string& Data, const std::string& Work = "") {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute(
        "insert into XO (ID_XO, NAME, PATRONYMIC, SURNAME, COMMENT, BIRTHDATE, WORKPLACE, DATA) "
        "values (?, ?, ?, ?, ?, ?, ?, ?)",
        {Id, "Пётр", "Ильич", Surname, "к'омм", TFbValue::DateTime(EncodeDate(1980, 3, 9)), Work, Data});
    tra.Commit();
  }
  void InsertPhone(std::int32_t Id, std::int32_t Owner, std::int32_t Type, const std::string& Number,
                   const TFbValue& Comment) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, COMMENT) values (?, ?, 2, ?, ?, ?)",
                {Id, Owner, Type, Number, Comment});
    tra.Commit();
  }
  CacheWorld world;
  std::unique_ptr<TDM_44> dm;
};

TEST_F(BriefHolderSheets, MissingRowGivesEmptySheetsInBothForms) {
  EXPECT_EQ(xGetXmlInfoByIDXO(*dm, 404, -1, false), "");
  EXPECT_EQ(xGetXmlInfoByIDXO_Client(*dm, 404), "");
}

TEST_F(BriefHolderSheets, OperatorSheetEscapesAndReadsTheLicenceInAnyCase) {
  Insert(kHolder, "Ив<анов",
         "<DATA><INFO> &#060;driver_card number=\"77&#060;АА\" Issue_Date=\"01.01.2020\"&#062;&#060;/Driver_Card&#062; "
         "</INFO></DATA>");
  InsertPhone(1, kHolder, 4, "+7 900 <1>", nullptr);
  world.HomeAddress(kHolder, "1");
  EXPECT_EQ(xGetXmlInfoByIDXO(*dm, kHolder, 99, true),
            "<Информация_по_Xоз.органу><Фамилия>Ив&#060;анов</Фамилия><Имя>Пётр</Имя><Отчество>Ильич</Отчество>"
            "<Коментарий>к'омм</Коментарий><ВодУдостоверение><Номер>77&#060;АА</Номер><Выдано>01.01.2020</Выдано>"
            "</ВодУдостоверение><Домашний_адрес><Населенный_пункт></Населенный_пункт><Улица>ул. &#060;b&#062;</Улица>"
            "<Дом>1</Дом><Строение></Строение><Корпус></Корпус><Блок_секция></Блок_секция><Квартира>7</Квартира>"
            "</Домашний_адрес><Телефоны><Телефон><Тип>Сот.</Тип><Номер>+7 900 &#060;1&#062;</Номер>"
            "<Коментарий></Коментарий></Телефон></Телефоны></Информация_по_Xоз.органу>");
  // The Latin X of the sheet's element.
  EXPECT_THAT(xGetXmlInfoByIDXO(*dm, kHolder, -1, false), HasSubstr("Информация_по_\x58оз.органу"));
}

TEST_F(BriefHolderSheets, LicenceNeedsAllThreeMarkers) {
  Insert(kHolder, "Петров", "<DATA><INFO>&#060;DRIVER_CARD NUMBER=\"1\" ISSUE_DATE=\"2\"&#062;</INFO></DATA>");
  const std::string sheet = xGetXmlInfoByIDXO(*dm, kHolder, -1, false);
  EXPECT_THAT(sheet, HasSubstr("<Фамилия>Петров</Фамилия>"));
  EXPECT_THAT(sheet, Not(HasSubstr("ВодУдостоверение")));
  EXPECT_THAT(sheet, Not(HasSubstr("<Телефоны>")));
}

TEST_F(BriefHolderSheets, ClientSheetEscapesStoredTextsToo) {
  Insert(kHolder, "Сидоров", "<DATA><ADDIT>а>б</ADDIT></DATA>", "ООО <Рога>");
  world.HomeAddress(kHolder, "2");
  world.Phone(1, kHolder, 2, 2, "12<3", "");
  const std::string sheet = xGetXmlInfoByIDXO_Client(*dm, kHolder);
  EXPECT_THAT(sheet, HasSubstr("<Фамилия>Сидоров</Фамилия><Имя>Пётр</Имя><Отчество>Ильич</Отчество>"
                               "<Дата_рождения>09.03.1980</Дата_рождения><Адрес>"));
  EXPECT_THAT(sheet, HasSubstr("ул. &#060;b&#062;"));
  EXPECT_THAT(sheet, HasSubstr("<Место_работы>ООО &#060;Рога&#062;</Место_работы>"));
  EXPECT_THAT(sheet, HasSubstr("<Описание>а&#062;б</Описание>"));
  EXPECT_THAT(sheet, HasSubstr("<Телефоны><Телефон><Тип>Домашний</Тип><Номер>12&#060;3</Номер></Телефон>"
                               "</Телефоны></Информация_по_Xоз.органу>"));
  EXPECT_THAT(sheet, Not(HasSubstr("<b>")));
}

// ---------------------------------------------------------------------------------------
// Lists from the caches

class BriefLists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestLogFolder(); }
  CacheWorld world;
  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "wst"};
};

TEST_F(BriefLists, PhoneListExclusionAndComments) {
  EXPECT_EQ(xGetXmlPhones(dm, kCard, 1, 10), "");
  world.Phone(1, kCard, 1, 10, "111", "");
  EXPECT_EQ(xGetXmlPhones(dm, kCard, 1, 10), "<Телефоны></Телефоны>");
  world.Phone(2, kCard, 1, 4, "+7<9>", "  ");
  world.Phone(3, kCard, 1, 1, "222", "охрана <б>");
  EXPECT_EQ(xGetXmlPhones(dm, kCard, 1, 10),
            "<Телефоны><Телефон Type = 'Сотовый'><Номер>+7&#060;9&#062;</Номер><Коментарий/></Телефон>"
            "<Телефон Type = 'На объекте'><Номер>222</Номер><Коментарий>охрана &#060;б&#062;</Коментарий></Телефон>"
            "</Телефоны>");
  EXPECT_THAT(xGetXmlPhones(dm, kCard, 1, -1), HasSubstr("<Телефон Type = 'Оповещение'><Номер>111</Номер>"));
}

TEST_F(BriefLists, CardWithoutHoldersGivesEmptyText) {
  world.Card(kCard, 1234, kZone);
  EXPECT_EQ(xGetXmlXoForCust(dm, kCard, true), "");
  EXPECT_EQ(xGetXmlXoForCust(dm, kCard, false), "");
}

TEST_F(BriefLists, HoldersWithKeysPhonesAndAddress) {
  world.Card(kCard, 1234, kZone);
  world.Person(kHolder, "Ив<анов", "  ");
  world.Person(6, "Скуд", "Склад");
  world.Holder(kCard, kHolder, 2, 0x02);
  world.Holder(kCard, 404, 3, 0x01);  // not in the persons cache: left out
  world.Holder(kCard, 6, 0, 0x40);
  world.Key(11, kHolder, 0x1A, 1);
  world.Key(12, kHolder, 0x2B, 0);
  world.Key(13, kHolder, 0xC0FFEE, 0);
  world.Sanction(kZone, 11, -1);
  world.Sanction(kZone, 13, 12);
  world.Phone(1, kHolder, 2, 4, "+7 <9>", " дом ");
  world.HomeAddress(kHolder, "3");
  const std::string doc = xGetXmlXoForCust(dm, kCard, true);
  EXPECT_THAT(doc, ::testing::StartsWith(
                       "<Хоз.Органы><Хоз.Орган><XoId>5</XoId><Номер>2</Номер><Статус>Член семьи</Статус>"
                       "<ФИО>Ив&#060;анов Иван Ильич</ФИО><Место_работы></Место_работы>"
                       "<Ключ IsEmKey=\"1\">&#060;1A&#062;</Ключ><Ключ IsEmKey=\"0\">(2B)</Ключ>"
                       "<Ключ IsEmKey=\"0\">(C0FFEE)</Ключ><Ключ IsEmKey=\"0\">&#060;C0FFEE + 2B&#062;</Ключ>"
                       "<Телефон>Сот.: +7 &#060;9&#062; ( дом )</Телефон><Домашний_адрес>"));
  EXPECT_THAT(doc, HasSubstr("ул. &#060;b&#062;"));
  EXPECT_THAT(doc, HasSubstr("<Хоз.Орган><XoId>6</XoId><Номер>0</Номер><Статус>СКУД: только проход</Статус>"
                             "<ФИО>Скуд Иван Ильич</ФИО><Место_работы>Склад</Место_работы></Хоз.Орган></Хоз.Органы>"));
  EXPECT_THAT(doc, Not(HasSubstr("<XoId>404</XoId>")));
  EXPECT_THAT(xGetXmlXoForCust(dm, kCard, false), ::testing::StartsWith("<Хоз.Орган><CustID>30</CustID><XoId>5</XoId>"));
}

TEST(BriefKeys, ZoneKeyListMatchesAllThreeValues) {
  const TZxkArr list = {TZxk{kZone, 14, 12}, TZxk{kZone, 11, -1}};
  EXPECT_TRUE(IsZoneKeyInList(list, kZone, 14, 12));
  EXPECT_TRUE(IsZoneKeyInList(list, kZone, 11, -1));
  EXPECT_FALSE(IsZoneKeyInList(list, kZone, 14, -1));
  EXPECT_FALSE(IsZoneKeyInList(list, kZone + 1, 11, -1));
}

// The zone-key cache lists a pair for the holder of its first key, so only the second key
// can be missing: its code is empty and the emergency flag is the first key's.
TEST_F(BriefLists, PairWithAnUncachedKeyShowsAnEmptyCode) {
  world.Key(15, 7, 0x4D, 0);
  world.Sanction(kZone, 15, 16);
  EXPECT_EQ(xGetXmlXOKeysWithRightsForCust(dm, -1, kZone, 7),
            "<Ключ IsEmKey=\"0\">(4D)</Ключ><Ключ IsEmKey=\"0\">&#060;4D + &#062;</Ключ>");
  EXPECT_EQ(xGetXmlXOKeysWithRightsForCust(dm, -1, kZone, 8), "");
}

TEST_F(BriefLists, ExtendedBriefInfoIsTheBuildingDocument) {
  EXPECT_EQ(xGetXmlCustExtBriefInfo(dm, kCard, "<x/>"), "<Характеристика></Характеристика>");
}

}  // namespace
}  // namespace qardoa::krn::testing
