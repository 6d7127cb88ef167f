#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "kernel/core/worker_thread_base.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/interpreter/ravix_cmd_queue.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::DataModuleTest;
using testing::MainLogText;

// Stands in for the packet sender: its ring takes the records, the test takes them out.
class TCmdSinkThread : public TGTforGlobal {
 public:
  TCmdSinkThread() : TGTforGlobal(nullptr, "CmdSink") {}
  std::vector<TKrnCmdPtr> Take() {
    std::vector<TKrnCmdPtr> out;
    void* msg = nullptr;
    while (GetGTMsgFromBuffer(msg)) out.emplace_back(static_cast<TKrnCmdQueueHandlerRec*>(msg));
    return out;
  }

 protected:
  void Execute() override {}
};

class CommandQueue : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnCache(64);
    InitKrnCustsCache(16);
    fSink = TThread::Create<TCmdSinkThread>();
    KrnRavixPacketSender.store(fSink.get());
    fDm = Module();
    // Server 1 with a base station (connect type 1, LA 3) and the object device 10 (LA 7)
    // carrying a panel 157/600 and a radio module; a controller, a concentrator with its
    // sub-unit and a tracker of subtype 10 sit under the server as well.
    Node(1, -1, 164, 1, 0, [](TKrnConfigTreeNodeRec2& n) { n.ObjInfo.ravixport = 0x77; });
    Node(2, 1, 154, 1, 3, [](TKrnConfigTreeNodeRec2& n) { n.ObjInfo.BsConnectType = 1; });
    Node(10, 2, 155, 1, 7, [](TKrnConfigTreeNodeRec2& n) {
      n.ObjInfo.Use_X_Cmd = true;
      n.ObjInfo.TACTIC = 5;
      n.ObjInfo.LayoutA.NMTIK = 11;
      n.ObjInfo.LayoutA.NMTWS = 12;
      n.cust_id = 5;
    });
    Node(20, 10, 157, 600, 1, [](TKrnConfigTreeNodeRec2& n) { n.cust_id = 5; });
    Node(21, 10, 169, 13, 2, [](TKrnConfigTreeNodeRec2& n) { n.cust_id = 5; });
    Node(30, 1, 159, 7, 4, [](TKrnConfigTreeNodeRec2& n) {
      n.ObjInfo.ravixport = 0x30;
      n.ObjInfo.BsConnectType = 5;
      n.ObjInfo.QardoType = 9;
      n.ObjInfo.Use_X_Cmd = true;
    });
    Node(40, 1, 156, 34, 5, [](TKrnConfigTreeNodeRec2& n) {
      n.ObjInfo.ravixport = 0x40;
      n.ObjInfo.QardoType = 6;
      n.ObjInfo.TACTIC = 2;
    });
    Node(41, 40, 156, 35, 1, {});
    Node(22, 41, 155, 1, 1, {});
    Node(50, 1, 159, 10, 6, [](TKrnConfigTreeNodeRec2& n) {
      n.ObjInfo.ravixport = 0x50;
      n.ObjInfo.TACTIC = 3;
    });
    TKrnCustRec c{};
    c.ID_CUST = 5;
    c.CustNum = 1234;
    c.CustZoneNum = 2;
    c.ObjId = 10;
    c.RangeId = 1;
    ASSERT_TRUE(kcusts.load()->AddCust(c, "test"));
  }
  void TearDown() override {
    KrnRavixPacketSender.store(nullptr);
    fSink->Take();
    fSink.reset();
    fDm.reset();
    DoneKrnCustsCache();
    DoneKrnCache();
    DataModuleTest::TearDown();
  }

  static void Node(std::int32_t Id, std::int32_t Par, std::int32_t Type, std::int32_t Sub, std::int32_t La,
                   const std::function<void(TKrnConfigTreeNodeRec2&)>& Extra) {
    TKrnConfigTreeNodeRec2 n{};
    n.id = Id;
    n.parID = Par;
    n.objType = Type;
    n.ObjSubtype = static_cast<std::int16_t>(Sub);
    n.LA = La;
    n.isActive = 1;
    if (Extra) Extra(n);
    ASSERT_TRUE(kc.load()->AddObject(n, "test"));
  }
  // The one record the sink holds.
  TKrnCmdPtr Sent() {
    std::vector<TKrnCmdPtr> all = fSink->Take();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? nullptr : std::move(all.front());
  }
  static bool IsAddress(const addr_t& A, std::initializer_list<std::uint16_t> Words) {
    if (A.size != Words.size()) return false;
    std::size_t i = 0;
    for (const std::uint16_t w : Words)
      if (A.address[i++] != w) return false;
    return true;
  }

  TThreadPtr<TCmdSinkThread> fSink;
  std::unique_ptr<TDM_44> fDm;
  std::vector<std::uint8_t> fBytes = std::vector<std::uint8_t>(6, 0x5A);
};

TEST_F(CommandQueue, PanelOf157_600GoesThroughItsControllerWithTheFixedAddress) {
  struct {
    std::int32_t ComDevType, ComDevSubtype, Bss;
  } cases[] = {{159, 7, 30}, {155, 1, 1}};
  for (const auto& c : cases) {
    TKrnEventHandlerRec chr{};
    chr.OP_id = 20;
    chr.OPType = 157;
    chr.OPSubtype = 600;
    chr.ComDevId = 30;
    chr.ComDevType = c.ComDevType;
    chr.ComDevSubtype = c.ComDevSubtype;
    chr.cmdCode = 3;
    chr.CmdId = 44;
    ASSERT_TRUE(fDm->xEnqueueRavixCmd(chr, 6, fBytes, false));
    TKrnCmdPtr rec = Sent();
    ASSERT_TRUE(rec);
    EXPECT_EQ(+rec->BSS_id, c.Bss);
    EXPECT_TRUE(IsAddress(rec->address, {11, 0}));
    EXPECT_FALSE(rec->Use_X_Cmd);
    EXPECT_EQ(+rec->STATUS, 2);
    EXPECT_EQ(+rec->OP_id, 20);
    EXPECT_EQ(+rec->CmdId, 44);
    EXPECT_EQ(+rec->custID, 5);
    EXPECT_EQ(+rec->custNum, 1234);
    EXPECT_EQ(+rec->CUSTZONENUM, 2);
    EXPECT_EQ(+chr.cust_id, 5);
  }
}

TEST_F(CommandQueue, RadioModuleGetsTheRadioAddressAndMode2) {
  TKrnEventHandlerRec chr{};
  chr.OP_id = 21;
  chr.OPType = 169;
  chr.OPSubtype = 13;
  ASSERT_TRUE(fDm->xEnqueueRavixCmd(chr, 6, fBytes, false));
  TKrnCmdPtr rec = Sent();
  ASSERT_TRUE(rec);
  EXPECT_TRUE(IsAddress(rec->address, {27, 0}));
  EXPECT_EQ(+rec->ConMode, 2);
  EXPECT_EQ(+rec->BSS_id, 1);
  EXPECT_EQ(+rec->ravix_port, 0x77u);
  EXPECT_EQ(+rec->OK_id, 10);
  EXPECT_EQ(+rec->MaxTryCnt, 5);
  EXPECT_EQ(+rec->NMTIK, 11);
  EXPECT_EQ(+chr.OK_id, 10);
}

TEST_F(CommandQueue, PasswordRidesWithACommandWithoutOperatingDevice) {
  TKrnEventHandlerRec chr{};
  chr.OK_id = 10;
  chr.cust_id = 5;
  chr.fpass.Set("1234");
  chr.fCmdInfo.Set("снять");
  ASSERT_TRUE(fDm->xEnqueueRavixCmd(chr, 6, fBytes, false));
  TKrnCmdPtr rec = Sent();
  ASSERT_TRUE(rec);
  EXPECT_EQ(+rec->AuxCustId, 5);
  EXPECT_EQ(rec->GetAuxTextInfo(), "1234");
  EXPECT_EQ(rec->GetCmdInfo(), "снять");
  EXPECT_EQ(+rec->custID, 0);
  EXPECT_EQ(+chr.cust_id, -1);
  EXPECT_TRUE(IsAddress(rec->address, {1, 3, 7}));
  EXPECT_TRUE(rec->Use_X_Cmd);
}

TEST_F(CommandQueue, LongCommandsTravelInTheExtraBuffer) {
  for (const std::int32_t size : {256, 300}) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    TKrnEventHandlerRec chr{};
    chr.OK_id = 10;
    ASSERT_TRUE(fDm->xEnqueueRavixCmd(chr, size, bytes, false));
    TKrnCmdPtr rec = Sent();
    ASSERT_TRUE(rec);
    EXPECT_EQ(+rec->CmdSize, size);
    if (size == 256) {
      EXPECT_EQ(+rec->AuxCmdBuf, nullptr);
      EXPECT_EQ(+rec->CmdBuf[255], 255);
    } else {
      ASSERT_NE(rec->AuxCmdBuf, nullptr);
      EXPECT_EQ(static_cast<const std::uint8_t*>(rec->AuxCmdBuf)[299], 299 % 256);
    }
  }
}

TEST_F(CommandQueue, RouteKindMarks) {
  TKrnEventHandlerRec conc{};
  conc.OP_id = 22;
  conc.OPType = 155;
  conc.OPSubtype = 1;
  conc.ComDevId = 41;
  conc.address.size = 2;
  conc.address.address[0] = 8;
  conc.address.address[1] = 9;
  ASSERT_TRUE(fDm->xEnqueueRavixCmd(conc, 6, fBytes, false));
  TKrnCmdPtr rec = Sent();
  ASSERT_TRUE(rec);
  EXPECT_EQ(+rec->mType, -4);
  EXPECT_EQ(+rec->BSS_id, 40);
  EXPECT_EQ(+rec->OK_id, 22);
  EXPECT_EQ(+rec->QardoType, 6);
  EXPECT_EQ(+rec->MaxTryCnt, 2);
  EXPECT_TRUE(IsAddress(rec->address, {8, 9}));
  EXPECT_EQ(+conc.OK_id, 40);

  TKrnEventHandlerRec tracker{};
  tracker.OK_id = 50;
  ASSERT_TRUE(fDm->xEnqueueRavixCmd(tracker, 6, fBytes, false));
  rec = Sent();
  ASSERT_TRUE(rec);
  EXPECT_EQ(+rec->mType, -3);
  EXPECT_EQ(+rec->OK_id, 50);
  EXPECT_EQ(+rec->MaxTryCnt, 3);
  EXPECT_EQ(+rec->address.size, 0);
}

TEST_F(CommandQueue, ForOneDeviceTheExtendedFormFollowsTheLength) {
  TkrnObjCh& cache = *kc.load();
  cache.Get_ObjectById(10, "test")->ObjInfo.Use_X_Cmd = false;
  const struct {
    std::int32_t Size;
    bool Extended;
  } cases[] = {{6, false}, {7, true}, {5, true}};
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(c.Size), 1);
    ASSERT_TRUE(fDm->xEnqueueRavixCmdForOK(10, c.Size, bytes));
    TKrnCmdPtr rec = Sent();
    ASSERT_TRUE(rec);
    EXPECT_EQ(bool{rec->Use_X_Cmd}, c.Extended) << c.Size;
    EXPECT_EQ(+rec->OK_id, 10);
    EXPECT_EQ(+rec->OP_id, -1);
    EXPECT_EQ(+rec->BSS_id, 1);
    EXPECT_EQ(+rec->QardoType, 600);  // the subtype of its first child
  }
  EXPECT_FALSE(fDm->xEnqueueRavixCmdForOK(20, 6, fBytes));
}

TEST_F(CommandQueue, NoRouteAndRefusedHandOver) {
  const std::string before = MainLogText("err");
  TKrnEventHandlerRec chr{};
  chr.OP_id = 999;
  EXPECT_FALSE(fDm->xEnqueueRavixCmd(chr, 6, fBytes, false));
  chr = {};
  EXPECT_FALSE(fDm->xEnqueueRavixCmd(chr, 6, fBytes, false));
  EXPECT_EQ(MainLogText("err"), before);
  // A full ring refuses: the record and its extra buffer are freed here (the sanitizer
  // would report them otherwise).
  fSink->SetQueueingEnabled(false);
  const std::vector<std::uint8_t> bytes(300, 1);
  chr = {};
  chr.OK_id = 10;
  EXPECT_FALSE(fDm->xEnqueueRavixCmd(chr, 300, bytes, false));
  EXPECT_FALSE(fDm->xEnqueueRavixCmdForOK(10, 300, bytes));
  EXPECT_TRUE(fSink->Take().empty());
}

TEST_F(CommandQueue, BadCommandSizesAreRefusedWithALogLine) {
  TKrnEventHandlerRec chr{};
  chr.OK_id = 10;
  EXPECT_FALSE(fDm->xEnqueueRavixCmd(chr, -1, fBytes, false));
  EXPECT_FALSE(fDm->xEnqueueRavixCmd(chr, 7, fBytes, false));
  EXPECT_FALSE(fDm->xEnqueueRavixCmdForOK(10, 7, fBytes));
  EXPECT_THAT(MainLogText("err"), HasSubstr("Функция(TDM_44.xEnqueueRavixCmd)"));
  EXPECT_THAT(MainLogText("err"), HasSubstr("Функция(TDM_44.xEnqueueRavixCmdForOK)"));
  EXPECT_TRUE(fSink->Take().empty());
}

}  // namespace
}  // namespace qardoa::krn
