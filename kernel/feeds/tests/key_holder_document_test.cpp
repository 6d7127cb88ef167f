#include "kernel/feeds/key_holder_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/feeds/key_holder_values.h"
#include "kernel/feeds/tests/card_caches_fixture.h"
#include "kernel/globals/date_number_formats.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

class KeyHolderDocument : public CardCachesTest {
 protected:
  void SetUp() override {
    CardCachesTest::SetUp();
    ExecSql("insert into LABELS (ID, LABEL, NCNTYPE, NCN) values (501, 'Тверь', 240, 1)");
    ExecSql("insert into LABELS (ID, LABEL, NCNTYPE, NCN) values (502, 'Лесная', 241, 1)");
    ExecSql("insert into LABELS (ID, LABEL, NCNTYPE, NCN) values (503, 'Лада', 242, 1)");
    ExecSql("insert into LABELS (ID, LABEL, NCNTYPE, NCN) values (504, 'белый', 243, 1)");
  }

  void Holder(std::int32_t Id, const std::string& Name, std::int32_t PhotoId, const std::string& Birth = "null") {
    ExecSql("insert into XO (ID_XO, NAME, PATRONYMIC, SURNAME, WORKPLACE, CERTIFICATESERIES, CERTIFICATENUM, "
            "CERTIFICATESTART, CERTIFICATEAGENCY, FOTO_ID, COMMENT, GENDER, BIRTHDATE, BIRTHPLACE, DEPARTMENT, JOB, "
            "GROUPID, TABNUM, EMAIL) values (" + std::to_string(Id) + ", '" + Name + "', 'Петровна', 'Сидорова', "
            "'Склад', '45 01', '123456', '2020-05-01 00:00:00', 77, " + std::to_string(PhotoId) + ", 'line', 2, " +
            Birth + ", 'Тверь', 60, 4, 1, 'T1', 'a@b')");
  }
  void Photo(std::int32_t Id, const std::string& HexBytes) {
    ExecSql("insert into XO_PHOTOS (ID_PHOTO, PHOTO) values (" + std::to_string(Id) + ", x'" + HexBytes + "')");
  }
  // Everything a holder can have: two addresses (the newer counts), a phone, a key, a car
  // and a card.
  void FullHolder() {
    Holder(3, "Ан<н>а", 9);
    Photo(9, "01020304050607");
    ExecSql("insert into ADDRESSES (ID_ADDRESS, ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, ID_STREET, HOUSE_NUM, FLAT_NUM, "
            "ID_SETTL) values (4, 3, 2, 1, 502, '1', '1', 501)");
    ExecSql("insert into ADDRESSES (ID_ADDRESS, ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, ID_STREET, HOUSE_NUM, BUILDING, "
            "KORPUS, FLAT_NUM, ID_SETTL) values (5, 3, 2, 1, 502, '7<', null, 'к', '12', 501)");
    ExecSql("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, COMMENT) values "
            "(1, 3, 2, 4, '+7 900', 'моб')");
    ExecSql("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, COMMENT) values "
            "(2, 3, 1, 4, 'card', '')");
    ExecSql("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY, IS_EMERGENCY_KEY, FLAG, READERTYPE, ID_LEVEL, DELIVERY_DATE, "
            "VALIDITY_START, VALIDITY_END, ISACTIVE, PASS_TYPE, ANTIPASSBACK) values (10, 3, 123456789012, 0, 1, 2, 4, "
            "'2025-12-10 10:00:00', '2025-12-10 00:00:00', null, 1, 2, 0)");
    ExecSql("insert into CARS (ID_CAR, ID_MODEL, ID_COLOR, STATE_NUM) values (20, 503, 504, 'А123<')");
    ExecSql("insert into CAR_AND_XO (ID_XO, ID_CARCARD) values (3, 20)");
    ExecSql("insert into ANOTHERCUST (ID_CUST, CUSTNUM, ZONENUM, CUSTNAME) values (7, 45, 3, 'Склад <1>')");
    ExecSql("insert into ANOTHERCUST_XO (ID_CUST, ID_XO) values (7, 3)");
    Card(7, [](TKrnCustRec& c) {
      c.CustNum = 45;
      c.CustZoneNum = 3;
    });
  }
  std::string StrAdr() {
    return dm->xGetStringValueTemplateFunc("select ADDRESS_STR from ADDRESSBYOWNER(3, 2, 1)", "t", "t");
  }
};

TEST_F(KeyHolderDocument, AFullHolderComesWithItsPhotoFirst) {
  FullHolder();
  ASSERT_FALSE(xGetXO(*dm, 5, 3));
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed[0].Code, kXOPhotoCode);
  EXPECT_EQ(pushed[0].Link, 5u);
  EXPECT_EQ(pushed[0].Bytes, std::string("\x09\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07", 11));
  ASSERT_TRUE(pushed[1].Xml);
  EXPECT_EQ(pushed[1].Link, 5u);
  const std::string stradr = StrAdr();
  EXPECT_THAT(stradr, HasSubstr("7<"));
  EXPECT_EQ(pushed[1].EndXML,
            "<xo><id_xo>3</id_xo><name>Ан&#060;н&#062;а</name><patronymic>Петровна</patronymic>"
            "<surname>Сидорова</surname><workplace>Склад</workplace><certificateseries>45 01</certificateseries>"
            "<certificatenum>123456</certificatenum><certificatestart>01.05.2020 00:00:00</certificatestart>"
            "<certificateagency>77</certificateagency><foto_id>9</foto_id><comment>line</comment><gender>2</gender>"
            "<birthdate>30.12.1899 00:00:00</birthdate><birthplace>Тверь</birthplace><department>60</department>"
            "<job>4</job><groupid>1</groupid><tabnum>T1</tabnum><email>a@b</email>"
            "<address><stradr>" + stradr + "</stradr><id_addrr>5</id_addrr><str_id>502</str_id>"
            "<housenum>7&#060;</housenum><building></building><korpus>к</korpus><blok></blok><flat>12</flat>"
            "<id_settl>501</id_settl></address>"
            "<phones><phone><id_phone>1</id_phone><type>4</type><num>+7 900</num><comment>моб</comment></phone></phones>"
            "<keys><key><id_key>10</id_key><xo_key>123456789012</xo_key><is_emergency_key>0</is_emergency_key>"
            "<flag>1</flag><readertype>2</readertype><id_level>4</id_level><delivery_date>10.12.2025 10:00:00"
            "</delivery_date><validity_start>10.12.2025 00:00:00</validity_start><validity_end>30.12.1899 00:00:00"
            "</validity_end><isactive>1</isactive><pass_type>2</pass_type><antipassback>0</antipassback></key></keys>"
            "<cars><Car><Id_Car>20</Id_Car><Color>белый</Color><Model>Лада</Model><StateNum>А123&#060;</StateNum>"
            "</Car></cars><Custs><Cust><CustNum>45.3</CustNum><CustName>Склад <1></CustName></Cust></Custs></xo>");
  EXPECT_FALSE(dm->xROQuery2.Active());
}

TEST_F(KeyHolderDocument, AMissingHolderGivesOnlyItsId) {
  ASSERT_FALSE(xGetXO(*dm, 5, 77));
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].EndXML, "<xo><id_xo>77</id_xo></xo>");
}

TEST_F(KeyHolderDocument, OnlyAPhotoOfSevenBytesOrMoreIsSent) {
  struct TCase {
    std::int32_t Holder, PhotoId;
    const char* Bytes;  // null: no photo row
    bool Sent;
  };
  const TCase cases[] = {{11, 31, nullptr, false}, {12, 32, "010203040506", false}, {13, 33, "01020304050607", true}};
  for (const TCase& c : cases) {
    Holder(c.Holder, "x", c.PhotoId);
    if (c.Bytes) Photo(c.PhotoId, c.Bytes);
    xGetXO(*dm, 5, c.Holder);
    const std::vector<TPushed> pushed = fSender.Take();
    ASSERT_EQ(pushed.size(), c.Sent ? 2u : 1u) << c.Holder;
    if (c.Sent) {
      EXPECT_EQ(pushed[0].Code, kXOPhotoCode);
    }
    EXPECT_TRUE(pushed.back().Xml);
  }
}

TEST_F(KeyHolderDocument, AHolderWithoutPartsKeepsTheEmptyListsButNoCars) {
  Holder(3, "x", 0, "'1990-02-03 04:05:06'");
  xGetXO(*dm, 5, 3);
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  const std::string& xml = pushed[0].EndXML;
  EXPECT_THAT(xml, HasSubstr("<birthdate>03.02.1990 04:05:06</birthdate>"));
  EXPECT_THAT(xml, HasSubstr("<email>a@b</email><address></address><phones></phones><keys></keys><Custs></Custs></xo>"));
  EXPECT_THAT(xml, Not(HasSubstr("<cars>")));
}

TEST_F(KeyHolderDocument, AFailingReadSendsTheEscapedErrorInstead) {
  Holder(3, "x", 0);
  ExecSql("alter table XO drop EMAIL");
  xGetXO(*dm, 5, 3);
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_THAT(pushed[0].EndXML, StartsWith("<xo_error>"));
  EXPECT_THAT(pushed[0].EndXML, HasSubstr("EMAIL"));
  EXPECT_TRUE(pushed[0].EndXML.ends_with("</xo_error>"));
  EXPECT_THAT(ErrLogText(), HasSubstr("Трэд(cardthr) Функция(TDM_44.xGetXO)"));
  EXPECT_FALSE(dm->xROQuery2.Active());
}

TEST_F(KeyHolderDocument, TheListSendsEveryCachedPersonAsItsRecord) {
  xGetXOs(*dm, 5);
  EXPECT_THAT(fSender.Take(), IsEmpty());
  for (const std::int32_t id : {4, 2, 9}) Person(id, "F" + std::to_string(id), "N", "P");
  EXPECT_FALSE(xGetXOs(*dm, 5));
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].Code, kXOsListCode);
  EXPECT_EQ(pushed[0].EndXML, "<XOsEnd/>");
  EXPECT_EQ(pushed[0].Link, 5u);
  ASSERT_EQ(pushed[0].Bytes.size(), 3u * 792u);
  std::vector<std::int32_t> ids;
  for (std::size_t i = 0; i < 3; ++i) {
    TKrnPersonInfo p{};
    std::memcpy(static_cast<void*>(&p), pushed[0].Bytes.data() + i * 792, 792);
    ids.push_back(p.Id_Person);
    EXPECT_EQ(p.Name3(), "F" + std::to_string(p.Id_Person + 0));
  }
  EXPECT_THAT(ids, ::testing::ElementsAre(2, 4, 9));
}

TEST_F(KeyHolderDocument, AKeyRowFillsTheKeyFieldsAndAMissingRowLeavesTheRecord) {
  ExecSql("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY, IS_EMERGENCY_KEY, FLAG, READERTYPE, ID_LEVEL, DELIVERY_DATE, "
          "VALIDITY_START, VALIDITY_END, ISACTIVE, PASS_TYPE, ANTIPASSBACK) values (10, 3, 123456789012, 1, 1, 2, 4, "
          "'2025-12-10 10:00:00', '2025-12-10 00:00:00', '2026-12-10 00:00:00', 5, 2, 3)");
  TKrnPersonKey key{};
  key.Id_Person = 3;
  key.Curr_Zone_id = 8;
  key.OWNER_TYPE = 1;
  xGetKey(*dm, 10, key);
  EXPECT_EQ(+key.Id_Key, 10);
  EXPECT_EQ(+key.PIN, 123456789012);
  EXPECT_EQ(+key.IsEmergencyKey, 1);
  EXPECT_EQ(+key.Reader_type, 2);
  EXPECT_EQ(+key.id_level, 4);
  EXPECT_EQ(FloatToKrnStr(key.DeliveryDT), "10.12.2025 10:00:00");
  EXPECT_EQ(FloatToKrnStr(key.ValidStartDT), "10.12.2025 00:00:00");
  EXPECT_EQ(FloatToKrnStr(key.ValidStopDT), "10.12.2026 00:00:00");
  EXPECT_TRUE(+key.isActive);
  EXPECT_EQ(+key.Pass_type, 2);
  EXPECT_TRUE(+key.APB);
  EXPECT_EQ(+key.Id_Person, 3);
  EXPECT_EQ(+key.Curr_Zone_id, 8);
  EXPECT_EQ(+key.OWNER_TYPE, 1);
  const TKrnPersonKey before = key;
  xGetKey(*dm, 11, key);
  EXPECT_EQ(std::memcmp(&before, &key, sizeof key), 0);
  EXPECT_FALSE(dm->xROQuery2.Active());
}

}  // namespace
}  // namespace qardoa::krn::testing
