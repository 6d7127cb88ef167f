#include "framework/database/firebird_tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/database/tests/firebird_test_db.h"
#include "framework/system/terminal.h"

namespace qardoa {
namespace {

namespace fs = std::filesystem;

// A stand-in tool: "-z" prints the folder's "version" file; any other call appends its
// arguments (one per line, in brackets) and ISC_PASSWORD to "calls", prints "output", sleeps
// "sleep" seconds when that file exists, and for gbak creates the file named in "create".
constexpr const char* kFakeTool = R"SH(#!/bin/sh
dir=$(dirname "$(readlink -f "$0")")
if [ "$1" = "-z" ]; then cat "$dir/version"; exit 0; fi
{ echo CALL; for a in "$@"; do printf '[%s]\n' "$a"; done; printf 'PW[%s]\n' "$ISC_PASSWORD"; } >> "$dir/calls"
[ -f "$dir/output" ] && cat "$dir/output"
[ -f "$dir/sleep" ] && sleep "$(cat "$dir/sleep")"
[ -f "$dir/create" ] && : > "$(cat "$dir/create")"
exit 0
)SH";

const std::string kFb3Version = "LI-V3.0.11.33637 Firebird 3.0";

class FakeTools : public ::testing::Test {
 protected:
  FakeTools() {
    for (const char* Name : {"gfix", "gbak", "gstat"}) {
      Write(Name, kFakeTool);
      fs::permissions(Tool(Name), fs::perms::owner_all);
    }
    Write("version", "tool version " + kFb3Version + "\n");
  }
  std::string Tool(const std::string& Name) const { return Dir.File(Name); }
  void Write(const std::string& Name, const std::string& Text) const {
    std::ofstream(Dir.File(Name), std::ios::trunc) << Text;
  }
  std::vector<std::vector<std::string>> Calls() const {
    std::ifstream In(Dir.File("calls"));
    std::vector<std::vector<std::string>> Result;
    std::string Line;
    while (std::getline(In, Line)) {
      if (Line == "CALL")
        Result.emplace_back();
      else if (!Result.empty())
        Result.back().push_back(Line);
    }
    return Result;
  }
  test::TTempFolder Dir;
  // Shell metacharacters everywhere: they must reach the tool as plain text.
  const std::string Db = "/data/my db;$(touch PWNED)/x'.fdb";
  const std::string User = "SYS'DBA\"`id`";
  const std::string Password = "pa ss'$HOME;rm -rf x";
};

TEST_F(FakeTools, SilentGfixSucceedsAndGetsItsArgumentsVerbatim) {
  EXPECT_TRUE(TFirebirdGFIX::Shut(Tool("gfix"), Db, User, Password, slSingle, smDenyTransactions, 10, 30000));
  EXPECT_TRUE(TFirebirdGFIX::Online(Tool("gfix"), Db, User, Password, 30000));
  EXPECT_TRUE(TFirebirdGFIX::Sweep(Tool("gfix"), Db, User, Password, 20000, 30000));
  const std::string Pw = "PW[" + Password + "]";
  const std::vector<std::vector<std::string>> Expected = {
      {"[" + Db + "]", "[-user]", "[" + User + "]", "[-shut]", "[single]", "[-tran]", "[10]", Pw},
      {"[" + Db + "]", "[-user]", "[" + User + "]", "[-online]", Pw},
      {"[" + Db + "]", "[-user]", "[" + User + "]", "[-sweep]", Pw},
      {"[" + Db + "]", "[-user]", "[" + User + "]", "[-h]", "[20000]", Pw},
  };
  EXPECT_EQ(Calls(), Expected);
  EXPECT_FALSE(fs::exists(Dir.File("PWNED")));
  EXPECT_FALSE(fs::exists("PWNED"));
}

TEST_F(FakeTools, GfixErrorIsItsFirstLine) {
  Write("output", "unavailable database\nsecond line\n");
  try {
    TFirebirdGFIX::Online(Tool("gfix"), "/db.fdb", "SYSDBA", "pw", 30000);
    FAIL() << "no error";
  } catch (const EFirebirdUtilExecuteException& E) {
    EXPECT_STREQ(E.what(), "unavailable database");
  }
  // A failing sweep does not go on to the sweep interval.
  EXPECT_THROW(TFirebirdGFIX::Sweep(Tool("gfix"), "/db.fdb", "SYSDBA", "pw", 1, 30000),
               EFirebirdUtilExecuteException);
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(FakeTools, OldGfixRefusesSingleAndFullShutdown) {
  Write("version", "gfix version WI-V1.5.6.5026 Firebird 1.5\n");
  for (auto Level : {slSingle, slFull}) {
    try {
      TFirebirdGFIX::Shut(Tool("gfix"), "/db.fdb", "SYSDBA", "", Level, smForce, 0, 30000);
      FAIL() << "no error";
    } catch (const EFirebirdUtilUnsupportedException& E) {
      EXPECT_STREQ(E.what(), "Version = 1.5 < 2");
    }
  }
  EXPECT_TRUE(TFirebirdGFIX::Shut(Tool("gfix"), "/db.fdb", "SYSDBA", "", slMulti, smDenyAttachments, 0, 30000));
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0][4], "[multi]");
  EXPECT_EQ(Calls()[0][5], "[-attach]");
  EXPECT_EQ(Calls()[0][7], "PW[]");
  EXPECT_THROW(TFirebirdGFIX::Shut(Tool("gfix"), "/db.fdb", "SYSDBA", "", static_cast<TFirebirdShutLevel>(3), smForce, 0, 30000),
               EFirebirdUtilUnsupportedException);
}

TEST_F(FakeTools, ToolsMustBeNamedRightAndExist) {
  fs::copy_file(Tool("gfix"), Dir.File("gfix.sh"));
  fs::permissions(Dir.File("gfix.sh"), fs::perms::owner_all);
  for (const std::string& Util : {Dir.File("gfix.sh"), Dir.File("nothing/gfix"), Tool("gbak")}) {
    try {
      TFirebirdGFIX::Online(Util, "/db.fdb", "SYSDBA", "", 30000);
      FAIL() << Util;
    } catch (const EFileNotFoundException& E) {
      EXPECT_EQ(E.what(), Util);
    }
  }
  // Links are followed.
  fs::create_directory(Dir.File("bin"));
  fs::create_symlink(Tool("gfix"), Dir.File("bin/gfix"));
  EXPECT_TRUE(TFirebirdGFIX::Online(Dir.File("bin/gfix"), "/db.fdb", "SYSDBA", "", 30000));
}

TEST_F(FakeTools, UnrecognisedVersionAndSilenceRaise) {
  Write("version", "something else\nand more\n");
  try {
    TFirebirdGFIX::Online(Tool("gfix"), "/db.fdb", "SYSDBA", "", 30000);
    FAIL() << "no error";
  } catch (const EFirebirdUtilUnidentifiedException& E) {
    EXPECT_EQ(std::string(E.what()), Tool("gfix") + " - \"and more\"");
  }
  Write("version", "tool version " + kFb3Version + "\n");
  Write("sleep", "2");
  EXPECT_THROW(TFirebirdGFIX::Online(Tool("gfix"), "/db.fdb", "SYSDBA", "secret", 200),
               ETerminalWaitException);
}

TEST_F(FakeTools, GbakCollectsErrorLinesAndChecksTheProducedFile) {
  Write("output", "gbak: ERROR:cannot open file\ngbak:Exiting before completion\nGBAK: error:second\n");
  try {
    TFirebirdVersion V;
    TFirebirdGBAK::Backup(Tool("gbak"), "/db.fdb", Dir.File("b.fbk"), "SYSDBA", "pw", nullptr, V, 30000);
    FAIL() << "no error";
  } catch (const EFirebirdUtilExecuteException& E) {
    EXPECT_STREQ(E.what(), "gbak: ERROR:cannot open file\ncannot open file\nGBAK: error:second\nsecond\n");
  }
  Write("output", "gbak:readied database for backup\n");
  std::vector<std::string> Seen;
  TFirebirdVersion V;
  EXPECT_FALSE(TFirebirdGBAK::Backup(Tool("gbak"), Db, Dir.File("b.fbk"), User, Password,
                                     [&](const std::string& L) { Seen.push_back(L); }, V, 30000));
  EXPECT_TRUE(V.fReady);
  EXPECT_EQ(V.fBuild, "3.0.11.33637");
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_NE(Seen[0].find("-b "), std::string::npos);  // the command line comes first
  EXPECT_EQ(Seen[0].find(Password), std::string::npos);
  EXPECT_EQ(Seen[1], "gbak:readied database for backup");
  Write("create", Dir.File("b.fbk"));
  EXPECT_TRUE(TFirebirdGBAK::Backup(Tool("gbak"), Db, Dir.File("b.fbk"), User, Password, nullptr, V, 30000));
  EXPECT_TRUE(TFirebirdGBAK::Restore(Tool("gbak"), Dir.File("b.fbk"), Dir.File("b.fbk"), User,
                                     Password, 8192, nullptr, V, 30000));
  const auto C = Calls();
  ASSERT_EQ(C.size(), 4u);
  EXPECT_EQ(C[2], (std::vector<std::string>{"[-b]", "[" + Db + "]", "[" + Dir.File("b.fbk") + "]",
                                            "[-user]", "[" + User + "]", "[-g]", "[-v]",
                                            "PW[" + Password + "]"}));
  EXPECT_EQ(C[3], (std::vector<std::string>{"[-rep]", "[-user]", "[" + User + "]", "[-p]", "[8192]",
                                            "[-v]", "[" + Dir.File("b.fbk") + "]",
                                            "[" + Dir.File("b.fbk") + "]", "PW[" + Password + "]"}));
}

// The header as Firebird 2 prints it.
const std::string kFb2Header =
    "\nDatabase \"/var/db/qardoa.fdb\"\nDatabase header page information:\n"
    "\tFlags\t\t\t0\n\tChecksum\t\t12345\n\tGeneration\t\t4711\n\tPage size\t\t16384\n"
    "\tODS version\t\t11.2\n\tOldest transaction\t100\n\tOldest active\t\t101\n"
    "\tOldest snapshot\t\t102\n\tNext transaction\t4700\n\tBumped transaction\t1\n"
    "\tSequence number\t\t0\n\tNext attachment ID\t55\n\tImplementation ID\t19\n"
    "\tShadow count\t\t0\n\tPage buffers\t\t2048\n\tNext header page\t0\n"
    "\tDatabase dialect\t3\n\tCreation date\t\tMar 5, 2019 7:08:09\n"
    "\tAttributes\t\tforce write, full shutdown\n\n    Variable header data:\n\t*END*\n";

// The header as this machine's Firebird 3 prints it.
const std::string kFb3Header =
    "\nDatabase \"/tmp/fbt/t.fdb\"\nGstat execution time Wed Dec 16 20:21:10 2026\n\n"
    "Database header page information:\n\tFlags\t\t\t0\n\tGeneration\t\t9\n"
    "\tSystem Change Number\t0\n\tPage size\t\t8192\n\tODS version\t\t12.0\n"
    "\tOldest transaction\t4\n\tOldest active\t\t5\n\tOldest snapshot\t\t5\n"
    "\tNext transaction\t6\n\tSequence number\t\t0\n\tNext attachment ID\t1\n"
    "\tImplementation\t\tHW=AMD/Intel/x64 little-endian OS=Linux CC=gcc\n\tShadow count\t\t0\n"
    "\tPage buffers\t\t0\n\tNext header page\t0\n\tDatabase dialect\t3\n"
    "\tCreation date\t\tDec 16, 2026 20:21:09\n\tAttributes\t\tforce write\n\n"
    "    Variable header data:\n\t*END*\nGstat completion time Wed Dec 16 20:21:10 2026\n";

TEST(FirebirdHeaderInfo, ParsesTheLayoutsOfFirebird2And3) {
  TFirebirdHeaderInfo H;
  ASSERT_TRUE(H.Parse(kFb2Header));
  EXPECT_EQ(H.fGeneration, 4711);
  EXPECT_EQ(H.fPageSize, 16384);
  EXPECT_EQ(H.fODSversion, "11.2");
  EXPECT_EQ(H.fOldestTransaction, 100);
  EXPECT_EQ(H.fOldestActive, 101);
  EXPECT_EQ(H.fOldestSnapshot, 102);
  EXPECT_EQ(H.fNextTransaction, 4700);
  EXPECT_EQ(H.fNextAttachmentID, 55);
  EXPECT_EQ(H.fImplementationID, 19);
  EXPECT_EQ(H.fShadowCount, 0);
  EXPECT_EQ(H.fPageBuffers, 2048);
  EXPECT_EQ(H.fDialect, 3);
  EXPECT_EQ(H.fCreationDate, EncodeDateTime(2019, 3, 5, 7, 8, 9, 0));
  EXPECT_EQ(H.fAttributes, "force write, full shutdown");
  EXPECT_FALSE(H.IsOnline());
  EXPECT_EQ(H.ToString(), kFb2Header);

  ASSERT_TRUE(H.Parse(kFb3Header));
  EXPECT_EQ(H.fGeneration, 9);
  EXPECT_EQ(H.fPageSize, 8192);
  EXPECT_EQ(H.fODSversion, "12.0");
  EXPECT_EQ(H.fNextTransaction, 6);
  EXPECT_EQ(H.fNextAttachmentID, 1);
  EXPECT_EQ(H.fImplementationID, 0);
  EXPECT_EQ(H.fDialect, 3);
  EXPECT_EQ(H.fCreationDate, EncodeDateTime(2026, 12, 16, 20, 21, 9, 0));
  EXPECT_EQ(H.fAttributes, "force write");
  EXPECT_TRUE(H.IsOnline());
}

TEST(FirebirdHeaderInfo, RefusesOtherText) {
  TFirebirdHeaderInfo H;
  H.fGeneration = 7;
  EXPECT_FALSE(H.Parse("Database header page information:\n\tFlags 0\n"));
  EXPECT_EQ(H.fGeneration, 7);  // unchanged
  std::string BadMonth = kFb2Header;
  BadMonth.replace(BadMonth.find("Mar"), 3, "Foo");
  EXPECT_ANY_THROW(H.Parse(BadMonth));
  std::string Huge = kFb2Header;
  Huge.replace(Huge.find("4711"), 4, "99999999999");
  EXPECT_ANY_THROW(H.Parse(Huge));
}

TEST(FirebirdVersion, ParsesVersionLines) {
  TFirebirdVersion V;
  ASSERT_TRUE(V.Parse("LI-V3.0.7.33374 Firebird 3.0"));
  EXPECT_EQ(V.fOS, pfLinux);
  EXPECT_EQ(V.fBuild, "3.0.7.33374");
  EXPECT_EQ(V.fMajor, 3);
  EXPECT_EQ(V.fVersion, "3.0");
  ASSERT_TRUE(V.Parse("gbak:gbak version WI-V2.5.9.27139 Firebird 2.5"));
  EXPECT_EQ(V.fOS, pfWindows);
  EXPECT_EQ(V.fVersion, "2.5");
  EXPECT_FALSE(V.Parse("gbak: ERROR:requires both input and output filenames"));
  EXPECT_FALSE(V.fReady);
  EXPECT_EQ(V.ToString(), "gbak: ERROR:requires both input and output filenames");
}

TEST_F(FakeTools, GstatHeaderFromTheTool) {
  Write("output", kFb2Header);
  TFirebirdHeaderInfo H;
  EXPECT_TRUE(TFirebirdGSTAT::Header(Tool("gstat"), Db, User, Password, H, 30000));
  EXPECT_EQ(H.fGeneration, 4711);
  EXPECT_EQ(H.fAttributes, "force write, full shutdown");
  Write("output", "nothing useful\n");
  H.fGeneration = 3;
  try {
    TFirebirdGSTAT::Header(Tool("gstat"), Db, User, Password, H, 30000);
    FAIL() << "no error";
  } catch (const EFirebirdUtilExecuteException& E) {
    EXPECT_STREQ(E.what(), "Parse error");
  }
  EXPECT_EQ(H.fGeneration, 0);  // cleared first
}

// The real gstat of this machine (linked as "gstat" in the engine root's "bin" folder).
TEST(FirebirdRealTools, GstatHeaderOfAnEmbeddedDatabase) {
  const std::string Gstat = test::FirebirdRoot() + "/bin/gstat";
  if (test::FirebirdRoot().empty() || !fs::exists(Gstat)) GTEST_SKIP() << "no gstat in FIREBIRD/bin";
  test::TTestDatabase Db;
  TFirebirdHeaderInfo H;
  ASSERT_TRUE(TFirebirdGSTAT::Header(Gstat, Db.Path(), "SYSDBA", "masterkey", H, 60000));
  EXPECT_EQ(H.fPageSize, 8192);
  EXPECT_EQ(H.fODSversion.substr(0, 3), "12.");
  EXPECT_EQ(H.fDialect, 3);
  EXPECT_TRUE(H.IsOnline());
  EXPECT_LT(std::abs(H.fCreationDate - Now()), 1.0 / 24);
}

}  // namespace
}  // namespace qardoa
