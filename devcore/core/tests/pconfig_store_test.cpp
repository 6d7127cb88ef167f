#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "devcore/core/pconfig_store.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

class PconfigStore : public ::testing::Test {
 protected:
  PconfigStore() { reset_pconfig_store(); }
  ~PconfigStore() override { reset_pconfig_store(); }

  std::string value(const std::string& file, const char* section, const char* key) {
    const char* v = get_pconfig_value(file.c_str(), section, key);
    return v ? std::string(v) : std::string("(none)");
  }

  test::log_capture log_;
  test::temp_dir dir_;
};

TEST_F(PconfigStore, MissingFileReadsDefaultsAndTheFirstWriteCreatesIt) {
  const std::string file = dir_ / "netnode.dat";
  EXPECT_EQ(get_pconfig_int(file.c_str(), "stat", "count", 17), 17);
  EXPECT_EQ(value(file, "stat", "count"), "(none)");
  EXPECT_EQ(set_pconfig_int(file.c_str(), "stat", "count", -42), 0);
  EXPECT_EQ(test::read_file(file), "[stat]\ncount=-42\n");
  EXPECT_EQ(test::file_mode(file), 0600u);
  EXPECT_FALSE(test::file_exists(file + ".tmp"));
  EXPECT_EQ(get_pconfig_int(file.c_str(), "stat", "count", 0), -42);
}

TEST_F(PconfigStore, ValuesAreTrimmedAndQuotesStayPartOfThem) {
  const std::string file = dir_ / "p.ini";
  test::write_file(file,
                   "[main]\n"
                   "  name = \"two words\" further\n"
                   "count=12 comment\r\n"
                   "quoted=\"12\"\n"
                   "single = 'open to the end\n"
                   "empty=\n"
                   "text=abc\n");
  EXPECT_EQ(value(file, "main", "name"), "\"two words\"");
  EXPECT_EQ(value(file, "main", "count"), "12");
  EXPECT_EQ(get_pconfig_int(file.c_str(), "main", "count", -1), 12);
  EXPECT_EQ(value(file, "main", "quoted"), "\"12\"");
  EXPECT_EQ(get_pconfig_int(file.c_str(), "main", "quoted", -1), 0);
  EXPECT_EQ(value(file, "main", "single"), "'open to the end");
  EXPECT_EQ(value(file, "main", "empty"), "");
  EXPECT_EQ(get_pconfig_int(file.c_str(), "main", "text", -1), 0);
  EXPECT_EQ(value(file, "Main", "count"), "(none)") << "names keep their letter case";
}

TEST_F(PconfigStore, RewriteKeepsEntriesBeforeTheFirstHeaderAndTheOrder) {
  const std::string file = dir_ / "p.ini";
  test::write_file(file,
                   "top=1\n"
                   "; a comment\n"
                   "\n"
                   "[a]\n"
                   "x=1\n"
                   "y=2\n"
                   "[broken\n"
                   "[b]\n"
                   "z=3\n"
                   "[a]\n"
                   "w=4\n");
  EXPECT_EQ(value(file, nullptr, "top"), "1");
  EXPECT_EQ(set_pconfig_value(file.c_str(), "a", "x", "9"), 0);
  EXPECT_EQ(test::read_file(file), "top=1\n[a]\nx=9\ny=2\nw=4\n[b]\nz=3\n");
}

TEST_F(PconfigStore, UnnamedEntriesSetLaterStillComeFirst) {
  const std::string file = dir_ / "fresh.ini";
  ASSERT_EQ(set_pconfig_value(file.c_str(), "s", "k", "v"), 0);
  ASSERT_EQ(set_pconfig_value(file.c_str(), nullptr, "top", "t"), 0);
  EXPECT_EQ(test::read_file(file), "top=t\n[s]\nk=v\n");
  reset_pconfig_store();
  EXPECT_EQ(value(file, "s", "top"), "(none)");
  EXPECT_EQ(value(file, nullptr, "top"), "t");
}

TEST_F(PconfigStore, LongLinesAreReadInPiecesOf255) {
  const std::string file = dir_ / "long.ini";
  test::write_file(file, "[s]\n" + std::string(255, 'a') + "k=v\n");
  EXPECT_EQ(value(file, "s", "k"), "v");
}

TEST_F(PconfigStore, TheCacheIsKeptAndTwoPathTextsAreTwoFiles) {
  const std::string file = dir_ / "p.ini";
  test::write_file(file, "[s]\nk=1\n");
  EXPECT_EQ(value(file, "s", "k"), "1");
  test::write_file(file, "[s]\nk=2\n");
  EXPECT_EQ(value(file, "s", "k"), "1") << "loaded once";
  const std::string doubled = dir_.path() + "//p.ini";
  EXPECT_EQ(value(doubled, "s", "k"), "2");
}

TEST_F(PconfigStore, FailedWriteAnswersMinusOneAndKeepsTheValueAndTheOldFile) {
  const std::string file = dir_ / "p.ini";
  test::write_file(file, "[s]\nk=1\n");
  ASSERT_EQ(::mkdir((file + ".tmp").c_str(), 0700), 0);  // the temporary file cannot be made
  EXPECT_EQ(set_pconfig_value(file.c_str(), "s", "k", "2"), -1);
  EXPECT_EQ(value(file, "s", "k"), "2");
  EXPECT_EQ(test::read_file(file), "[s]\nk=1\n");
  EXPECT_TRUE(log_.contains("pconfig: cannot write"));

  ASSERT_EQ(::rmdir((file + ".tmp").c_str()), 0);
  EXPECT_EQ(set_pconfig_value(file.c_str(), "s", "j", "3"), 0);
  EXPECT_EQ(test::read_file(file), "[s]\nk=2\nj=3\n");

  const std::string nowhere = dir_ / "missing/p.ini";
  EXPECT_EQ(set_pconfig_int(nowhere.c_str(), "s", "n", 5), -1);
  EXPECT_EQ(get_pconfig_int(nowhere.c_str(), "s", "n", 0), 5);
}

TEST_F(PconfigStore, LineEndsInSectionKeyOrValueAreRefusedAndChangeNothing) {
  const std::string file = dir_ / "p.ini";
  test::write_file(file, "[s]\nk=1\n");
  struct line_end_case {
    const char* section;
    const char* key;
    const char* value;
  };
  const line_end_case cases[] = {
      {"s", "k", "1\n[x]\nk=v"}, {"s", "k", "2\r"},  {"s", "k\nj", "3"},
      {"s", "\rk", "4"},          {"s\n", "k", "5"},  {"s]\n[t", "k", "6"},
  };
  for (const line_end_case& c : cases) {
    EXPECT_EQ(set_pconfig_value(file.c_str(), c.section, c.key, c.value), -1) << c.value;
    EXPECT_EQ(test::read_file(file), "[s]\nk=1\n") << c.value;
  }
  EXPECT_EQ(value(file, "s", "k"), "1");
  EXPECT_EQ(value(file, "x", "k"), "(none)");
  EXPECT_EQ(log_.count("a line end in a section, key or value is refused"), 6);
}

TEST_F(PconfigStore, CallsFromSeveralThreadsAreSerialised) {
  const std::string file = dir_ / "threads.ini";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const std::string key = "k" + std::to_string(t);
      for (int i = 1; i <= 25; ++i) set_pconfig_int(file.c_str(), "s", key.c_str(), i);
    });
  }
  for (auto& t : threads) t.join();
  reset_pconfig_store();
  for (int t = 0; t < 4; ++t)
    EXPECT_EQ(get_pconfig_int(file.c_str(), "s", ("k" + std::to_string(t)).c_str(), 0), 25);
}

}  // namespace
}  // namespace qardoa::devcore
