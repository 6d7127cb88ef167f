#include "kernel/feeds/customer_card_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/exceptions.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/feeds/tests/card_caches_fixture.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_start_values.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kState = std::string("C") + "остояние";
const std::string kEvent = std::string("C") + "обытие";

// The tags found one after another; the first missing one is reported.
std::string FirstOutOfOrder(const std::string& Xml, const std::vector<std::string>& Tags) {
  std::size_t at = 0;
  for (const std::string& tag : Tags) {
    const std::size_t found = Xml.find(tag, at);
    if (found == std::string::npos) return tag;
    at = found + tag.size();
  }
  return {};
}

std::string Block(const std::string& Xml, const std::string& Name) {
  return "<" + Name + ">" + ElementText(Xml, Name) + "</" + Name + ">";
}

class CardDocument : public CardCachesTest {
 protected:
  void SetUp() override {
    CardCachesTest::SetUp();
    krnOpsTypes.clear();
    TKrnOpsTypeRec type{};
    type.TYPE_ = 157;
    type.SUBTYPE_ = 5;
    type.SetTITLE("Пульт-5");
    krnOpsTypes.push_back(type);
  }
  void TearDown() override {
    krnOpsTypes.clear();
    KrnPultId.store(0);
    KrnDBDefragmenting.store(false);
    CardCachesTest::TearDown();
  }

  // A panel node of the card with the object id, edited by the test.
  void Panel(std::int32_t ObjId, std::int32_t CustId, const std::function<void(TKrnConfigTreeNodeRec2&)>& Edit = {}) {
    AddNode(Node(ObjId).Type(157).Sub(5).Cust(CustId), Edit);
  }

  std::string Build(std::int32_t CustId) { return xBuildXmlCustInfoByCustId(*dm, CustId); }
};

TEST_F(CardDocument, ACachedCardGivesEveryPartInItsOrder) {
  KrnPultId.store(12);
  for (const auto& [id, label] : std::vector<std::pair<int, std::string>>{
           {301, "Тактика А"}, {302, "Тип Б"}, {303, "Фирма <В>"}, {304, "Ключом"}, {305, "Охрана"}, {306, "Сбой"}})
    AddNode(Node(id).Type(200).Label(label));
  Panel(400, 7, [](TKrnConfigTreeNodeRec2& n) { n.ObjInfo.SerialNum = 777; });
  Person(21, "Sidorov", "anna", "");
  Person(22, "Petrov", "Ivan", "Ivanovich");
  Phone(1, 7, 1, 3, "8(900)<1>");
  Tape(TapeEvent(10, 7, 754, 0, 46000.25));
  TEventRec withInfo = TapeEvent(11, 7, 754, 0, 46000.5);
  SetEventRecAddInfo(withInfo, "Отчёт");
  Tape(withInfo);
  Tape(TapeEvent(12, -1, 100, 0, 46000.75));
  const TDateTime stateAt = 46000.5;
  Card(7, [&](TKrnCustRec& c) {
    c.CustNum = 45;
    c.CustZoneNum = 3;
    c.CustStatus = 2;
    c.CustStatusEx = 5;
    c.CustStatusUpdateDT = stateAt;
    c.CustAlwaysGuarded = 0x1000;
    c.SetCustName("Склад <1>");
    c.CustTacticId = 301;
    c.CustClassId = 302;
    c.SetCustIndividualPassword("pw");
    c.SetCustInfo("заметка");
    c.CustTechnicId = 21;
    c.CurrentXOid = 22;
    c.ObjId = 400;
    c.DeltaTime = 9;
    c.CustTimeForExit = 30;
    c.CustTimeCallWait = 60;
    c.Lastoperactionid = 12;
    c.CustTZId = kAlwaysZone;
    c.CustTZTrouble_Id = kNeverZone;
    c.CustTZDisArm_Id = 0;
    c.CustNotification = sncEnabled;
    TKrnCustRecExt& e = c.AnotherCust_Ext;
    e.ObjKeysNum = 2;
    e.ObjPodezdNum = 1;
    e.SetPODEZD("3");
    e.SetFLOOR("5");
    e.SetROOMS("2");
    e.SetWINDOWS("4");
    e.SetFRONT("1");
    e.SetTOREC("0");
    e.SetBACK("3");
    e.Setother1("спец");
    e.SetCUSTKEYCASE("П-1");
    e.SupportFirm = 303;
    e.ObjOpen = 304;
    e.RecMode = 1;
  });
  AddNode(Node(kAlwaysZone).Type(220).Label("Всегда"));
  Phone(901, 7, 1, 3, "555");
  Person(31, "Иванов", "Иван", "Иванович");
  Holder(7, 31, 1);

  const std::string xml = Build(7);
  EXPECT_EQ(FirstOutOfOrder(xml, {"<CustInfo>", "<PultId>", "<CustId>", "<CustState>", "<Карточка>",
                                  "<Наименование>", "<Адрес>", "<" + kState + ">", "<Карточки>", "<Расширенное>",
                                  "<Время>", "<Охрана>", "</" + kState + ">", "<" + kEvent + ">", "<Код_события>",
                                  "<Код_события_код>", "<Код_события2>", "<Время>", "<EvClass>", "</" + kEvent + ">",
                                  "<Оператор>", "<Код_оператора>", "<Код_оператора2>", "<Время>", "</Оператор>",
                                  "<Тактика>", "<Телефон_1>", "<PHONETYPE>", "<Ключей_от_объекта>",
                                  "<Ключей_от_подъезда>", "<Подъезд>", "<Этаж>", "<Комнат>", "<Окон>", "<Фасад>",
                                  "<Торец>", "<Тыл>", "<Договор>", "<Hint_Dogovor>", "<СпецНаз>", "<Примечание>",
                                  "<Пенал>", "<Тип>", "<Пароль>", "<Техник>", "<ИдТехник>", "<SupportFirm>",
                                  "<Вскрытие>", "<Время_на_выход>", "<Время_до_звонка>", "<DELTAPARAMS>",
                                  "<InfoExOP>", "<Прибор>", "<Серийный_номер>", "<ХозОрган>", "<TZLIST_ALL>",
                                  "<TZLIST_RT>", "<TZLIST_TT>", "<TZLIST_DT>", "<TZLIST_RT_NAME>", "<TZLIST_TT_NAME>",
                                  "<TZLIST_DT_NAME>", "</TZLIST_ALL>", "<GROUPLABEL>", "<Телефоны>",
                                  "<STATUS_SMS_INFORM>", "<Хоз.Органы>", "</CustInfo>"}),
            "");
  EXPECT_THAT(xml, StartsWith("<CustInfo><PultId>12</PultId><CustId>7</CustId><CustState>2</CustState>"
                              "<Карточка>45.3</Карточка><Наименование>Склад &#060;1&#062;</Наименование>"));
  EXPECT_EQ(Block(xml, kState), "<" + kState + "><Карточки>2</Карточки><Расширенное>5</Расширенное><Время>" +
                                    DateTimeToStr37(true, stateAt) + "</Время><Охрана>4096</Охрана></" + kState + ">");
  EXPECT_EQ(Block(xml, kEvent), "<" + kEvent + "><Код_события>" + KrnEventCodeToStr(754, false) +
                                    "</Код_события><Код_события_код>754</Код_события_код><Код_события2>Отчёт"
                                    "</Код_события2><Время>" + DateTimeToStr37(true, 46000.5) +
                                    "</Время><EvClass>0</EvClass></" + kEvent + ">");
  EXPECT_EQ(ElementText(xml, "Код_оператора"), KrnEventCodeToStr(100, false));
  EXPECT_EQ(ElementText(xml, "Тактика"), "Тактика А");
  EXPECT_EQ(ElementText(xml, "Телефон_1"), "8(900)&#060;1&#062;");
  EXPECT_EQ(ElementText(xml, "PHONETYPE"), "3");
  EXPECT_EQ(ElementText(xml, "Тип"), "Тип Б");
  EXPECT_EQ(ElementText(xml, "Техник"), "Sidorov A.");
  EXPECT_EQ(ElementText(xml, "ИдТехник"), "21");
  EXPECT_EQ(ElementText(xml, "SupportFirm"), "Фирма <В>");
  EXPECT_EQ(ElementText(xml, "Вскрытие"), "Ключом");
  EXPECT_EQ(ElementText(xml, "Прибор"), "Пульт-5");
  EXPECT_EQ(ElementText(xml, "Серийный_номер"), "777");
  EXPECT_EQ(ElementText(xml, "ХозОрган"), "Petrov Ivan Ivanovich");
  EXPECT_EQ(ElementText(xml, "TZLIST_RT"), "true");
  EXPECT_EQ(ElementText(xml, "TZLIST_TT"), "false");
  EXPECT_EQ(ElementText(xml, "TZLIST_DT"), "free");
  EXPECT_EQ(ElementText(xml, "TZLIST_RT_NAME"), "Всегда");
  EXPECT_EQ(ElementText(xml, "STATUS_SMS_INFORM"), "3");
  EXPECT_THAT(xml, HasSubstr("<Номер>555</Номер><Коментарий/></Телефон></Телефоны><STATUS_SMS_INFORM>"));
  EXPECT_THAT(xml, HasSubstr("<ФИО>Иванов Иван Иванович</ФИО><Место_работы></Место_работы></Хоз.Орган>"
                             "</Хоз.Органы></CustInfo>"));
  EXPECT_THAT(xml, Not(HasSubstr("SHLEIFSTATUS")));
  // The long texts were loaded already.
  for (const TPendingCall& c : TakePendingCalls()) EXPECT_NE(c.Name, "xGetAnothercustBlobFields");
}

TEST_F(CardDocument, ABareCardGivesEmptyStateEventNameAndNoPhones) {
  Tape(TapeEvent(10, 8, 100, 0, 0));
  Card(8, [](TKrnCustRec& c) {
    c.CustStatus = 6;
    c.CustAlwaysGuarded = 5;
  });
  const std::string xml = Build(8);
  EXPECT_EQ(Block(xml, kState), "<" + kState + "><Карточки></Карточки><Расширенное></Расширенное><Время></Время>"
                                    "<Охрана>5</Охрана></" + kState + ">");
  EXPECT_EQ(Block(xml, kEvent), "<" + kEvent + "><Код_события></Код_события><Код_события_код>-1</Код_события_код>"
                                    "<Код_события2></Код_события2><Время></Время><EvClass>0</EvClass></" + kEvent + ">");
  EXPECT_THAT(xml, HasSubstr("<Серийный_номер></Серийный_номер><ХозОрган></ХозОрган>"));
  EXPECT_THAT(xml, HasSubstr("<Телефоны/>"));
  EXPECT_THAT(xml, Not(HasSubstr("<Оператор>")));
  EXPECT_THAT(xml, Not(HasSubstr("<Техник>")));
  EXPECT_THAT(xml, Not(HasSubstr("<SupportFirm>")));
  EXPECT_THAT(xml, Not(HasSubstr("Хоз.Органы")));
  bool blobs = false;
  for (const TPendingCall& c : TakePendingCalls()) blobs = blobs || (c.Name == "xGetAnothercustBlobFields" && c.Args == std::vector<std::int64_t>{8});
  EXPECT_TRUE(blobs);
}

TEST_F(CardDocument, ThePanelsPhonesMakeTheSimText) {
  struct TCase {
    const char* Gps1;
    const char* Gps2;
    bool TrelxUse;
    std::int32_t Luid;
    const char* Trelx1;
    const char* Trelx2;
    const char* Device;
  };
  const TCase cases[] = {
      {"+7", " ", false, 0, "", "", "Пульт-5"},
      {" 111 ", "222", false, 0, "", "", "Пульт-5 (SIM: 111; 222)"},
      {"", "+7", true, 5, "333", "", "Пульт-5 (Трелкс SIM: 333)"},
      {"", "", true, 0, "333", "", "Пульт-5"},
      {"", "", false, 5, "333", "", "Пульт-5"},
      {"444", "", true, 5, "333", "", "Пульт-5 (SIM: 444)"},
      {"+7", "", true, 5, "+7", " 555", "Пульт-5 (Трелкс SIM: 555)"},
  };
  std::int32_t id = 20;
  for (const TCase& c : cases) {
    ++id;
    Panel(400 + id, id, [&](TKrnConfigTreeNodeRec2& n) {
      n.ObjInfo.SetGPSPhone(c.Gps1);
      n.ObjInfo.SetGPSPhone2(c.Gps2);
      n.ObjInfo.TrelxUse = c.TrelxUse;
      n.ObjInfo.SetTrelxPhone(c.Trelx1);
      n.ObjInfo.SetTrelxPhone2(c.Trelx2);
      n.LUID = c.Luid;
    });
    Card(id, [&](TKrnCustRec& r) { r.ObjId = 400 + id; });
    EXPECT_EQ(ElementText(Build(id), "Прибор"), c.Device) << id;
  }
}

TEST_F(CardDocument, ALoopCardShowsItsStateAndMeasuredValue) {
  struct TCase {
    std::int16_t Subtype, StateHw;
    std::int32_t StateEx;
    TDateTime Changed;
    const char* Status;
    const char* Value;  // null: no value element
  };
  const TCase cases[] = {
      {1, 2, 0, 0, "норма", nullptr},      {1, 7, 32, 0, "КЗ", nullptr},       {1, 7, 33, 0, "обрыв", nullptr},
      {1, 7, 5, 0, "не норма", nullptr},   {1, 32, 0, 0, "КЗ", nullptr},       {1, 33, 0, 0, "обрыв", nullptr},
      {1, 4, 0, 0, "", nullptr},           {16, 2345, 0, 46000.5, "", "23.45C"}, {17, 0, 0, 0, "", "-%"},
  };
  std::int32_t id = 30;
  for (const TCase& c : cases) {
    ++id;
    AddNode(Node(500 + id).Type(162).Sub(c.Subtype).Cust(id), [&](TKrnConfigTreeNodeRec2& n) {
      n.state_hw = c.StateHw;
      n.state_ex = c.StateEx;
      n.state_hwchanged = c.Changed;
    });
    Card(id, [](TKrnCustRec&) {});
    const std::string xml = Build(id);
    EXPECT_EQ(ElementText(xml, "SHLEIFSTATUS"), c.Status) << id;
    EXPECT_EQ(ElementText(xml, "SHLEIFVALUE"), c.Value ? c.Value : "<missing>") << id;
  }
}

TEST_F(CardDocument, TheTechnicianIsTheFamilyNameWithInitials) {
  struct TCase {
    const char* Family;
    const char* Name;
    const char* Patronymic;
    const char* Expected;
  };
  const TCase cases[] = {{"Sidorov", "anna", "", "Sidorov A."},
                         {"Иванов", " пётр", "сергеевич ", "Иванов П.С."},
                         {"  ", "anna", "bob", "A.B."},
                         {"Lee", "", "", "Lee "}};
  std::int32_t id = 40;
  for (const TCase& c : cases) {
    ++id;
    Person(id, c.Family, c.Name, c.Patronymic);
    Card(id, [&](TKrnCustRec& r) { r.CustTechnicId = id; });
    EXPECT_EQ(ElementText(Build(id), "Техник"), c.Expected) << id;
  }
  Card(60, [](TKrnCustRec& r) { r.CustTechnicId = 999; });
  EXPECT_THAT(Build(60), Not(HasSubstr("<Техник>")));
}

TEST_F(CardDocument, MissingCardsGiveNothingAndTheCardQueryIsCommittedOnEveryPath) {
  Card(7, [](TKrnCustRec&) {});
  for (const std::int32_t id : {9, 0, -4, 7}) {
    ASSERT_TRUE(dm->StartTransaction(dm->CustQr));
    const std::string xml = Build(id);
    EXPECT_EQ(xml.empty(), id != 7) << id;
    EXPECT_FALSE(dm->CustQr.Active()) << id;
  }
  EXPECT_THAT(ErrLogText(), HasSubstr("Карточка CustId=9 не найдена!"));
  EXPECT_THAT(ErrLogText(), Not(HasSubstr("Карточка CustId=0 ")));
  EXPECT_THAT(ErrLogText(), Not(HasSubstr("Карточка CustId=-4 ")));
}

TEST_F(CardDocument, NoGroupLabelIsAskedWhileTheDatabaseIsDefragmented) {
  Card(7, [](TKrnCustRec&) {});
  ExecSql("insert into GROUPTABLE (ID_GROUP, ID_BASECUST, LABEL) values (1, 7, 'Группа')");
  EXPECT_EQ(ElementText(Build(7), "GROUPLABEL"), "Группа");
  KrnDBDefragmenting.store(true);
  EXPECT_EQ(ElementText(Build(7), "GROUPLABEL"), "");
}

// A writer growing the persons cache while documents are built: the technician and the
// key holder are copied under the cache's lock, never read from a moving table.
TEST_F(CardDocument, TheTechnicianIsReadSafelyWhileThePersonsCacheGrows) {
  Person(5, "Sidorov", "anna", "");
  Person(6, "Petrov", "Ivan", "");
  Card(7, [](TKrnCustRec& c) {
    c.CustTechnicId = 5;
    c.CurrentXOid = 6;
  });
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (std::int32_t id = 100; id < 20100; ++id) {
      TKrnPersonInfo p{};
      p.Id_Person = id;
      p.SetName3("Added");
      kpersons.load()->AddPerson3(p);
    }
    done.store(true);
  });
  std::int32_t built = 0;
  while (!done.load() || built == 0) {
    const std::string xml = Build(7);
    ASSERT_EQ(ElementText(xml, "Техник"), "Sidorov A.");
    ASSERT_EQ(ElementText(xml, "ХозОрган"), "Petrov Ivan ");
    ++built;
  }
  writer.join();
}

class OtherCardDocuments : public CardCachesTest {};

TEST_F(OtherCardDocuments, FreeFieldsNeedOneFilledValue) {
  ExecSql("insert into ANOTHERCUST (ID_CUST, CUSTNUM, CUSTNAME) values (7, 45, 'a')");
  ExecSql("insert into ANOTHERCUST (ID_CUST, CUSTNUM, CUSTNAME) values (8, 46, 'b')");
  ExecSql("insert into ANOTHERCUST_EXT (ID_CUST, OTHER1, OTHER2, OTHER3, OTHER4, OTHER5) values (7, ' ', '', null, '  ', '')");
  ExecSql("insert into ANOTHERCUST_EXT (ID_CUST, OTHER1, OTHER2) values (8, '', ' x ')");
  ExecSql("insert into OTHERS (NUM, NAME) values (12, 'Поле 2')");
  EXPECT_EQ(xBuildXmlCustOtherFieldsByCustId(*dm, 7, 0), "");
  EXPECT_EQ(xBuildXmlCustOtherFieldsByCustId(*dm, 99, 0), "");
  const std::string xml = xBuildXmlCustOtherFieldsByCustId(*dm, 8, 0);
  EXPECT_THAT(xml, StartsWith("<CUST_OTHER_FIELDS><PultId>0</PultId><CustId>8</CustId><OTHER1></OTHER1>"
                              "<OTHER2>x</OTHER2><OTHER3></OTHER3><OTHER4></OTHER4><OTHER5></OTHER5><otherslabels>"));
  EXPECT_THAT(xml, HasSubstr("Поле 2"));
  EXPECT_TRUE(xml.ends_with("</otherslabels></CUST_OTHER_FIELDS>")) << xml;
  EXPECT_FALSE(dm->xROQuery.Active());
}

TEST_F(OtherCardDocuments, KeyHolderListsOfSeveralCardsComeUnderTheFirstId) {
  Person(31, "Аров", "А", "А");
  Person(32, "Бров", "Б", "Б");
  Person(33, "Вров", "В", "В");
  Holder(8, 31, 1);
  Holder(3, 32, 1);
  Holder(3, 33, 2);
  const std::string first = xGetXmlXoForCust(*dm, 8, false);
  const std::string children = xGetXmlXoForCust(*dm, 3, false);
  EXPECT_THAT(first, HasSubstr("Аров"));
  EXPECT_THAT(children, HasSubstr("Бров"));
  EXPECT_THAT(children, HasSubstr("Вров"));
  EXPECT_EQ(xBuildXmlKeysXOByCustIdAndChildrens(*dm, "<CustID>8</CustID><x/><CustID> 3 </CustID>"),
            "<crrGetActiveKeysXO><Хоз.Органы><CustID>8</CustID>" + first + children +
                "</Хоз.Органы></crrGetActiveKeysXO>");
  EXPECT_EQ(xBuildXmlKeysXOByCustIdAndChildrens(*dm, ""),
            "<crrGetActiveKeysXO><Хоз.Органы><CustID></CustID></Хоз.Органы></crrGetActiveKeysXO>");
  EXPECT_THROW(xBuildXmlKeysXOByCustIdAndChildrens(*dm, "<CustID>8</CustID><CustID>x</CustID>"), EConvertError);
}

}  // namespace
}  // namespace qardoa::krn::testing
