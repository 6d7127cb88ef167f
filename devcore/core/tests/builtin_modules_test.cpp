#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "devcore/core/bip_server.h"
#include "devcore/core/builtin_modules.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/plugin_loader.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

std::string written_by(int32_t (*list)(FILE*)) {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  list(out);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(BuiltinModules, ListNamesBipThenPlugin) {
  EXPECT_EQ(written_by(list_modules), "Modules: bip plugin\n");
}

TEST(BuiltinModules, InitRegistersTheTransportAndSetsThePluginFolder) {
  test::temp_dir dir;
  test::set_host_folders(dir.path(), dir.path());
  ASSERT_EQ(0, init_modules());
  EXPECT_EQ(std::string(plugin_dir()), dir.path());
  const char* words[] = {"BIP", "R30", nullptr};
  EXPECT_EQ(0, net_conf(words)) << "the bip driver is registered";
  EXPECT_EQ(0, cleanup_modules());
  EXPECT_EQ(-1, net_conf(words)) << "and removed again";
  reset_bip_state();
}

TEST(BuiltinModules, VerboseHostSeesEachStep) {
  test::temp_dir dir;
  test::set_host_folders(dir.path(), dir.path());
  verbose = 1;
  testing::internal::CaptureStdout();
  init_modules();
  cleanup_modules();
  const std::string out = testing::internal::GetCapturedStdout();
  verbose = 0;
  EXPECT_EQ(out,
            "initializing module bip...ok\ninitializing module plugin...ok\n"
            "cleaning up module bip...ok\ncleaning up module plugin...ok\n");
}

}  // namespace
}  // namespace qardoa::devcore
