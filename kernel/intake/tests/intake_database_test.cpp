#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/device_intake_flags.h"
#include "kernel/intake/dev_message_handler.h"

namespace qardoa::krn::testing {
namespace {

using IntakeDatabase = DataModuleTest;

TEST_F(IntakeDatabase, MessageIdsComeFromTheCommandGeneratorWhenSwitchedOn) {
  const TDM_44 main(fPath, "SYSDBA", "masterkey", "main");
  TKrnDEVMessageHandler handler(main, nullptr, 0);
  const std::uint8_t data[] = {0x01, 0x02};
  std::int32_t ids[3] = {};
  parUseCmdMsgGen.store(true);
  for (std::int32_t& id : ids) {
    TKrnMsgHandlerRec r{};
    handler.xGeneralMessageParser(-1, r, sizeof data, data, addr_t{});
    id = r.MsgId;
  }
  parUseCmdMsgGen.store(false);
  EXPECT_GT(ids[0], 0);
  EXPECT_EQ(ids[1], ids[0] + 1);
  EXPECT_EQ(ids[2], ids[0] + 2);

  TKrnMsgHandlerRec off{};
  handler.xGeneralMessageParser(-1, off, sizeof data, data, addr_t{});
  EXPECT_EQ(std::int32_t(off.MsgId), -1);
  EXPECT_EQ(Count("SELECT GEN_ID(CMD_MSG_GEN,0) FROM RDB$DATABASE"), ids[2]);
}

}  // namespace
}  // namespace qardoa::krn::testing
