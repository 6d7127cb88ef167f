// The dictionaries the workstations load: technical codes, card-number ranges and alarm
// pots, from a copy of the schema database and, offline, from the kernel's own tables.
#include "kernel/dbops/dictionary_documents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TAlarmPotInfoRec Pot(std::int32_t Id, std::int32_t Type, const std::string& Label, const std::string& Full) {
  TAlarmPotInfoRec pot{};
  pot.id = Id;
  pot.GlassType = Type;
  pot.SetLABEL_(Label);
  pot.SetFullLabel(Full);
  return pot;
}

class Dictionaries : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    dm = Module("dict");
    FreeAlarmCaches();
  }
  void TearDown() override {
    FreeAlarmCaches();
    kc.store(nullptr);
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql, const std::vector<TFbValue>& Values = {}) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute(Sql, Values);
    tra.Commit();
  }
  std::unique_ptr<TDM_44> dm;
  TDM_44 offlineDm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "dict"};
};

TEST_F(Dictionaries, OfflineTecCodesListOnlyNamedCodesUpTo2061) {
  const std::string doc = xGetXmlTecList(offlineDm);
  EXPECT_THAT(doc, StartsWith("<TecCodes><TecCode><Code>1</Code><CodeTXT>"));
  EXPECT_THAT(doc, Not(HasSubstr("<Code>0</Code>")));
  EXPECT_THAT(doc, HasSubstr("<TecCode><Code>623</Code><CodeTXT>Отметка техника</CodeTXT></TecCode>"));
  EXPECT_THAT(doc, HasSubstr("<Code>2028</Code>"));
  EXPECT_THAT(doc, Not(HasSubstr("<Code>1202</Code>")));
  EXPECT_THAT(doc, ::testing::EndsWith("</TecCode></TecCodes>"));
}

TEST_F(Dictionaries, DatabaseTecCodesAreTrimmedAndOrderedByName) {
  Exec("delete from TEC_CODES");
  Exec("insert into TEC_CODES (CODE, DEFAULTCODENAME) values (?, ?)", {5001, "Бета  "});
  Exec("insert into TEC_CODES (CODE, DEFAULTCODENAME) values (?, ?)", {5002, "Альфа"});
  EXPECT_EQ(xGetXmlTecList(*dm),
            "<TecCodes><TecCode><Code>5002</Code><CodeTXT>Альфа</CodeTXT></TecCode>"
            "<TecCode><Code>5001</Code><CodeTXT>Бета</CodeTXT></TecCode></TecCodes>");
}

TEST_F(Dictionaries, RangesNameTheirEquipment) {
  auto objects = std::make_unique<TkrnObjCh>(100, TObjCacheParts{});
  for (const NodeSpec& n : {Node(49).Type(160).Label("Сервер"), Node(50).Par(49).Type(157).Label("Пульт <1>")})
    ASSERT_NE(objects->iAddObject(*MakeRec(n), "test"), nullptr);
  kc.store(objects.get());
  Exec("insert into PR_RANGES (ID, ROOTOBJID, PARENTRANGEID, STARTNUMBER, WIDTH) values (1, 50, 0, 1000, 500)");
  Exec("insert into PR_RANGES (ID, ROOTOBJID, STARTNUMBER, WIDTH) values (2, 999, 2000, 1)");
  EXPECT_EQ(xGetXmlRangesList(*dm),
            "<Ranges><range id ='1' rootid ='50' parentrange='0'><sbs>Пульт &#060;1&#062;</sbs>"
            "<bs>Пульт &#060;1&#062;</bs><ok>Пульт &#060;1&#062;</ok><name>Пульт &#060;1&#062;</name>"
            "<Диапазон>001000-001499</Диапазон></range>"
            "<range id ='2' rootid ='999' parentrange=''><sbs/><bs/><ok></ok><name></name>"
            "<Диапазон>002000-002000</Диапазон></range></Ranges>");
  EXPECT_THAT(xGetXmlRangesList2(*dm), StartsWith("<Ranges_V2>"));
  kc.store(nullptr);
}

TEST_F(Dictionaries, DatabasePotsReplaceTheKernelListWhole) {
  SetAlarmPots({Pot(1, 1, "старый", "Старый стакан"), Pot(99, 1, "x", "Лишний")});
  Exec("delete from TABLE283");
  Exec("insert into TABLE283 (ID, GLASSTYPE, LABEL, FULLLABEL) values (3, 4, 'Ав''ар', 'Аварии <все>')");
  Exec("insert into TABLE283 (ID, GLASSTYPE, LABEL, FULLLABEL) values (1, 1, 'Сраб', 'Сработки')");
  EXPECT_EQ(xGetXmlPotsList(*dm, true),
            "<AlarmPots><pot id ='1' glasstype='1'><label>Сраб</label><fulllabel>Сработки</fulllabel></pot>"
            "<pot id ='3' glasstype='4'><label>Ав'ар</label><fulllabel>Аварии <все></fulllabel></pot></AlarmPots>");
  EXPECT_EQ(GetAlarmPotName(1), "Сработки");
  EXPECT_EQ(GetAlarmPotName(3), "Аварии <все>");
  EXPECT_EQ(GetAlarmPotName(99), "");
  const std::string log = InfoLog();
  EXPECT_THAT(log, HasSubstr("  Описание стаканов тревог подготовлено.  Добавлено записей - 2."));
  EXPECT_THAT(log, HasSubstr(" Добавлено записей - 2."));
  // The offline form writes the list as it now stands, without the blank before "=".
  EXPECT_EQ(xGetXmlPotsList(offlineDm, false),
            "<AlarmPots><pot id='1' glasstype='1'><label>Сраб</label><fulllabel>Сработки</fulllabel></pot>"
            "<pot id='3' glasstype='4'><label>Ав'ар</label><fulllabel>Аварии <все></fulllabel></pot></AlarmPots>");
}

TEST_F(Dictionaries, EmptyPotTableLeavesTheKernelList) {
  SetAlarmPots({Pot(7, 2, "к", "Контроль")});
  Exec("delete from TABLE283");
  EXPECT_EQ(xGetXmlPotsList(*dm, false), "<AlarmPots></AlarmPots>");
  EXPECT_EQ(GetAlarmPotName(7), "Контроль");
  FreeAlarmCaches();
  EXPECT_EQ(xGetXmlPotsList(offlineDm, true), "<AlarmPots></AlarmPots>");
  EXPECT_THAT(InfoLog(), HasSubstr(" Нет подключения к БД - берём из кэша."));
}

// The start-up load and the equipment re-initialisation refresh the list through the module.
TEST_F(Dictionaries, StartUpLoadFillsThePotList) {
  ASSERT_TRUE(dm->xGetXmlPotsList("SetDBConnection"));
  EXPECT_EQ(GetAlarmPots().size(), static_cast<std::size_t>(Count("select count(*) from TABLE283")));
  EXPECT_GT(GetAlarmPots().size(), 0u);
}

}  // namespace
}  // namespace qardoa::krn::testing
