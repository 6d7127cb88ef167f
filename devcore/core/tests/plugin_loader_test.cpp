#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "devcore/core/host_symbols.h"
#include "devcore/core/plugin_loader.h"
#include "devcore/core/tests/test_support.h"
#include "framework/testing/test_paths.h"

namespace qardoa::devcore {
namespace {

std::string listed() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  list_plugins(out);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

class PluginLoader : public ::testing::Test {
 protected:
  PluginLoader() {
    std::snprintf(run_path, sizeof run_path, "%s", run_.path().c_str());
    init_plugin_module();
  }
  ~PluginLoader() override { unload_plugins(); }

  // A built test plug-in copied into the plug-in folder under its own name.
  std::string install(const std::string& plugin, unsigned mode = 0755) {
    const std::string target = run_ / (plugin + ".so");
    std::filesystem::copy_file(qardoa::test::BuildPath(TEST_PLUGIN_DIR) + "/" + plugin + ".so", target,
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(target.c_str(), mode);
    return target;
  }

  // Log lines containing any of the parts, in log order.
  std::vector<std::string> lines_with(const std::vector<std::string>& parts) const {
    std::vector<std::string> out;
    for (const std::string& line : log_.lines())
      for (const std::string& p : parts)
        if (line.find(p) != std::string::npos) {
          out.push_back(line);
          break;
        }
    return out;
  }

  test::log_capture log_;
  test::temp_dir run_;
};

TEST_F(PluginLoader, LoadLineNamesTheKindsInOrder) {
  const std::string path = install("tplug_all");
  ASSERT_EQ(load_plugin("tplug_all.so"), 0);
  EXPECT_TRUE(log_.contains("loaded plugin " + path +
                            " (all \"test plug-in all\") ver:1.2 net dev service\n"))
      << log_.text();
  EXPECT_TRUE(log_.contains("plugin all initialized\n"));
  EXPECT_EQ(plugins_loaded(), 1);
  EXPECT_EQ(listed(), "plugins: all\n");
}

TEST_F(PluginLoader, EmptyListIsJustTheWord) { EXPECT_EQ(listed(), "plugins:\n"); }

TEST_F(PluginLoader, RefusingVersionEntryIsClosedAndGivesMinusOne) {
  install("tplug_refusing");
  EXPECT_EQ(load_plugin("tplug_refusing.so"), -1);
  EXPECT_TRUE(log_.contains("ravixGetPluginVersion() returned 3.\n"));
  EXPECT_FALSE(log_.contains("loaded plugin"));
  EXPECT_EQ(plugins_loaded(), 0);
}

TEST_F(PluginLoader, MissingVersionEntryIsRefused) {
  const std::string path = install("tplug_noversion");
  EXPECT_EQ(load_plugin("tplug_noversion.so"), -1);
  EXPECT_TRUE(log_.contains("No ravixGetPluginVersion in " + path + ".\n"));
  EXPECT_EQ(plugins_loaded(), 0);
}

TEST_F(PluginLoader, FailingInitializeEntryLeavesTheTableUnchanged) {
  install("tplug_failing");
  install("tplug_a");
  EXPECT_EQ(load_plugin("tplug_failing.so"), -1);
  EXPECT_EQ(plugins_loaded(), 0);
  ASSERT_EQ(load_plugin("tplug_a.so"), 0);
  EXPECT_EQ(listed(), "plugins: A\n");
}

TEST_F(PluginLoader, PluginWithoutInitializeEntryIsCounted) {
  install("tplug_noinit");
  EXPECT_EQ(load_plugin("tplug_noinit.so"), 0);
  EXPECT_EQ(plugins_loaded(), 1);
}

TEST_F(PluginLoader, UnloadingRunsLastLoadedFirstEachAfterItsTerminateEntry) {
  for (const char* p : {"tplug_a", "tplug_b", "tplug_c"}) {
    install(p);
    ASSERT_EQ(load_plugin((std::string(p) + ".so").c_str()), 0);
  }
  EXPECT_EQ(listed(), "plugins: A B C\n");
  unload_plugins();
  EXPECT_EQ(plugins_loaded(), 0);
  const auto lines = lines_with({"unloading plugin", "terminated"});
  EXPECT_EQ(lines, (std::vector<std::string>{"unloading plugin 2 (C)", "plugin C terminated",
                                             "unloading plugin 1 (B)", "plugin B terminated",
                                             "unloading plugin 0 (A)", "plugin A terminated"}));
}

TEST_F(PluginLoader, FileThatCannotBeOpenedGivesTheErrorNumber) {
  const std::string path = run_ / "absent.so";
  EXPECT_EQ(load_plugin("absent.so"), ENOENT);
  EXPECT_TRUE(log_.contains("OS_OPEN_MODULE(" + path + "): error 2\n"));

  test::write_file(run_ / "text.so", "not a shared object\n");
  ::chmod((run_ / "text.so").c_str(), 0644);
  const int32_t r = load_plugin("text.so");
  EXPECT_GT(r, 0);
  EXPECT_EQ(plugins_loaded(), 0);
}

TEST_F(PluginLoader, NamesWithAFolderAreRefused) {
  install("tplug_a");
  for (const std::string name : {"../tplug_a.so", "./tplug_a.so", "/tmp/tplug_a.so", ""}) {
    EXPECT_EQ(load_plugin(name.c_str()), -1) << name;
  }
  EXPECT_EQ(load_plugin(nullptr), -1);
  EXPECT_EQ(plugins_loaded(), 0);
}

TEST_F(PluginLoader, FilesOthersMayChangeAreRefused) {
  for (const unsigned mode : {0775u, 0757u}) {
    install("tplug_a", mode);
    EXPECT_EQ(load_plugin("tplug_a.so"), -1) << std::oct << mode;
  }
  EXPECT_TRUE(log_.contains("refused: writable by others or not owned by us"));
  EXPECT_FALSE(log_.contains("plugin A initialized"));
  if (::geteuid() == 0) {
    const std::string path = install("tplug_a");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(load_plugin("tplug_a.so"), -1) << "owned by another user";
  }
  EXPECT_EQ(plugins_loaded(), 0);
}

// The file is checked on the descriptor it is loaded from: a link is not
// followed, and a folder others may write is not trusted with any file.
TEST_F(PluginLoader, LinksAndFoldersOthersMayChangeAreRefused) {
  struct place_case {
    const char* what;
    bool link;
    unsigned folder_mode;
    int32_t result;
    const char* line;
  };
  const place_case cases[] = {
      {"a plain file in our own folder", false, 0700, 0, "plugin A initialized"},
      {"a link to a trusted file", true, 0700, ELOOP, "OS_OPEN_MODULE("},
      {"a folder its group may write", false, 0770, -1, "plug-in folder"},
      {"a folder anyone may write", false, 0707, -1, "plug-in folder"},
      {"a sticky folder anyone may write", false, 01777, -1, "plug-in folder"},
  };
  for (const place_case& c : cases) {
    SCOPED_TRACE(c.what);
    unload_plugins();
    test::temp_dir run;
    std::snprintf(run_path, sizeof run_path, "%s", run.path().c_str());
    init_plugin_module();
    const std::string built = qardoa::test::BuildPath(TEST_PLUGIN_DIR) + "/tplug_a.so";
    if (c.link) {
      ASSERT_EQ(::symlink(built.c_str(), (run / "tplug_a.so").c_str()), 0);
    } else {
      std::filesystem::copy_file(built, run / "tplug_a.so");
      ::chmod((run / "tplug_a.so").c_str(), 0755);
    }
    ::chmod(run.path().c_str(), c.folder_mode);
    const int before = log_.count(c.line);
    EXPECT_EQ(load_plugin("tplug_a.so"), c.result);
    EXPECT_EQ(log_.count(c.line), before + 1) << log_.text();
    EXPECT_EQ(plugins_loaded(), c.result == 0 ? 1 : 0);
    ::chmod(run.path().c_str(), 0700);
  }
}

TEST_F(PluginLoader, PathOverTheFolderLimitIsRefused) {
  const std::size_t room = plugin_dir_max - std::string(plugin_dir()).size() - 1;
  const std::string fits(room, 'p');
  const std::string too_long(room + 1, 'p');
  EXPECT_EQ(load_plugin(too_long.c_str()), -1);
  EXPECT_TRUE(log_.contains("path too long"));
  EXPECT_EQ(load_plugin(fits.c_str()), ENOENT) << "the longest path is still tried";
}

TEST_F(PluginLoader, FullTableRefusesTheNextLoad) {
  install("tplug_noinit");
  for (int i = 0; i < plugin_table_size; ++i) ASSERT_EQ(load_plugin("tplug_noinit.so"), 0) << i;
  EXPECT_EQ(load_plugin("tplug_noinit.so"), -1);
  EXPECT_TRUE(log_.contains("256 plug-ins loaded, no room"));
  EXPECT_EQ(plugins_loaded(), plugin_table_size);
}

}  // namespace
}  // namespace qardoa::devcore
