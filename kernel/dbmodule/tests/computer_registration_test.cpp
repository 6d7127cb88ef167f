// Registration of the kernel's computer on a copy of the creation-script database, with
// the machine's host name set in a UTS namespace of the test process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::computer_registration_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::MakeRec;
using testing::Node;

// 10.0.0.200 with the first octet in the lowest byte: the top bit is set.
constexpr std::uint32_t kAddress = 10u | (200u << 24);

class ComputerRegistration : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module("mdm");
    fCache = std::make_unique<TkrnObjCh>(64, TObjCacheParts{});
    kc.store(fCache.get());
    Exec("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (9001, 9000, 152, 'Компьютер', 145, 4)");
    Exec("insert into TEMPLATES (ID_TEMPLATE, TEMPLATE) values (7, '<PC><NAME><VALUE/></NAME><IPADDRESS>"
         "<VALUE>0</VALUE></IPADDRESS><SERIALNUM><VALUE>5</VALUE></SERIALNUM><LOCALADDRESS><VALUE/>"
         "</LOCALADDRESS></PC>')");
    Exec("insert into DEV_TYPES_TEMPLATES (TYPE_, SUBTYPE_, TITLE, ID_TEMPLATE) values (152, 1, 'ПК', 7)");
    TakePendingCalls();
  }
  void TearDown() override {
    kc.store(nullptr);
    TakePendingCalls();
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) {
    try {
      TFbAttachment att = Open();
      TFbTransaction tra = att.StartTransaction();
      tra.Execute(Sql, {});
      tra.Commit();
    } catch (const std::exception& E) {
      ADD_FAILURE() << Sql << ": " << E.what();
    }
  }
  // The next catalogue number of the root objects and of one type.
  std::int64_t NextRootNcn() { return Count("select coalesce(max(NCN), 0) + 1 from OBJECTS where PARID = -1"); }
  std::int64_t NextNcn(std::int32_t Type) {
    return Count("select coalesce(max(NCN), 0) + 1 from OBJECTS where NCNTYPE = " + std::to_string(Type));
  }
  std::string Text(const std::string& Sql) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Eof() ? std::string("<none>") : rows.Field(0).AsString();
  }
  // The host name the kernel reads, in a namespace of this test process only.
  bool SetHostName(const std::string& Name) {
    return ::unshare(CLONE_NEWUTS) == 0 && ::sethostname(Name.data(), Name.size()) == 0;
  }

  std::unique_ptr<TDM_44> fDm;
  std::unique_ptr<TkrnObjCh> fCache;
};

TEST_F(ComputerRegistration, CachedComputerIsFoundAndNothingWritten) {
  auto rec = MakeRec(Node(20).Par(1).Type(152).Label("Пульт-1"));
  rec->ObjInfo.IPaddress = kAddress;
  ASSERT_NE(fCache->iAddObject(*rec, "test"), nullptr);
  std::string name;
  std::int32_t id = -5;
  EXPECT_FALSE(fDm->xGetCompId(kAddress, 0, name, id));
  EXPECT_EQ(id, 20);
  EXPECT_EQ(name, "Пульт-1");
  EXPECT_EQ(Count("select count(*) from PC"), 0);
  // Address 0 registers nothing either.
  name.clear();
  EXPECT_FALSE(fDm->xGetCompId(0, 0, name, id));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(name, "");
  EXPECT_EQ(Count("select count(*) from OBJECTS where NCNTYPE = 152"), 0);
  EXPECT_TRUE(TakePendingCalls().empty());
}

TEST_F(ComputerRegistration, NewComputerGetsItsRowsAndDocument) {
  if (!SetHostName("o'brien-pc")) GTEST_SKIP() << "no UTS namespace here";
  const std::int64_t ncn = NextRootNcn();
  std::string name;
  std::int32_t id = 0;
  ASSERT_TRUE(fDm->xGetCompId(kAddress, 0, name, id));
  ASSERT_GT(id, 0);
  EXPECT_EQ(name, "o'brien-pc");
  const std::string where = " where ID=" + std::to_string(id);
  EXPECT_EQ(Count("select IPADDRESS from PC" + where), static_cast<std::int32_t>(kAddress));
  EXPECT_LT(Count("select IPADDRESS from PC" + where), 0);
  EXPECT_EQ(Text("select LABEL from OBJECTS" + where), "o'brien-pc");
  EXPECT_EQ(Count("select NCNTYPE from OBJECTS" + where), 152);
  EXPECT_EQ(Count("select NCN from OBJECTS" + where), ncn);
  EXPECT_EQ(Count("select PARID from OBJECTS" + where), -1);
  const std::string doc = Text("select DATA from OBJECTS_PROPERTIES" + where);
  EXPECT_THAT(doc, HasSubstr("<NAME>o'brien-pc</NAME>"));
  EXPECT_THAT(doc, HasSubstr("<IPADDRESS>" + std::to_string(kAddress) + "</IPADDRESS>"));
  EXPECT_THAT(doc, HasSubstr("<SERIALNUM>0</SERIALNUM>"));
  EXPECT_THAT(doc, HasSubstr("<LOCALADDRESS>" + std::to_string(ncn) + "</LOCALADDRESS>"));
  // The new computer's row reached the object cache.
  const PKrnConfigTreeNodeRec2 node = fCache->Get_ObjectById(id, "test");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->objType, 152);
}

TEST_F(ComputerRegistration, WithoutHostNameTheDefaultLabelIsUsed) {
  if (!SetHostName("")) GTEST_SKIP() << "no UTS namespace here";
  Exec("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (9002, 9000, 1, 'Старый', 152, 11)");
  const std::int64_t num = NextNcn(152);
  ASSERT_GE(num, 12);
  char label[64];
  std::snprintf(label, sizeof label, "Компьютер %.6lld", static_cast<long long>(num));
  std::string name;
  std::int32_t id = 0;
  ASSERT_TRUE(fDm->xGetCompId(kAddress, 0, name, id));
  EXPECT_EQ(name, label);
  EXPECT_EQ(Text("select LABEL from OBJECTS where ID=" + std::to_string(id)), label);
}

TEST_F(ComputerRegistration, DefaultLabelKeepsAGivenNumber) {
  std::int32_t num = 7;
  EXPECT_EQ(fDm->xGetDefaultLabel(152, num), "Компьютер 000007");
  EXPECT_EQ(num, 7);
  Exec("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (9002, 9000, 1, 'Старый', 152, 41)");
  num = -1;
  EXPECT_EQ(fDm->xGetDefaultLabel(152, num), "Компьютер 000042");
  EXPECT_EQ(num, 42);
}

}  // namespace
}  // namespace qardoa::krn::computer_registration_test
