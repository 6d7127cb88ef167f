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

TEST(TreeRecords, LayoutsOfRowsCarriersAndStates) {
  struct TCase {
    const char* What;
    std::size_t Actual, Expected;
  };
  const TCase cases[] = {
      {"THWTableRec", sizeof(THWTableRec), 275},
      {"THWTableRec XML", offsetof(THWTableRec, XML), 259},
      {"THWTypeIdxRec", sizeof(THWTypeIdxRec), 20},
      {"TDevice2LocalTable", sizeof(TDevice2LocalTable), 48},
      {"TRangesTableRec2", sizeof(TRangesTableRec2), 93},
      {"TObjProgsTableRec", sizeof(TObjProgsTableRec), 191},
      {"TKrnDeviceConnectivityListRec", sizeof(TKrnDeviceConnectivityListRec), 18},
      {"TKrnGPSConfigRec", sizeof(TKrnGPSConfigRec), 2428},
      {"TKrnGPSConfigRec ObjInfo", offsetof(TKrnGPSConfigRec, ObjInfo), 157},
      {"TGPSPath", sizeof(TGPSPath), 41},
      {"TGPSforExport", sizeof(TGPSforExport), 13},
      {"TDiapInfo2", sizeof(TDiapInfo2), 81},
      {"TTempMemory", sizeof(TTempMemory), 51},
      {"TConfigParam", sizeof(TConfigParam), 43},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Actual, c.Expected) << c.What;
}

TEST(TreeRecords, SensorParameterOverlay) {
  TSensorParamRec param;
  param.ParamInfo = 0x0302ABCD;
  EXPECT_EQ(param.param.ParamValue, 0xABCD);
  EXPECT_EQ(param.param.SensorMode, 2);
  EXPECT_EQ(param.param.SensorType, 3);
}

TEST(TreeRecords, TextsCutToTheirFields) {
  THWTableRec row;
  row.Settitle(std::string(250, 't'));
  EXPECT_EQ(row.Gettitle(), std::string(200, 't'));
  const std::string* xml = row.XML;
  EXPECT_EQ(xml, nullptr);
}

}  // namespace
}  // namespace qardoa::krn
