#include "kernel/feeds/key_holder_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/text/code_page.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/feeds/tests/card_caches_fixture.h"
#include "kernel/feeds/xo_upload_stream.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kDates = "<CERTDATE>01.02.2003</CERTDATE><BIRTHDATE>04.05.1980</BIRTHDATE>";

class KeyHolderUpdate : public CardCachesTest {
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
  static TKrnMemoryStream Upload(const std::string& Xml, std::int32_t P = -1, const std::string& Photo = "") {
    const std::string x = EncodeText(Xml, KernelCodePage());
    const std::int32_t n = static_cast<std::int32_t>(x.size());
    TKrnMemoryStream ms;
    ms.Bytes.resize(8);
    std::memcpy(ms.Bytes.data(), &n, 4);
    std::memcpy(ms.Bytes.data() + 4, &P, 4);
    ms.Bytes.insert(ms.Bytes.end(), x.begin(), x.end());
    ms.Bytes.insert(ms.Bytes.end(), Photo.begin(), Photo.end());
    return ms;
  }
  std::int32_t Update(const std::string& Xml, std::int32_t P = -1, const std::string& Photo = "") {
    TKrnMemoryStream ms = Upload(Xml, P, Photo);
    const std::int32_t id = ParserXOUPD(*dm, ms, 5, fKeys, true, false, "");
    EXPECT_EQ(ms.Position, ms.Bytes.size());
    return id;
  }
  std::string Text(const std::string& Sql) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Eof() ? "<none>" : rows.Field(0).IsNull() ? "<null>" : rows.Field(0).AsString();
  }
  std::vector<std::string> Broadcasts() {
    std::vector<std::string> out;
    for (const TPushed& p : fSender.Take())
      if (p.Via == "xmlall" && p.EndXML.starts_with("<UPDATECARDS>")) out.push_back(p.EndXML);
    return out;
  }
  std::vector<TKrnKeysUploaderEvent> fKeys;
};

TEST_F(KeyHolderUpdate, UnknownHolderIsAddedWithEveryPartAndAnnounced) {
  const std::int32_t id =
      Update("<XO><XOID>999</XOID><SURNAME>Иванов</SURNAME><NAME>Иван</NAME><PATRONYMIC>Ильич</PATRONYMIC>"
             "<TABNUM>T-1</TABNUM><WORKPLACE>Склад</WORKPLACE><SEX>1</SEX>" + kDates +
             "<ADDRESS><HOUSE>7</HOUSE></ADDRESS><PHONES><PHONE><ID>-1</ID><TYPE>1</TYPE><NUM>123</NUM>"
             "<COMMENT>моб</COMMENT></PHONE></PHONES><KEYS><KEY><ID>-1</ID><XO_KEY>4660</XO_KEY><ID_LEVEL>3</ID_LEVEL>"
             "<DELETED>False</DELETED></KEY></KEYS><sendupdate>1</sendupdate></XO>");
  ASSERT_GT(id, 0);
  ASSERT_NE(id, 999);
  const std::string ids = std::to_string(id);
  EXPECT_EQ(Text("select SURNAME || ',' || NAME || ',' || PATRONYMIC || ',' || TABNUM || ',' || GENDER || ',' || "
                 "cast(CERTIFICATESTART as date) || ',' || DEPARTMENT from XO where ID_XO = " + ids),
            "Иванов,Иван,Ильич,T-1,1,2003-02-01,-1");
  EXPECT_EQ(Text("select count(*) from ADDRESSES where ID_OWNER = " + ids), "1");
  EXPECT_EQ(Text("select PHONE from PHONES where ID_OWNER = " + ids), "123");
  EXPECT_EQ(Text("select XO_KEY from XO_KEYS where ID_XO = " + ids), "4660");
  EXPECT_EQ(fKeys.size(), 2u);
  const std::vector<TPushed> pushed = fSender.Take();
  std::vector<std::string> cards;
  bool sentBack = false;
  int records = 0;
  for (const TPushed& p : pushed) {
    if (p.Via == "xmlall" && p.EndXML.starts_with("<UPDATECARDS>")) cards.push_back(p.EndXML);
    if (p.Link == 5 && p.Xml && p.EndXML.find(ids) != std::string::npos) sentBack = true;
    if (p.Code == 1300) ++records;
  }
  EXPECT_THAT(cards, ElementsAre("<UPDATECARDS><Action>Add</Action><id>" + ids + "</id><tabnum>T-1</tabnum><name>Иван"
                                 "</name><patronymic>Ильич</patronymic><surname>Иванов</surname><dep>-1</dep><job>-1"
                                 "</job></UPDATECARDS>"));
  EXPECT_TRUE(sentBack);
  EXPECT_GE(records, 1);
  const TKrnPersonInfo* cached = kpersons.load()->Get_PersonByIdSafe(id);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->Name3(), "Иванов");
  EXPECT_EQ(cached->WORKPLACE(), "Склад");

  // The same holder again is an update.
  EXPECT_EQ(Update("<XO><XOID>" + ids + "</XOID><SURNAME>Петров</SURNAME>" + kDates + "</XO>"), id);
  EXPECT_THAT(Broadcasts(), ElementsAre(HasSubstr("<Action>Update</Action>")));
  EXPECT_EQ(Text("select SURNAME from XO where ID_XO = " + ids), "Петров");
}

TEST_F(KeyHolderUpdate, PhotoIdIsKeptWithoutAPhotoAndDroppedForAnEmptyOne) {
  ExecSql("insert into XO (ID_XO, SURNAME, FOTO_ID) values (40, 'Сидоров', 33)");
  EXPECT_EQ(Update("<XO><XOID>40</XOID><FOTO_ID>5</FOTO_ID><SURNAME>Сидоров</SURNAME>" + kDates + "</XO>", -1), 40);
  EXPECT_EQ(Text("select FOTO_ID from XO where ID_XO = 40"), "33");
  fSender.Take();

  EXPECT_EQ(Update("<XO><XOID>40</XOID><FOTO_ID>33</FOTO_ID><SURNAME>Сидоров</SURNAME>" + kDates + "</XO>", 0), 40);
  std::vector<std::string> drops;
  for (const TPushed& p : fSender.Take())
    if (p.Via == "xmlac") drops.push_back(std::to_string(p.AcCode) + ":" + p.EndXML);
  const std::string drop = "<DELLOCALPHOTO><ID>33</ID></DELLOCALPHOTO>";
  EXPECT_THAT(drops, ElementsAre("4:" + drop, "24:" + drop, "25:" + drop));

  EXPECT_EQ(Update("<XO><XOID>40</XOID><FOTO_ID>-1</FOTO_ID><SURNAME>Сидоров</SURNAME>" + kDates + "</XO>", 3, "abc"),
            40);
  const std::string photo = Text("select FOTO_ID from XO where ID_XO = 40");
  EXPECT_NE(photo, "33");
  EXPECT_EQ(Text("select SHA1 from XO_PHOTOS where ID_PHOTO = " + photo), "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D");
}

TEST_F(KeyHolderUpdate, DepartmentTextDecidesWhetherANewEntryIsMade) {
  ExecSql("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (7012, 0, 0, 'SALES', 201, 1)");
  ExecSql("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (7013, 0, 0, 'ОТДЕЛ', 201, 2)");
  const struct {
    const char* Dep;
    const char* Stored;  // empty: a new entry
  } cases[] = {{"<DEP_ID>7012</DEP_ID><DEP_LABEL>Sales</DEP_LABEL>", "7012"},
               {"<DEP_ID>7013</DEP_ID><DEP_LABEL>Отдел</DEP_LABEL>", ""},
               {"<DEP_LABEL></DEP_LABEL>", "-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dep);
    const std::string before = Text("select count(*) from OBJECTS where NCNTYPE = 201");
    const std::int32_t id = Update(std::string("<XO><XOID>-1</XOID><SURNAME>Орлов</SURNAME>") + c.Dep + kDates + "</XO>");
    ASSERT_GT(id, 0);
    const std::string dep = Text("select DEPARTMENT from XO where ID_XO = " + std::to_string(id));
    const std::string after = Text("select count(*) from OBJECTS where NCNTYPE = 201");
    if (*c.Stored != '\0') {
      EXPECT_EQ(dep, c.Stored);
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_NE(after, before);
    EXPECT_EQ(Text("select LABEL from OBJECTS where ID = " + dep), "Отдел");
    const PKrnConfigTreeNodeRec2 node = kc.load()->Get_ObjectById(std::stoi(dep), "test");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->objType + 0, 201);
    EXPECT_EQ(node->ObjSubtype + 0, 1);
  }
}

TEST_F(KeyHolderUpdate, ImportWritesItsStepLog) {
  TakePendingCalls();
  TKrnMemoryStream ms = Upload("<XO><XOID>-1</XOID><SURNAME>Импорт</SURNAME>" + kDates + "</XO>", 3, "abc");
  ASSERT_GT(ParserXOUPD(*dm, ms, 4294967295u, fKeys, false, true, "T7"), 0);
  std::vector<std::string> steps;
  for (const TPendingCall& c : TakePendingCalls()) {
    if (c.Name != "ParsecLogImport") continue;
    EXPECT_EQ(c.Args, (std::vector<std::int64_t>{3, 1}));
    steps.push_back(c.Text);
  }
  std::vector<std::string> expected;
  for (const char* s : {"start read xml", "encode string xml", "end read xml", "start read photo", "end read photo",
                        "start work photo", "end work photo", "passport", "dept", "job", "street", "settlement", "xo",
                        "xo xml", "send xo xml", "address", "phone", "key", "passport"})
    expected.push_back(std::string("T7|ParserXOUPD: ") + s);
  expected.push_back("T7|_xSendXOUPD: start");
  expected.push_back("T7|_xSendXOUPD: end");
  expected.push_back("T7|ParserXOUPD: end");
  EXPECT_EQ(steps, expected);
}

TEST_F(KeyHolderUpdate, RefusedInputStoresNothing) {
  Person(50, "Старый", "Олег", "");
  ExecSql("insert into XO (ID_XO, SURNAME, NAME) values (50, 'Старый', 'Олег')");
  const struct {
    const char* Why;
    TKrnMemoryStream Stream;
  } cases[] = {
      {"bad date", Upload("<XO><XOID>50</XOID><SURNAME>Новый</SURNAME><CERTDATE>31.02.x</CERTDATE>"
                          "<BIRTHDATE>04.05.1980</BIRTHDATE></XO>")},
      {"no date", Upload("<XO><XOID>50</XOID><SURNAME>Новый</SURNAME></XO>")},
      {"statement fails", Upload("<XO><XOID>50</XOID><SURNAME>Новый</SURNAME><TABNUM>12345678901234</TABNUM>" + kDates +
                                 "</XO>")},
      {"lengths overrun", [] {
         TKrnMemoryStream ms = Upload("<XO><XOID>50</XOID><SURNAME>Новый</SURNAME>" + kDates + "</XO>");
         ms.Bytes.resize(ms.Bytes.size() - 3);
         return ms;
       }()},
      {"photo overruns", Upload("<XO><XOID>50</XOID><SURNAME>Новый</SURNAME>" + kDates + "</XO>", 10, "abc")},
      {"short", [] {
         TKrnMemoryStream ms;
         ms.Bytes = {1, 0, 0};
         return ms;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    TKrnMemoryStream ms = c.Stream;
    EXPECT_EQ(ParserXOUPD(*dm, ms, 5, fKeys, true, false, ""), -1);
    EXPECT_EQ(Text("select SURNAME from XO where ID_XO = 50"), "Старый");
    EXPECT_EQ(Text("select count(*) from XO"), "1");
    EXPECT_EQ(kpersons.load()->Get_PersonByIdSafe(50)->Name3(), "Старый");
    EXPECT_THAT(Broadcasts(), IsEmpty());
  }
  EXPECT_THAT(ErrLogText(), HasSubstr("Поток карточки ХО отвергнут"));
}

TEST(XoUploadStream, LengthsAreCheckedBeforeAnyRead) {
  const struct {
    std::int32_t N, P;
    std::size_t Size;
    bool Accepted;
  } cases[] = {{4, -1, 12, true}, {4, 0, 12, true}, {4, 3, 15, true}, {4, 3, 14, false},
               {-1, -1, 12, false}, {0, -5, 8, true}, {0x7FFFFFFF, 0x7FFFFFFF, 64, false}, {5, -1, 12, false}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes(c.Size, 'x');
    std::memcpy(bytes.data(), &c.N, 4);
    std::memcpy(bytes.data() + 4, &c.P, 4);
    TXoUpload upload;
    std::string error;
    EXPECT_EQ(ReadXoUploadStream(bytes, upload, error), c.Accepted) << c.N << "," << c.P << "," << c.Size;
    if (c.Accepted) {
      EXPECT_EQ(upload.Photo.size(), static_cast<std::size_t>(c.P > 0 ? c.P : 0));
    }
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
