#include "kernel/feeds/key_holder_parts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/feeds/tests/card_caches_fixture.h"
#include "kernel/globals/dated_logs.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class KeyHolderParts : public CardCachesTest {
 protected:
  void SetUp() override {
    CardCachesTest::SetUp();
    InitKrnPersonsKeysCache(16);
    InitKrnZoneXoKeyCache(16);
  }
  void TearDown() override {
    DisposeKrnZoneXoKeyCache();
    DisposeKrnPersonsKeysCache();
    CardCachesTest::TearDown();
  }
  std::string Text(const std::string& Sql) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Eof() ? "<none>" : rows.Field(0).IsNull() ? "<null>" : rows.Field(0).AsString();
  }
  static std::string AutoloadText() { return test::ReadFile(GetDatedLogFileName("keysautoload", "log", -1)); }
  static TKrnMemoryStream Stream(const std::string& Bytes) {
    TKrnMemoryStream ms;
    ms.Bytes.assign(Bytes.begin(), Bytes.end());
    return ms;
  }
  static std::vector<std::string> Events(const std::vector<TKrnKeysUploaderEvent>& List) {
    std::vector<std::string> out;
    for (const TKrnKeysUploaderEvent& e : List)
      out.push_back(std::string(e.Command == kucAddKeyByLevelId ? "add " : "del ") + std::to_string(e.XoKey) + "@" +
                    std::to_string(e.id_level) + "/" + std::to_string(e.Id_Dev));
    return out;
  }
  void StoredKey(std::int32_t Id, std::int64_t Pin, std::int32_t Level) {
    ExecSql("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY, ID_LEVEL, ISACTIVE, OWNER_TYPE) values (" + std::to_string(Id) +
            ", 7, " + std::to_string(Pin) + ", " + std::to_string(Level) + ", 1, 1)");
    TKrnPersonKey k{};
    k.Id_Person = 7;
    k.Id_Key = Id;
    k.PIN = Pin;
    k.id_level = Level;
    k.isActive = true;
    krnPersonsKeysCache.load()->UpdKey(k);
  }
};

TEST_F(KeyHolderParts, PhotoIsStoredWithItsDigestAndAnEmptyOneKeepsTheRow) {
  std::int32_t id = -1;
  std::int32_t len = 3;
  const TKrnMemoryStream abc = Stream("abc");
  Pers_SavePersonPhoto(*dm, id, len, &abc, "test");
  ASSERT_GT(id, 0);
  const std::string ids = std::to_string(id);
  EXPECT_EQ(Text("select SHA1 from XO_PHOTOS where ID_PHOTO = " + ids), "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D");
  EXPECT_EQ(Text("select FLAG1 || ',' || FLAG2 from XO_PHOTOS where ID_PHOTO = " + ids), "-1,-1");

  // A new photo of the same id replaces the row.
  const TKrnMemoryStream other = Stream("abcd");
  len = 4;
  Pers_SavePersonPhoto(*dm, id, len, &other, "test");
  EXPECT_EQ(Text("select count(*) from XO_PHOTOS where ID_PHOTO = " + ids), "1");
  EXPECT_EQ(Text("select octet_length(PHOTO) from XO_PHOTOS where ID_PHOTO = " + ids), "4");

  std::int32_t zero = 0;
  const TKrnMemoryStream empty;
  Pers_SavePersonPhoto(*dm, id, zero, &empty, "test");
  EXPECT_EQ(Text("select count(*) from XO_PHOTOS where ID_PHOTO = " + ids), "1");
  fSender.Take();
  Pers_SendPhotoEvent(*dm, id, 0, empty);
  std::vector<std::string> drops;
  for (const TPushed& p : fSender.Take()) drops.push_back(std::to_string(p.AcCode) + ":" + p.EndXML);
  const std::string drop = "<DELLOCALPHOTO><ID>" + ids + "</ID></DELLOCALPHOTO>";
  EXPECT_THAT(drops, ElementsAre("4:" + drop, "24:" + drop, "25:" + drop));

  Pers_SendPhotoEvent(*dm, id, 3, abc);
  const std::vector<TPushed> sent = fSender.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, 338);
  EXPECT_EQ(sent[0].Bytes, "abc");
  EXPECT_EQ(sent[0].EndXML, "<PHOTOEND><ID>" + ids + "</ID></PHOTOEND>");
  Pers_SendPhotoEvent(*dm, 0, 3, abc);
  EXPECT_THAT(fSender.Take(), IsEmpty());
}

TEST_F(KeyHolderParts, HolderRecordGoesToAllClientsAsItsBytes) {
  TKrnPersonInfo p{};
  p.Id_Person = 7;
  p.SetName1("Анна");
  Pers_SendEvent(*dm, &p);
  Pers_SendEvent(*dm, nullptr);
  const std::vector<TPushed> sent = fSender.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, 1300);
  EXPECT_EQ(sent[0].EndXML, "<PERSONESEND/>");
  ASSERT_EQ(sent[0].Bytes.size(), 792u);
  EXPECT_EQ(sent[0].Bytes, std::string(reinterpret_cast<const char*>(&p), sizeof p));
}

TEST_F(KeyHolderParts, AddressIsAddedUpdatedOrRebound) {
  // Lower case is no marker, and nothing is stored.
  Pers_SavePersonAddress(*dm, 7, 30, 40, "<address><HOUSE>5</HOUSE></address>", "test");
  EXPECT_EQ(Text("select count(*) from ADDRESSES"), "0");

  Pers_SavePersonAddress(*dm, 7, 30, 40,
                         "<ADDRESS><HOUSE>5а</HOUSE><FLAT>12</FLAT><GAR_ID>123456789012</GAR_ID>"
                         "<FIAS_ID>f-1</FIAS_ID></ADDRESS>",
                         "test");
  const std::string id = Text("select ID_ADDRESS from ADDRESSES");
  EXPECT_EQ(Text("select ID_OWNER || ',' || OWNER_TYPE || ',' || ADDRESS_TYPE || ',' || ID_STREET || ',' || ID_SETTL "
                 "|| ',' || HOUSE_NUM || ',' || FLAT_NUM || ',' || GAR_ID || ',' || FIAS_ID from ADDRESSES"),
            "7,2,1,30,40,5а,12,123456789012,f-1");

  Pers_SavePersonAddress(*dm, 7, 31, 41, "<ADDRID>" + id + "</ADDRID><ADDRESS><HOUSE>9</HOUSE></ADDRESS>", "test");
  EXPECT_EQ(Text("select ID_STREET || ',' || ID_SETTL || ',' || HOUSE_NUM from ADDRESSES where ID_ADDRESS = " + id),
            "31,41,9");
  EXPECT_EQ(Text("select count(*) from ADDRESSES"), "1");

  // A stored address without the marker is only bound to the holder.
  Pers_SavePersonAddress(*dm, 8, 0, 0, "<ADDRID>" + id + "</ADDRID>", "test");
  EXPECT_EQ(Text("select ID_OWNER || ',' || HOUSE_NUM from ADDRESSES where ID_ADDRESS = " + id), "8,9");
}

TEST_F(KeyHolderParts, PhonesAreAddedChangedAndDeleted) {
  ExecSql("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE) values (501, 7, 2, 1, '111')");
  ExecSql("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE) values (502, 7, 2, 1, '222')");
  ExecSql("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE) values (503, 7, 2, 1, '333')");
  Phone(501, 7, 2, 1, "111");
  Phone(502, 7, 2, 1, "222");
  Phone(503, 7, 2, 1, "333");
  Pers_SavePersonPhones(*dm, 7,
                        "<PHONE><ID>501</ID><TYPE>3</TYPE><NUM>+7 999</NUM><COMMENT>дом</COMMENT>"
                        "<DELETED>False</DELETED></PHONE>"
                        "<PHONE><ID>502</ID><TYPE>1</TYPE><NUM>222</NUM></PHONE>"
                        "<PHONE><ID>503</ID><TYPE>1</TYPE><NUM></NUM><DELETED>False</DELETED></PHONE>"
                        "<PHONE><ID>-1</ID><TYPE>2</TYPE><NUM>444</NUM><COMMENT>'; drop table XO; --</COMMENT>"
                        "<DELETED>True</DELETED></PHONE>",
                        "test");
  EXPECT_EQ(Text("select PHONE_TYPE || ',' || PHONE || ',' || COMMENT from PHONES where ID_PHONE = 501"), "3,+7 999,дом");
  // Without DELETED a stored phone goes; an emptied number too.
  EXPECT_EQ(Text("select count(*) from PHONES where ID_PHONE in (502, 503)"), "0");
  EXPECT_EQ(krnPhonesCache.load()->Get_PhoneByID(502), nullptr);
  EXPECT_EQ(krnPhonesCache.load()->Get_PhoneByID(503), nullptr);
  // A new phone ignores DELETED; its comment is a value, not SQL.
  EXPECT_EQ(Text("select OWNER_TYPE || ',' || PHONE_TYPE || ',' || COMMENT from PHONES where PHONE = '444'"),
            "2,2,'; drop table XO; --");
  const std::int32_t added = std::stoi(Text("select ID_PHONE from PHONES where PHONE = '444'"));
  ASSERT_NE(krnPhonesCache.load()->Get_PhoneByID(added), nullptr);
  EXPECT_EQ(krnPhonesCache.load()->Get_PhoneByID(added)->GetPhone(), "444");
  EXPECT_EQ(krnPhonesCache.load()->Get_PhoneByID(501)->GetPhone(), "+7 999");
}

TEST_F(KeyHolderParts, KeysWriteRowsCachesAndUploadEvents) {
  Person(7, "Петров", "Пётр", "Петрович");
  StoredKey(601, 0x1234, 3);
  StoredKey(602, 0x5555, 4);
  std::vector<TKrnKeysUploaderEvent> list;
  std::int32_t last = 0;
  Pers_SavePersonKeys(*dm,
                      // A new active key; a key re-coded and moved to level 5; a key with code 0; a
                      // deleted stored key; a deleted key never stored.
                      "<KEY><ID>-1</ID><XO_KEY>4660</XO_KEY><ID_LEVEL>3</ID_LEVEL><ISACTIVE>True</ISACTIVE>"
                      "<PASSTYPE>2</PASSTYPE><VALIDITYSTART>46000.5</VALIDITYSTART><DELIVERYDATE>01.03.2024</DELIVERYDATE>"
                      "<DELETED>False</DELETED></KEY>"
                      "<KEY><ID>601</ID><XO_KEY>4661</XO_KEY><ID_LEVEL>5</ID_LEVEL><ISACTIVE>False</ISACTIVE>"
                      "<DELETED>False</DELETED></KEY>"
                      "<KEY><ID>0</ID><XO_KEY>0</XO_KEY><ID_LEVEL>3</ID_LEVEL><DELETED>False</DELETED></KEY>"
                      "<KEY><ID>602</ID><XO_KEY>21845</XO_KEY><ID_LEVEL>4</ID_LEVEL></KEY>"
                      "<KEY><ID>0</ID><XO_KEY>99</XO_KEY><ID_LEVEL>6</ID_LEVEL></KEY>",
                      list, 7, 1, last, "test");
  EXPECT_THAT(Events(list), ElementsAre("del 4660@3/-1", "add 4660@3/-1",
                                        // the old code leaves the old level
                                        "del 4661@5/-1", "del 4660@3/-1", "del 21845@4/-1", "del 99@6/-1"));
  const std::string newId = Text("select ID_KEY from XO_KEYS where XO_KEY = 4660");
  EXPECT_EQ(Text("select ID_XO || ',' || ID_LEVEL || ',' || ISACTIVE || ',' || PASS_TYPE || ',' || OWNER_TYPE || ',' || "
                 "cast(DELIVERY_DATE as date) from XO_KEYS where ID_KEY = " + newId),
            "7,3,1,2,1,2024-03-01");
  EXPECT_EQ(Text("select XO_KEY || ',' || ID_LEVEL || ',' || ISACTIVE from XO_KEYS where ID_KEY = 601"), "4661,5,0");
  EXPECT_EQ(Text("select count(*) from XO_KEYS where XO_KEY = 0 and ID_XO = 7"), "1");
  EXPECT_EQ(Text("select count(*) from XO_KEYS where ID_KEY = 602"), "0");
  TKrnPersonKey cached{};
  ASSERT_TRUE(krnPersonsKeysCache.load()->Get_KeyById2(601, cached));
  EXPECT_EQ(cached.PIN, 4661);
  EXPECT_EQ(cached.id_level, 5);
  EXPECT_FALSE(krnPersonsKeysCache.load()->Get_KeyById2(602, cached));
  ASSERT_TRUE(krnPersonsKeysCache.load()->Get_KeyById2(std::stoi(newId), cached));
  EXPECT_EQ(cached.ValidStartDT, 46000.5);
  // The moved key starts the autoload on the level it leaves.
  EXPECT_THAT(AutoloadText(), HasSubstr("KeyId=601,KeyId2=-1,IdReader=-1,AIdAccZone=0,IdAccLevel=3)"));
}

TEST_F(KeyHolderParts, KeysNeedAHolderAndTheCaches) {
  std::vector<TKrnKeysUploaderEvent> list;
  std::int32_t last = 0;
  const std::string key = "<KEY><ID>-1</ID><XO_KEY>77</XO_KEY><ID_LEVEL>3</ID_LEVEL><DELETED>False</DELETED></KEY>";
  Pers_SavePersonKeys(*dm, key, list, 0, 1, last, "test");
  EXPECT_EQ(last, -1);
  DisposeKrnZoneXoKeyCache();
  Pers_SavePersonKeys(*dm, key, list, 7, 1, last, "test");
  InitKrnZoneXoKeyCache(16);
  EXPECT_EQ(last, -1);
  EXPECT_THAT(list, IsEmpty());
  EXPECT_EQ(Text("select count(*) from XO_KEYS"), "0");
}

}  // namespace
}  // namespace qardoa::krn::testing
