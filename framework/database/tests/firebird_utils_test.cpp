#include "framework/database/firebird_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/database/tests/firebird_test_db.h"

namespace qardoa {
namespace {

namespace fs = std::filesystem;

// Records the progress lines of backups and restores.
class TRecordingUtils : public TFirebirdUtils {
 public:
  using TFirebirdUtils::TFirebirdUtils;
  std::vector<std::string> BackupLines;
  std::vector<std::string> RestoreLines;

 protected:
  void OnBackupOutput(const std::string& Line) override { BackupLines.push_back(Line); }
  void OnRestoreOutput(const std::string& Line) override { RestoreLines.push_back(Line); }
};

// A gfix/gbak stand-in that writes its arguments to "<dir>/calls".
void MakeRecordingTool(const test::TTempFolder& Dir, const std::string& Name) {
  const std::string Path = Dir.File(Name);
  std::ofstream(Path) << "#!/bin/sh\n"
                         "dir=$(dirname \"$0\")\n"
                         "if [ \"$1\" = \"-z\" ]; then echo 'LI-V3.0.11.1 Firebird 3.0'; exit 0; fi\n"
                         "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$dir/calls\"\n"
                         "echo >> \"$dir/calls\"\n";
  fs::permissions(Path, fs::perms::owner_all);
}

std::vector<std::string> ReadLines(const std::string& Path) {
  std::ifstream In(Path);
  std::vector<std::string> Lines;
  for (std::string L; std::getline(In, L);) Lines.push_back(L);
  return Lines;
}

TEST(FirebirdUtils, ProtocolAndToolAddress) {
  EXPECT_EQ(TFirebirdUtils().Protocol(), TFirebirdUtils::fpLocal);
  EXPECT_EQ(TFirebirdUtils().Host(), "127.0.0.1");
  EXPECT_EQ(TFirebirdUtils("LocalHost", 3050).ToolAddress("/db/a.fdb"), "/db/a.fdb");
  EXPECT_EQ(TFirebirdUtils("127.0.0.1", 3050).Protocol(), TFirebirdUtils::fpLocal);
  EXPECT_EQ(TFirebirdUtils("10.0.0.5", 3050).ToolAddress("/db/a.fdb"), "10.0.0.5/3050:/db/a.fdb");
  EXPECT_EQ(TFirebirdUtils("localhost2", 0).Protocol(), TFirebirdUtils::fpTCPIP);
}

TEST(FirebirdUtils, ToolsGetTheAddressOfTheirProtocol) {
  test::TTempFolder Dir;
  MakeRecordingTool(Dir, "gfix");
  MakeRecordingTool(Dir, "gbak");
  TFirebirdUtils Local("LocalHost", 3050);
  Local.SetPathGFIX(Dir.File("gfix"));
  EXPECT_TRUE(Local.Sweep("/db/a.fdb", "SYSDBA", "pw", 100));
  TFirebirdUtils Remote("10.0.0.5", 3050);
  Remote.SetPathGFIX(Dir.File("gfix"));
  Remote.SetPathGBAK(Dir.File("gbak"));
  EXPECT_TRUE(Remote.Sweep("/db/a.fdb", "SYSDBA", "pw", 100));
  TFirebirdVersion V;
  EXPECT_FALSE(Remote.Backup("/db/a.fdb", Dir.File("a.fbk"), V, "SYSDBA", "pw", 5000));
  EXPECT_FALSE(Remote.Restore(Dir.File("a.fbk"), "/db/b.fdb", V, "SYSDBA", "pw", 4096, 5000));
  EXPECT_EQ(V.fMajor, 3);
  const auto Calls = ReadLines(Dir.File("calls"));
  ASSERT_EQ(Calls.size(), 6u);
  EXPECT_EQ(Calls[0], "[/db/a.fdb][-user][SYSDBA][-sweep]");
  EXPECT_EQ(Calls[1], "[/db/a.fdb][-user][SYSDBA][-h][100]");
  EXPECT_EQ(Calls[2], "[10.0.0.5/3050:/db/a.fdb][-user][SYSDBA][-sweep]");
  EXPECT_EQ(Calls[4], "[-b][10.0.0.5/3050:/db/a.fdb][" + Dir.File("a.fbk") + "][-user][SYSDBA][-g][-v]");
  EXPECT_EQ(Calls[5], "[-rep][-user][SYSDBA][-p][4096][-v][" + Dir.File("a.fbk") + "][/db/b.fdb]");
}

TEST(FirebirdUtils, WithoutToolsSomeOperationsAreRefused) {
  TFirebirdUtils Utils;
  try {
    Utils.Shut("/db/a.fdb", slSingle, smForce, "SYSDBA", "pw", 5);
    FAIL() << "no error";
  } catch (const EFirebirdUtilUnsupportedException& E) {
    EXPECT_STREQ(E.what(), "Shut level 1 reqired native Firebird GFIX utility");
  }
  try {
    Utils.Sweep("/db/a.fdb", "SYSDBA", "pw", 1);
    FAIL() << "no error";
  } catch (const EFirebirdUtilUnsupportedException& E) {
    EXPECT_STREQ(E.what(), "Sweep procedure required native Firebird GFIX utility");
  }
  TFirebirdHeaderInfo H;
  H.fGeneration = 5;
  try {
    Utils.StatHeader("/db/a.fdb", H, "SYSDBA", "pw");
    FAIL() << "no error";
  } catch (const EFirebirdUtilUnsupportedException& E) {
    EXPECT_STREQ(E.what(), "Stat header reqired native Firebird GSTAT utility");
  }
  EXPECT_EQ(H.fGeneration, 0);
  // A service shutdown or on-line of a local file that is not there.
  EXPECT_THROW(Utils.Shut("/no/such.fdb", slMulti, smForce, "SYSDBA", "pw", 5), EFileNotFoundException);
  EXPECT_THROW(Utils.Online("/no/such.fdb", "SYSDBA", "pw"), EFileNotFoundException);
}

// The service manager of the embedded engine: version, backup, restore, shutdown, on-line;
// then the real tools of this machine on the same database.
TEST(FirebirdUtilsReal, ServiceAndToolsOnAnEmbeddedDatabase) {
  test::TTestDatabase Db;
  Db.Exec("create table T (ID integer, NAME varchar(20))");
  {
    TFbAttachment Att = Db.Open();
    TFbTransaction Tra = Att.StartTransaction();
    Tra.Execute("insert into T values (1, 'Сигнал')");
    Tra.Commit();
  }
  TRecordingUtils Utils;
  TFirebirdVersion V;
  ASSERT_TRUE(Utils.Version(V, "SYSDBA", "masterkey"));
  EXPECT_EQ(V.fMajor, 3);
  EXPECT_EQ(V.fOS, pfLinux);

  const std::string Backup = Db.Folder().File("copy.fbk");
  EXPECT_TRUE(Utils.Backup(Db.Path(), Backup, V, "SYSDBA", "masterkey", 60000));
  EXPECT_TRUE(fs::exists(Backup));
  EXPECT_FALSE(Utils.BackupLines.empty());
  const std::string Restored = Db.Folder().File("restored.fdb");
  EXPECT_TRUE(Utils.Restore(Backup, Restored, V, "SYSDBA", "masterkey", 16384, 60000));
  EXPECT_FALSE(Utils.RestoreLines.empty());
  {
    TFbConnectParams P = Db.Params();
    P.Database = Restored;
    TFbAttachment Att = TFbAttachment::Open(P);
    TFbTransaction Tra = Att.StartTransaction();
    EXPECT_EQ(Tra.Open("select NAME from T")[0].AsString(), "Сигнал");
  }
  // A restore does not replace an existing database, and wants its source here.
  EXPECT_THROW(Utils.Restore(Backup, Restored, V, "SYSDBA", "masterkey", 16384, 60000), EFirebirdException);
  EXPECT_THROW(Utils.Restore(Db.Folder().File("none.fbk"), Db.Folder().File("x.fdb"), V, "SYSDBA",
                             "masterkey", 0, 60000),
               EFileNotFoundException);

  EXPECT_TRUE(Utils.Shut(Db.Path(), slMulti, smForce, "SYSDBA", "masterkey", 0));
  EXPECT_TRUE(Utils.Online(Db.Path(), "SYSDBA", "masterkey"));
  { TFbAttachment Att = Db.Open(); }  // on line again

  const std::string Bin = test::FirebirdRoot() + "/bin/";
  if (!fs::exists(Bin + "gfix") || !fs::exists(Bin + "gstat") || !fs::exists(Bin + "gbak"))
    GTEST_SKIP() << "no tools in FIREBIRD/bin";
  Utils.SetPathGFIX(Bin + "gfix");
  Utils.SetPathGBAK(Bin + "gbak");
  Utils.SetPathGSTAT(Bin + "gstat");
  EXPECT_TRUE(Utils.Sweep(Db.Path(), "SYSDBA", "masterkey", 12345));
  TFirebirdHeaderInfo H;
  EXPECT_TRUE(Utils.StatHeader(Db.Path(), H, "SYSDBA", "masterkey"));
  EXPECT_TRUE(H.IsOnline());
  EXPECT_TRUE(Utils.Shut(Db.Path(), slFull, smForce, "SYSDBA", "masterkey", 0));
  EXPECT_TRUE(Utils.StatHeader(Db.Path(), H, "SYSDBA", "masterkey"));
  EXPECT_FALSE(H.IsOnline()) << H.fAttributes;
  EXPECT_TRUE(Utils.Online(Db.Path(), "SYSDBA", "masterkey"));
  Utils.BackupLines.clear();
  const std::string ToolBackup = Db.Folder().File("tool.fbk");
  EXPECT_TRUE(Utils.Backup(Db.Path(), ToolBackup, V, "SYSDBA", "masterkey", 60000));
  EXPECT_TRUE(V.fReady);
  ASSERT_FALSE(Utils.BackupLines.empty());
  EXPECT_EQ(Utils.BackupLines[0].find("masterkey"), std::string::npos);
}

}  // namespace
}  // namespace qardoa
