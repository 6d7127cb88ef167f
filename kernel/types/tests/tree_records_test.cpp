#include "kernel/types/tree_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace qardoa::krn {
namespace {

TEST(TreeRecords, SizesOverlaysAndTexts) {
  EXPECT_EQ(sizeof(TObjPropsEx), 3726u);
  EXPECT_EQ(sizeof(TGPSCASDATA), 62457u);

  const TRangeRecord range = MakeRangeRecord(5, 1, 100);
  const std::int32_t ok = range.OK_id, bs = range.BS_id, sbs = range.SBS_id;
  EXPECT_EQ(ok, -1);
  EXPECT_EQ(bs, -1);
  EXPECT_EQ(sbs, -1);
  const std::int32_t start = range.Start;
  EXPECT_EQ(start, 0);

  THWInfo hw;
  hw.reservInt = 0x0201;
  EXPECT_EQ(hw.skd.useForSKD, 1);
  EXPECT_EQ(hw.skd.numReader, 2);
  EXPECT_EQ(hw.groupKeyState, 1);
  EXPECT_EQ(hw.logicAddr, 1);

  auto props = std::make_unique<TObjPropsEx>();
  std::memset(props->fAddress.Bytes.data(), 0xAB, props->fAddress.Bytes.size());
  props->SetAddress(std::string(400, 'a'));
  EXPECT_EQ(props->Address(), std::string(255, 'a'));
  for (std::size_t i = 256; i < 512; ++i) {
    ASSERT_EQ(props->fAddress.Bytes[i], 0xAB) << i;
  }

  auto cas = std::make_unique<TGPSCASDATA>();
  cas->xmlLen = 65535;  // from outside
  EXPECT_EQ(cas->XmlBytes().size(), kGpsCasXmlMax);
  cas->xmlLen = 12;
  EXPECT_EQ(cas->XmlBytes().size(), 12u);
}

}  // namespace
}  // namespace qardoa::krn
