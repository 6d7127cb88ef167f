#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "devcore/core/runtime_folders.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using test::temp_dir;

TEST(RuntimeFolders, PathsAreTheHostsOwnTexts) {
  test::set_host_folders("/srv/conf", "/srv/log");
  EXPECT_EQ(get_conf_path(), conf_path);
  EXPECT_EQ(get_run_path(), run_path);
  EXPECT_EQ(get_data_path(), data_path);
  EXPECT_EQ(get_log_path(), log_path);
  EXPECT_STREQ(get_log_path(), "/srv/log");
}

TEST(RuntimeFolders, CreatePathBuildsTheMissingChain) {
  temp_dir root;
  ASSERT_EQ(0, mkdir((root / "a").c_str(), 0777));
  EXPECT_EQ(0, create_path((root / "a/b/c").c_str()));
  EXPECT_EQ(0, directory_exists((root / "a/b").c_str()));
  EXPECT_EQ(0, directory_exists((root / "a/b/c").c_str()));
  // Existing already, and with a trailing "/".
  EXPECT_EQ(0, create_path((root / "a/b/c").c_str()));
  EXPECT_EQ(0, create_path((root / "x/y/").c_str()));
  EXPECT_EQ(0, directory_exists((root / "x/y").c_str()));
}

TEST(RuntimeFolders, CreatePathStopsAtAPrefixThatIsAFile) {
  temp_dir root;
  ASSERT_EQ(0, create_path((root / "d/e").c_str()));
  test::write_file(root / "d/e/file", "x");
  EXPECT_EQ(-1, create_path((root / "d/e/file/f/g").c_str()));
  EXPECT_EQ(0, directory_exists((root / "d/e").c_str()));
  EXPECT_EQ(-1, directory_exists((root / "d/e/file/f").c_str()));
}

TEST(RuntimeFolders, CreatePathOnAnExistingFileFails) {
  temp_dir root;
  test::write_file(root / "plain", "x");
  EXPECT_EQ(-1, create_path((root / "plain").c_str()));
}

TEST(RuntimeFolders, CreatePathRefusesOverlongPrefixes) {
  temp_dir root;
  std::string path = root.path() + "/" + std::string(310, 'n') + "/leaf";
  EXPECT_EQ(-1, create_path(path.c_str()));
}

TEST(RuntimeFolders, DirectoryExistsFollowsLinksButRejectsFiles) {
  temp_dir root;
  ASSERT_EQ(0, mkdir((root / "dir").c_str(), 0777));
  test::write_file(root / "file", "x");
  ASSERT_EQ(0, symlink((root / "dir").c_str(), (root / "link").c_str()));
  EXPECT_EQ(0, directory_exists((root / "dir").c_str()));
  EXPECT_EQ(0, directory_exists((root / "link").c_str()));
  EXPECT_EQ(-1, directory_exists((root / "file").c_str()));
  EXPECT_EQ(-1, directory_exists((root / "none").c_str()));
}

}  // namespace
}  // namespace qardoa::devcore
