#include "framework/config/deprecated_config.h"

#include "framework/config/tests/config_test_support.h"

namespace qardoa {
namespace {

using testing::ReadFile;
using testing::WriteFile;

class DeprecatedConfigTest : public testing::ConfigDir {
 protected:
  std::string Path() const { return dir + "/qardoa.conf"; }
};

TEST_F(DeprecatedConfigTest, ReadsOldKeysWithDefaultsAndWritesNothing) {
  const std::string original =
      "[Replicator]\nПапка архивов ленты=/arch\nempty=\nbare key\nport=0x10\nwide=70000\n"
      "on=5\noff=0\nyes=TRUE\nno=false\nmaybe=yes\n[Empty]\n";
  WriteFile(Path(), original);
  {
    TPropertiesFile file(Path(), false);
    const TDeprecatedConfig old(file);
    EXPECT_EQ(old.Read("REPLICATOR", "папка архивов ленты", "def"), "/arch");
    EXPECT_EQ(old.Read("Replicator", "empty", "def"), "");
    EXPECT_EQ(old.Read("Replicator", "empty", std::int32_t{4}), 4);
    EXPECT_EQ(old.Read("Replicator", "missing", "def"), "def");
    EXPECT_TRUE(old.Check("Replicator", "bare key"));
    EXPECT_EQ(old.Read("Replicator", "bare key", "def"), "def");
    EXPECT_EQ(old.Read("Replicator", "port", std::int32_t{1}), 16);
    EXPECT_EQ(old.Read("Replicator", "wide", std::uint16_t{1}), 70000 & 0xFFFF);
    EXPECT_EQ(old.Read("Replicator", "missing", std::uint16_t{9}), 9);
    EXPECT_TRUE(old.Read("Replicator", "on", false));
    EXPECT_FALSE(old.Read("Replicator", "off", true));
    EXPECT_TRUE(old.Read("Replicator", "yes", false));
    EXPECT_FALSE(old.Read("Replicator", "no", true));
    EXPECT_TRUE(old.Read("Replicator", "maybe", true));
    EXPECT_FALSE(old.Read("Replicator", "maybe", false));
    EXPECT_TRUE(old.Check("empty"));
    EXPECT_FALSE(old.Check("absent"));
    EXPECT_FALSE(old.Check("absent", "key"));
    file.Close();
  }
  EXPECT_EQ(ReadFile(Path()), original);
}

TEST(ConfigAlreadyMigratedTest, MessageIsTheTimestamp) {
  const TDateTime when = EncodeDateTime(2025, 4, 1, 10, 20, 30, 0);
  const EConfigAlreadyMigratedException e(when);
  EXPECT_EQ(e.Message(), "01.04.2025 10:20:30");
  EXPECT_EQ(e.MigrationTimestamp(), when);
}

}  // namespace
}  // namespace qardoa
