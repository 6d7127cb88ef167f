// The object notices on a real workstation link: the workstation is the test peer in its
// own process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/tests/many_links_fixture.h"

namespace qardoa::krn::testing {
namespace {

class ObjectNoticeLinks : public ManyLinksTest {
 protected:
  void SetUp() override {
    ManyLinksTest::SetUp();
    DeleteConnectionDefinition(kQardoDBConnDef);
    fPath = fFolder.File("work.fdb");
    std::filesystem::copy_file(SchemaDatabase(), fPath);
    SetKrnDBSettings({fPath, "SYSDBA", "masterkey", "localhost"});
    InitKrnCache(64);
    fDm = TDM_44::Create(nullptr, fPath, "SYSDBA", "masterkey", "mdm");
    fDm->thrname = "mdm";
    Open(1);
    Set(0, 4, lcsConEstablished, 7);
  }
  void TearDown() override {
    fDm.reset();
    DoneKrnCache();
    DeleteConnectionDefinition(kQardoDBConnDef);
    ManyLinksTest::TearDown();
  }

  test::TTempFolder fFolder;
  std::string fPath;
  std::unique_ptr<TDM_44> fDm;
};

TEST_F(ObjectNoticeLinks, AReloadAtOnceAndADeleteReachTheWorkstation) {
  ASSERT_TRUE(fDm->xExecSQL("insert into OBJECTS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL) values "
                            "(1500, -1, 100, 0, 1, 1, 'obj')",
                            "", "T"));
  ASSERT_EQ(fDm->xObjectModifyOrAdd("<ID>1500</ID>", true, "T", true), 1500);
  auto got = Arrivals();
  ASSERT_FALSE(got[0].empty());
  EXPECT_EQ(got[0][0].Code, 776);  // the block, then its closing type text

  EXPECT_EQ(fDm->xObjectDelete("<ID>1500</ID>", 1), 1500);
  got = Arrivals();
  ASSERT_EQ(got[0].size(), 1u);
  EXPECT_EQ(got[0][0].Code, 769);
  EXPECT_EQ(got[0][0].Size, 6 + sizeof(TKrnConfigTreeNodeRec2));  // code and length, then the node
  EXPECT_EQ(got[0][0].Hex.substr(12, 8), "DC050000");  // the node's id first

  EXPECT_EQ(fDm->xObjectDelete("<ID>1500</ID>", 1), 1500);  // no longer held: nothing to tell
  EXPECT_TRUE(Arrivals()[0].empty());
}

}  // namespace
}  // namespace qardoa::krn::testing
