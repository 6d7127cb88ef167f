#include "kernel/feeds/building_characteristics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kernel/feeds/tests/card_caches_fixture.h"
#include "kernel/globals/date_number_formats.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kHolders = "<Хоз.Орган>h</Хоз.Орган>";

class BuildingCharacteristics : public CardCachesTest {
 protected:
  static TkrnAnotherCustExt Ext(std::int32_t Id) {
    TkrnAnotherCustExt x;
    x.ID_CUST = Id;
    return x;
  }
  std::vector<std::string> SentXml() {
    std::vector<std::string> out;
    for (const TPushed& p : fSender.Take()) {
      EXPECT_TRUE(p.Xml);
      EXPECT_EQ(p.Link, 5u);
      out.push_back(p.EndXML);
    }
    return out;
  }
};

TEST_F(BuildingCharacteristics, NoExtendedDataGivesTheEmptyDocumentEvenWithKeyHolders) {
  Person(31, "Иванов", "Иван", "Иванович");
  Holder(7, 31, 1);
  EXPECT_EQ(xGetXKA(*dm, 7, ""), "<Характеристика></Характеристика>");
  EXPECT_EQ(xGetXKA(*dm, 7, kHolders), "<Характеристика></Характеристика>");
}

TEST_F(BuildingCharacteristics, BlankExtendedDataKeepsDescriptionBlockedAndHolders) {
  TkrnAnotherCustExt x = Ext(7);
  x.PODEZD = "  ";
  x.OBJKEYSNUM = 3;
  SetPendingCustExt(x);
  Person(31, "Иванов", "Иван", "Иванович");
  Holder(7, 31, 1);
  const std::string holders = xGetXmlXoForCust(*dm, 7, true);
  EXPECT_THAT(holders, ::testing::HasSubstr("Иванов Иван Иванович"));
  EXPECT_EQ(xGetXKA(*dm, 7, ""), "<Характеристика><Описание></Описание><Заблокировано></Заблокировано>" + holders +
                                     "</Характеристика>");
  // A ready list stands in for the card's own.
  EXPECT_EQ(xGetXKA(*dm, 7, "<ready/>"),
            "<Характеристика><Описание></Описание><Заблокировано></Заблокировано><ready/></Характеристика>");
}

TEST_F(BuildingCharacteristics, FilledDataInItsOrderWithLinesAndCounts) {
  AddNode(Node(304).Type(200).Label("Ключом <1>"));
  Card(7, [](TKrnCustRec&) {});
  TkrnAnotherCustExt x = Ext(7);
  x.PODEZD = "3";
  x.FLOOR = "5";
  x.ROOMS = "2";
  x.windows = "4";
  x.FRONT = "1";
  x.TOREC = "0";
  x.BACK = "3";
  x.BALKON_STR = "юг";
  x.BUILDING_STR = "кирпич <к>";
  x.PODEZDCOD = "12#";
  x.OBJOPEN = 304;
  x.CUSTDESCRIPTION = "строка 1\r\nстрока 2";
  x.OBJHARDWARE = "пульт\r\nдатчик";
  x.OBJKEYSNUM = 2;
  x.OBJPODEZDNUM = 1;
  SetPendingCustExt(x);
  EXPECT_EQ(xGetXKA(*dm, 7, ""),
            "<Характеристика><Подъезд>3</Подъезд><Этаж>5</Этаж><Комнат>2</Комнат><Окон>4</Окон><Фасад>1</Фасад>"
            "<Торец>0</Торец><Тыл>3</Тыл><Балкон>юг</Балкон><Тип_постройки>кирпич &#060;к&#062;</Тип_постройки>"
            "<Код_подъезда>12#</Код_подъезда><Вскрытие>Ключом <1></Вскрытие>"
            "<Дополнительно>строка 1^-!-^строка 2</Дополнительно><Описание></Описание>"
            "<Заблокировано>пульт^-!-^датчик</Заблокировано><Ключей_от_объекта>2</Ключей_от_объекта>"
            "<Ключей_от_подъезда>1</Ключей_от_подъезда></Характеристика>");
  // Without the card in the cache the key counts stay out.
  x.ID_CUST = 8;
  SetPendingCustExt(x);
  EXPECT_EQ(xGetXKA(*dm, 8, "").find("Ключей_от"), std::string::npos);
}

TEST_F(BuildingCharacteristics, TheSessionAddsItsIdsAndTheCachedRoute) {
  Card(7, [](TKrnCustRec& c) { c.AnotherCust_Ext.CustObjRoute = MakeCustText("через двор"); });
  SetPendingCustExt(Ext(7));
  const std::string doc = "<Характеристика><Описание></Описание><Заблокировано></Заблокировано></Характеристика>";
  xSendXKAByCustId(*dm, 5, 7, 0);
  EXPECT_THAT(SentXml(), ElementsAre(doc));
  xSendXKAByCustId(*dm, 5, 7, 5);
  EXPECT_THAT(SentXml(), ElementsAre(doc + "<sessid>5</sessid><custid>7</custid><route>через двор</route>"));
  xSendXKAByCustId(*dm, 5, 8, 5);
  EXPECT_THAT(SentXml(), ElementsAre("<Характеристика></Характеристика><sessid>5</sessid><custid>8</custid>"));
}

TEST_F(BuildingCharacteristics, TechniciansOfAJobWithDepartmentsPhonesAndFirms) {
  AddNode(Node(90).Type(269).Label("Сервис-1"));
  AddNode(Node(91).Type(269).Label("Сервис-2"));
  AddNode(Node(60).Type(210).Label("Отдел"));
  Person(11, "Sidorov", "Anna", "", 4, 60);
  Person(12, " Petrov", "Ivan", "I ", 4, 61);
  Person(13, "Other", "", "", 5, 60);
  Phone(1, 11, 2, 4, "111");
  Phone(2, 11, 2, 4, "222");
  Phone(3, 11, 2, 3, "333");
  Phone(4, 11, 1, 4, "444");
  const std::string firms = "<INFOSUPPORTFIRM><SUPPORTFIRM><ID>90</ID><NAME>Сервис-1</NAME></SUPPORTFIRM>"
                            "<SUPPORTFIRM><ID>91</ID><NAME>Сервис-2</NAME></SUPPORTFIRM></INFOSUPPORTFIRM>";
  EXPECT_EQ(xBuildXmlSupportFirm(*dm), firms);
  EXPECT_EQ(xBuildXmlPersonsInfoByJobId(*dm, 4),
            "<InfoPersonsTechiks><Technik><ID>11</ID><FIO>Sidorov Anna</FIO><DepID>60</DepID><Dep>Отдел</Dep>"
            "<Phone>111\r\n222</Phone></Technik><Technik><ID>12</ID><FIO>Petrov Ivan I</FIO><DepID>61</DepID>"
            "<Phone></Phone></Technik>" + firms + "</InfoPersonsTechiks>");
  EXPECT_EQ(xBuildXmlPersonsInfoByJobId(*dm, 9), "<InfoPersonsTechiks>" + firms + "</InfoPersonsTechiks>");
  EXPECT_EQ(xBuildXmlPersonsInfoByJobId(*dm, 0), "<InfoPersonsTechiks/>");
  EXPECT_EQ(xBuildXmlPersonsInfoByJobId(*dm, -1), "<InfoPersonsTechiks/>");
}

}  // namespace
}  // namespace qardoa::krn::testing
