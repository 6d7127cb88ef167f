#include "kernel/feeds/duty_officer_packets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "framework/text/code_page.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/short_history_codes.h"
#include "kernel/feeds/tests/feeds_fixture.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::HasSubstr;

std::uint32_t U32At(const std::vector<std::uint8_t>& B, std::size_t At) {
  std::uint32_t v = 0;
  std::memcpy(&v, B.data() + At, 4);
  return v;
}

std::array<TDataPacketDirRec, kHalvekDirEntries> Directory(const std::vector<std::uint8_t>& Packet) {
  std::array<TDataPacketDirRec, kHalvekDirEntries> dir{};
  std::memcpy(dir.data(), Packet.data() + 4, kHalvekDirSize);
  return dir;
}

bool AllZero(const TDataPacketDirRec& E) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&E);
  for (std::size_t i = 0; i < sizeof E; ++i)
    if (p[i] != 0) return false;
  return true;
}

class DutyOfficerPacket : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    KrnSetManualClock(46000.25);
    dm = Module("halvekthr");
    CreateDataModuleGlobals();
    InitKrnCache(16);
    InitKrnCustsCache(16, 1);
    InitKrnPersonsCache(16);
    for (std::int32_t id : {3, 4}) {
      TKrnConfigTreeNodeRec2 node{};
      node.id = id;
      node.objType = 157;
      node.SetLABEL_("Прибор " + std::to_string(id));
      ASSERT_TRUE(kc.load()->AddObject(node, "test"));
    }
    TKrnCustRec card{};
    card.ID_CUST = 9;
    card.CustNum = 109;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    ASSERT_TRUE(kcusts.load()->Add_SCG(1, 9, "Группа", "test"));
    ASSERT_TRUE(kcusts.load()->Add_SCG_Member(1, 9, "test"));
    for (std::int32_t id : {21, 22, 23}) {
      TKrnPersonInfo p{};
      p.Id_Person = id;
      p.SetName3("Иванов");
      ASSERT_TRUE(kpersons.load()->AddPerson3(p));
    }
    ExecSql("insert into OTHERS (NUM, NAME) values (11, 'Этаж')");
  }
  void TearDown() override {
    SetHalvekPacker(nullptr);
    ClearPendingAnswers();
    TakePendingCalls();
    FreeDataModuleGlobals();
    DisposeKrnPersonsCache();
    DoneKrnCustsCache();
    DoneKrnCache();
    dm.reset();
    KrnUseSystemClock();
    FeedsTest::TearDown();
  }

  bool Prepare(std::int32_t DoAddPersons) {
    SyncWriteGuard guard(*PreparedHalvekDataTMREWS());
    return xPrepareHalvekDataPacket(*dm, DoAddPersons, 0, false);
  }

  std::unique_ptr<TDM_44> dm;
};

TEST_F(DutyOfficerPacket, WithPersonsEverySectionInflatesToItsRawSize) {
  ASSERT_TRUE(Prepare(1));
  const std::vector<std::uint8_t>& packet = PreparedHalvekPacket();
  ASSERT_GT(packet.size(), 4u + kHalvekDirSize + 12u);
  EXPECT_EQ(U32At(packet, 0), 1152u);
  const auto dir = Directory(packet);
  const char* names[] = {"OBJECTS", "STREETS", "SETTLEMENT", "PRIVILEDGECAT", "ATS", "PRCLASSIFICATOR",
                         "OTHERFLDNAMES", "RANGELIST", "TECLIST", "POTLIST", "CUSTS", "", "SCG", "SCGM",
                         "LINKS", "ALLPERSONS"};
  for (std::size_t i = 0; i < kHalvekDirEntries; ++i) {
    if (i == 11 || i > 15) {
      EXPECT_TRUE(AllZero(dir[i])) << i;
      continue;
    }
    EXPECT_EQ(dir[i].GetSectionName(), names[i]) << i;
    if (dir[i].SectionRawSize == 0) {
      EXPECT_EQ(dir[i].SectionZippedSize, 0u) << i;
      continue;
    }
    const std::size_t at = dir[i].SectionOffset;
    ASSERT_LE(at + dir[i].SectionZippedSize, packet.size()) << i;
    EXPECT_EQ(U32At(packet, at), dir[i].SectionRawSize) << i;
    TKrnMemoryStream raw;
    ASSERT_TRUE(DeCompressBuf({packet.data() + at, dir[i].SectionZippedSize}, raw, true)) << i;
    EXPECT_EQ(raw.Bytes.size(), dir[i].SectionRawSize) << i;
  }
  EXPECT_EQ(dir[0].SectionOffset, 4u + kHalvekDirSize);
  EXPECT_EQ(dir[0].SectionRawSize, 2u * 2446u);
  EXPECT_EQ(dir[0].DataVersion, kc.load()->Version());
  EXPECT_EQ(dir[1].SectionOffset, dir[0].SectionOffset + dir[0].SectionZippedSize);
  EXPECT_EQ(dir[6].SectionRawSize,
            EncodeText("<otherslabels><fnOther1>Этаж</fnOther1></otherslabels>", KernelCodePage()).size());
  // The schema database holds no technical codes.
  EXPECT_EQ(dir[8].SectionRawSize, std::string("<TecCodes></TecCodes>").size());
  EXPECT_EQ(dir[10].SectionRawSize, 386u);
  EXPECT_EQ(dir[10].DataVersion, kcusts.load()->FVersion.load());
  EXPECT_EQ(dir[12].SectionRawSize, 109u);
  EXPECT_EQ(dir[12].DataVersion, kcusts.load()->FSCG_Version.load());
  EXPECT_EQ(dir[13].SectionRawSize, 8u);
  EXPECT_EQ(dir[15].SectionRawSize, 3u * 792u);
  EXPECT_EQ(dir[15].DataVersion, static_cast<std::uint64_t>(kpersons.load()->TableVersion()));

  // The flags follow LINKS, then the persons.
  const std::size_t flags = dir[14].SectionOffset + dir[14].SectionZippedSize;
  EXPECT_EQ(U32At(packet, flags), 1u);
  EXPECT_EQ(U32At(packet, flags + 4), 0u);
  EXPECT_EQ(dir[15].SectionOffset, flags + 8);
  EXPECT_EQ(packet.size(), dir[15].SectionOffset + dir[15].SectionZippedSize + 4);

  const std::uint32_t crc =
      static_cast<std::uint32_t>(crc32(0, packet.data(), static_cast<uInt>(packet.size() - 4)));
  EXPECT_EQ(U32At(packet, packet.size() - 4), crc);
  std::uint32_t sum = 0;
  for (const TDataPacketDirRec& e : dir) sum += static_cast<std::uint32_t>(e.DataVersion);
  EXPECT_EQ(PreparedHalvekVersionSum(), sum);
  EXPECT_TRUE(PreparedHalvekReady());
  EXPECT_DOUBLE_EQ(PreparedHalvekTime(), 46000.25);
}

TEST_F(DutyOfficerPacket, WithoutPersonsItEndsWithTheFlagsAndTheCrc) {
  ASSERT_TRUE(Prepare(0));
  const std::vector<std::uint8_t>& packet = PreparedHalvekPacket();
  const auto dir = Directory(packet);
  EXPECT_TRUE(AllZero(dir[15]));
  const std::size_t flags = dir[14].SectionOffset + dir[14].SectionZippedSize;
  EXPECT_EQ(U32At(packet, flags), 0u);
  EXPECT_EQ(packet.size(), flags + 8 + 4);
}

TEST_F(DutyOfficerPacket, FailedPersonsPackingLeavesReadyClearAndTheBigBufferFree) {
  ASSERT_TRUE(Prepare(1));
  SetHalvekPacker([](std::span<const std::uint8_t> Raw, std::vector<std::uint8_t>& Packed) {
    if (Raw.size() == 3u * 792u) return false;
    std::unique_ptr<TKrnMemoryStream> frame;
    if (!Compress2(Raw, frame, true)) return false;
    Packed = frame->Bytes;
    return true;
  });
  EXPECT_FALSE(Prepare(1));
  EXPECT_FALSE(PreparedHalvekReady());
  EXPECT_THAT(ErrLogText(), HasSubstr("Ошибка упаковки (ALLPERSONS)"));
  // Another thread gets the big buffer's write lock at once.
  auto other = std::async(std::launch::async, [] {
    SyncWriteGuard guard(*BigBufLock());
    return true;
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

TEST_F(DutyOfficerPacket, GlobalsAreMadeOnceAndFreedWithTheShortHistoryTable) {
  TSyncMREW* lock = PreparedHalvekDataTMREWS();
  ASSERT_NE(lock, nullptr);
  ASSERT_TRUE(Prepare(0));
  CreateDataModuleGlobals();
  EXPECT_EQ(PreparedHalvekDataTMREWS(), lock);
  EXPECT_TRUE(PreparedHalvekReady());
  SetShortHistoryCodes({{287, 1}});
  FreeDataModuleGlobals();
  EXPECT_TRUE(ShortHistoryCodes().empty());
  EXPECT_FALSE(DataModuleGlobalsExist());
  EXPECT_EQ(PreparedHalvekDataTMREWS(), nullptr);
  EXPECT_FALSE(PreparedHalvekReady());
  EXPECT_TRUE(PreparedHalvekPacket().empty());
  EXPECT_FALSE(xPrepareHalvekDataPacket(*dm, 0, 0, false));
}

}  // namespace
}  // namespace qardoa::krn::testing
