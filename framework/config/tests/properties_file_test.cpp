#include "framework/config/properties_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "framework/config/tests/config_test_support.h"
#include "framework/system/fileflag.h"

namespace qardoa {
namespace {

using testing::CountOf;
using testing::FileMode;
using testing::ReadFile;
using testing::WithoutChangeMarks;
using testing::WriteFile;

const std::string kBom = "\xEF\xBB\xBF";

class PropertiesFileTest : public testing::ConfigDir {
 protected:
  std::string Path() const { return dir + "/qardoa.conf"; }
  std::string FlagPath() const { return Path() + ".ff"; }
  static bool Exists(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0;
  }
};

TEST_F(PropertiesFileTest, CommentsOnlyFileStaysUntouchedUntilAChange) {
  const std::string original = "; only comments\n\n;and more\n";
  WriteFile(Path(), original);
  {
    TPropertiesFile file(Path(), false);
    EXPECT_TRUE(file.Assign().Sections().empty());
    file.Close();
  }
  EXPECT_EQ(ReadFile(Path()), original);
  {
    TPropertiesFile file(Path(), false);
    file.WriteString("Main", "k", "v");
    file.Close();
  }
  EXPECT_EQ(WithoutChangeMarks(ReadFile(Path())), kBom + "[Main]\nk=v\n\n");
}

TEST_F(PropertiesFileTest, WrittenBytesFollowTheFormat) {
  WriteFile(Path(), "[A]\nk = v\n[a]\nk=w\n[B]\nbare words\nx==y\n");
  {
    TPropertiesFile file(Path(), false);
    file.Mark("C", "new", "1");
    file.Close();
  }
  EXPECT_EQ(ReadFile(Path()), kBom + "[A]\nk=v\n\n[B]\nbare words\nx==y\n\n[C]\nnew=1\n\n");
}

TEST_F(PropertiesFileTest, ChangeAwareWriteStampsOnlyRealChanges) {
  WriteFile(Path(), "[Main]\nk=v\n");
  {
    TPropertiesFile file(Path(), false);
    file.WriteString("main", "K", "v");  // already stored
    file.Close();
  }
  EXPECT_EQ(ReadFile(Path()), "[Main]\nk=v\n");
  EXPECT_EQ(NewLog(), "");  // not even a log line
  {
    TPropertiesFile file(Path(), false);
    file.WriteString("Main", "k", "w");
    file.WriteString("Fresh", "a", "1");
    file.Close();
  }
  const std::string text = ReadFile(Path());
  EXPECT_EQ(WithoutChangeMarks(text), kBom + "[Main]\nk=w\n\n[Fresh]\na=1\n\n");
  // A created section carries its marks before its first key.
  EXPECT_NE(text.find("[Fresh]\n___Timestamp="), std::string::npos);
  EXPECT_NE(text.find("\n___Writer="), std::string::npos);
  EXPECT_EQ(CountOf(NewLog(), "qardoa.conf|W: [Main] k=w"), 1u);
}

TEST_F(PropertiesFileTest, InitOnlyAddsMissingKeysButNeverChangesOrDeletes) {
  WriteFile(Path(), "[Main]\nk=v\ngone=x\n");
  {
    TPropertiesFile file(Path(), false);
    file.SetInitOnly(true);
    file.WriteString("Main", "k", "other");
    file.WriteString("Main", "added", "1");
    EXPECT_EQ(file.ReadWriteString("Main", "k", "def"), "v");
    file.DeleteIfDiffers("Main", "gone");
    file.Close();
  }
  EXPECT_EQ(WithoutChangeMarks(ReadFile(Path())), kBom + "[Main]\nk=v\ngone=x\nadded=1\n\n");
}

TEST_F(PropertiesFileTest, ForceStampsAndLogsAnUnchangedValue) {
  WriteFile(Path(), "[Main]\nk=v\n");
  {
    TPropertiesFile file(Path(), false);
    file.WriteString("Main", "k", "v", true);
    file.Close();
  }
  EXPECT_NE(ReadFile(Path()).find("___Timestamp="), std::string::npos);
  EXPECT_EQ(CountOf(NewLog(), "qardoa.conf|W: [Main] k=v"), 1u);
}

TEST_F(PropertiesFileTest, DeletionOfAnAbsentKeyStampsTheSectionAndRewrites) {
  WriteFile(Path(), "[Other]\na=1\n");
  {
    TPropertiesFile file(Path(), false);
    file.DeleteIfDiffers("Missing", "nothing");
    file.Close();
  }
  const std::string text = ReadFile(Path());
  EXPECT_NE(text.find("[Missing]\n___Timestamp="), std::string::npos);
  EXPECT_EQ(CountOf(NewLog(), "qardoa.conf|D: [Missing] nothing="), 1u);
}

TEST_F(PropertiesFileTest, DeletionKeepsAKeyWhoseValueIsEmpty) {
  WriteFile(Path(), "[Main]\nempty=\nfull=1\n");
  {
    TPropertiesFile file(Path(), false);
    file.DeleteIfDiffers("Main", "empty");
    file.DeleteIfDiffers("Main", "full");
    file.Close();
  }
  EXPECT_EQ(WithoutChangeMarks(ReadFile(Path())), kBom + "[Main]\nempty=\n\n");
}

TEST_F(PropertiesFileTest, ReadsConvertOrGiveTheDefault) {
  WriteFile(Path(), "[N]\nhex=0x1F\ndollar=$10\nneg=-5\nbad=12abc\nbare\n"
                    "when=05.03.2024 07:08:09\nzero=0\n");
  TLog::SetLevel(llTrace);
  TPropertiesFile file(Path(), false);
  EXPECT_EQ(file.ReadInteger("N", "hex", 7), 31);
  EXPECT_EQ(file.ReadInteger("N", "dollar", 7), 16);
  EXPECT_EQ(file.ReadInteger("N", "neg", 7), -5);
  EXPECT_EQ(file.ReadInteger("N", "bad", 7), 7);
  EXPECT_EQ(file.ReadInteger("N", "missing", 7), 7);
  EXPECT_EQ(file.ReadString("N", "bare", "def"), "def");
  EXPECT_TRUE(file.ValueExists("N", "bare"));
  EXPECT_EQ(file.ReadDateTime("N", "when", 0), EncodeDateTime(2024, 3, 5, 7, 8, 9, 0));
  EXPECT_EQ(file.ReadDateTime("N", "zero", 1.5), 1.5);
  EXPECT_EQ(file.ReadWriteInteger("N", "bad", 9), 9);
  file.Close();
  const auto log = NewLog();
  EXPECT_EQ(CountOf(log, "qardoa.conf|R: [N] bad=7"), 1u);  // the default that was returned
  EXPECT_EQ(CountOf(log, "qardoa.conf|R: [N] when=05.03.2024 07:08:09"), 1u);
  EXPECT_EQ(ReadFile(Path()).find("___"), std::string::npos);  // a bad number is not rewritten
}

TEST_F(PropertiesFileTest, DateTimesAreWrittenInTheStationForm) {
  {
    TPropertiesFile file(Path(), false);
    file.WriteDateTime("T", "zero", 0);
    file.WriteDateTime("T", "when", EncodeDateTime(2026, 12, 31, 23, 59, 58, 0));
    file.Close();
  }
  const std::string text = ReadFile(Path());
  EXPECT_NE(text.find("\nzero=0\n"), std::string::npos);
  EXPECT_NE(text.find("\nwhen=31.12.2026 23:59:58\n"), std::string::npos);
}

TEST_F(PropertiesFileTest, PasswordKeysAreMaskedInTheAccessLogOnly) {
  TLog::SetLevel(llTrace);
  {
    TPropertiesFile file(Path(), false);
    file.WriteString("DB", "db_password", "s3cret");
    EXPECT_EQ(file.ReadString("DB", "db_password", ""), "s3cret");
    file.WriteString("DB", "Admin_PassWord", "");
    file.DeleteIfDiffers("DB", "db_password");
    file.Close();
  }
  const auto log = NewLog();
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  EXPECT_EQ(CountOf(log, "|W: [DB] db_password=********"), 1u);
  EXPECT_EQ(CountOf(log, "|R: [DB] db_password=********"), 1u);
  EXPECT_EQ(CountOf(log, "|W: [DB] Admin_PassWord=********"), 1u);
  EXPECT_EQ(CountOf(log, "|D: [DB] db_password=********"), 1u);

  WriteFile(Path(), "[DB]\ndb_password=s3cret\n");
  TPropertiesFile file(Path(), false);
  EXPECT_EQ(file.ReadString("DB", "DB_PASSWORD", ""), "s3cret");
}

TEST_F(PropertiesFileTest, ReadsLogAtReleaseLevelOnlyWhenForcedOrInitialising) {
  WriteFile(Path(), "[S]\na=1\n");
  TLog::SetLevel(llRelease);
  {
    TPropertiesFile quiet(Path(), false);
    quiet.ReadString("S", "a", "");
  }
  {
    TPropertiesFile forced(Path(), true);
    forced.ReadString("S", "a", "");
  }
  EXPECT_EQ(CountOf(NewLog(), "qardoa.conf|R: [S] a=1"), 1u);
}

TEST_F(PropertiesFileTest, BlanksAroundValuesAndKeysGoAtTheNextRead) {
  {
    TPropertiesFile file(Path(), false);
    file.WriteString("S", "key  ", "  padded  ");
    file.Close();
  }
  TPropertiesFile file(Path(), false);
  EXPECT_EQ(file.ReadString("S", "key", ""), "padded");
}

TEST_F(PropertiesFileTest, HeldFlagTimesOutNamingTheFlag) {
  auto holder = TFileflag::Capture(dir, 1, "qardoa.conf", 10, false);
  try {
    TPropertiesFile file(Path(), false);
    FAIL() << "opened a file whose flag is held";
  } catch (const EFileflagCaptureFailed& E) {
    EXPECT_EQ(E.Message(), FlagPath());
  }
  holder.reset();
  TPropertiesFile file(Path(), false);  // free again
}

TEST_F(PropertiesFileTest, UnreadableFileRaisesAfterReleasingTheFlag) {
  std::filesystem::create_directories(Path());  // exists, but reading it fails
  EXPECT_THROW(TPropertiesFile(Path(), false), ESystemException);
  EXPECT_FALSE(Exists(FlagPath()));
}

TEST_F(PropertiesFileTest, FailedWriteBackRaisesButReleasesTheFlag) {
  TPropertiesFile file(Path(), false);
  file.WriteString("S", "k", "v");
  // Something takes the path meanwhile; the rename over it fails.
  std::filesystem::create_directories(Path() + "/inside");
  EXPECT_THROW(file.Close(), ESystemException);
  EXPECT_FALSE(Exists(FlagPath()));
  // No temporary file is left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1u);
  file.Close();  // already closed: nothing more happens
}

TEST_F(PropertiesFileTest, NewFileGetsMode0640AndAnExistingModeIsKept) {
  const mode_t mask = ::umask(0);
  {
    TPropertiesFile file(Path(), false);
    file.WriteString("S", "k", "v");
    file.Close();
  }
  EXPECT_EQ(FileMode(Path()), 0640u);
  ASSERT_EQ(::chmod(Path().c_str(), 0600), 0);
  {
    TPropertiesFile file(Path(), false);
    file.WriteString("S", "k", "w");
    file.Close();
  }
  ::umask(mask);
  EXPECT_EQ(FileMode(Path()), 0600u);
}

TEST_F(PropertiesFileTest, RewriteReplacesTheFileAtomicallyKeepingOwnerAndLink) {
  const std::string real = dir + "/real/qardoa.conf";
  WriteFile(real, "[S]\nk=v\n");
  ASSERT_EQ(::symlink("real/qardoa.conf", Path().c_str()), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
  }
  {
    TPropertiesFile file(Path(), false);
    file.WriteString("S", "k", "w");
    file.Close();
  }
  struct stat st {};
  ASSERT_EQ(::lstat(Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(WithoutChangeMarks(ReadFile(real)), kBom + "[S]\nk=w\n\n");
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir + "/real"))
    ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(PropertiesFileTest, MissingFolderIsCreatedForTheFlag) {
  const std::string nested = dir + "/a/b/c.conf";
  {
    TPropertiesFile file(nested, false);
    EXPECT_TRUE(Exists(nested + ".ff"));
    file.WriteString("S", "k", "v");
    file.Close();
  }
  EXPECT_FALSE(Exists(nested + ".ff"));
  EXPECT_TRUE(Exists(nested));
}

TEST_F(PropertiesFileTest, SecondInstanceWaitsForTheFirstSoNoUpdateIsLost) {
  WriteFile(Path(), "[S]\nk=old\n");
  auto first = std::make_unique<TPropertiesFile>(Path(), false);
  std::promise<void> starting;
  auto second = std::async(std::launch::async, [&] {
    starting.set_value();
    TPropertiesFile file(Path(), false);  // waits for the first holder's flag
    std::string seen = file.ReadString("S", "k", "");
    file.WriteString("S", "other", "2");
    file.Close();
    return seen;
  });
  starting.get_future().wait();
  first->WriteString("S", "k", "new");
  first->Close();
  ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(second.get(), "new");
  const std::string text = WithoutChangeMarks(ReadFile(Path()));
  EXPECT_EQ(text, kBom + "[S]\nk=new\nother=2\n\n");
}

TEST(PasswordKeyTest, AnyLetterCaseOfPassword) {
  EXPECT_TRUE(IsPasswordKey("DB_PASSWORD"));
  EXPECT_TRUE(IsPasswordKey("db_password"));
  EXPECT_TRUE(IsPasswordKey("{smtp}.Password"));
  EXPECT_TRUE(IsPasswordKey("{brenq}.Token"));
  EXPECT_FALSE(IsPasswordKey("{brenq}.TokenTimeout"));
  EXPECT_FALSE(IsPasswordKey("DB_PASS"));
  EXPECT_FALSE(IsPasswordKey(""));
}

}  // namespace
}  // namespace qardoa
