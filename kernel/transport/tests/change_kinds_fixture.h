// The change kinds on the real caches and a copy of the schema database: an applier that
// is not started (its pushes are recorded) applies each change on the test's thread with
// a connected data module.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/testing/test_files.h"
#include "framework/text/conversions.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/feeds/key_zone_uploads.h"
#include "kernel/feeds/tests/key_zone_upload_recorder.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/request_body_reader.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/hardware/tests/request_lines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/change_dispatch.h"
#include "kernel/transport/update_handler.h"

namespace qardoa::krn::testing {

class TRecordingApplier : public TKrnUpdateHandler {
 public:
  template <class... TArgs>
  explicit TRecordingApplier(TArgs&&... Args) : TKrnUpdateHandler(std::forward<TArgs>(Args)...) {
    RECORD_KEY_ZONE_UPLOADS(*this);
  }
  bool PushMSG(std::int32_t objCode, std::int32_t actCode, const std::string& as1, std::uint64_t link,
               std::int32_t mode) override {
    TUpdateInfoRec3 r;
    r.objCode = objCode;
    r.actCode = actCode;
    r.XML_descr = as1;
    r.link = link;
    r.mode = mode;
    Pushed.push_back(r);
    return true;
  }
  std::vector<TUpdateInfoRec3> Pushed;
};

// A CMP_STR value: the u32 LE length and the zlib stream of the code-page bytes of Items,
// read back as text of the code page.
inline std::string Compressed(const std::string& Items) {
  std::string plain;
  EXPECT_TRUE(TryStrToCodepage(Items, plain, false));
  uLongf size = compressBound(plain.size());
  std::string out(4 + size, '\0');
  const auto n = static_cast<std::uint32_t>(plain.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(n >> (8 * i));
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data() + 4), &size,
                      reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 1),
            Z_OK);
  out.resize(4 + size);
  return CodepageToStr(out, false);
}

class ChangeKindsTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnCache(64);
    InitKrnCustsCache(16, 1);
    InitKrnPersonsCache(16);
    InitKrnPersonsKeysCache(16);
    InitKrnZoneXoKeyCache(16);
    InitKrnTzCache(16);
    InitKrnPhonesCache(16);
    InitKrnACustsXOCache(16);
    KrnAppObjId.store(11);
    Dm = Module("applier");
    Applier = std::make_unique<TRecordingApplier>(*Dm, nullptr);
    TakePendingCalls();
    TakeKeyZoneUploadCalls();
    TakeQueuedKrnRequests();
    TakeSentClientXml();
    MarkLogs();
  }
  void TearDown() override {
    Applier.reset();
    Dm.reset();
    DisposeKrnACustsXOCache();
    DisposeKrnPhonesCache();
    DisposeKrnTzCache();
    DisposeKrnZoneXoKeyCache();
    DisposeKrnPersonsKeysCache();
    DisposeKrnPersonsCache();
    DoneKrnCustsCache();
    DoneKrnCache();
    ClearPendingAnswers();
    SetChangeListInflateLimit(64u << 20);
    DataModuleTest::TearDown();
  }

  std::int32_t Change(std::int32_t Obj, std::int32_t Act, const std::string& Text, std::uint64_t Link = 0,
                      std::int32_t Mode = 0) {
    return DoUpdateQardoObject(*Applier, Obj, Act, Text, Link, Mode, Dm.get());
  }

  void Node(std::int32_t Id, std::int32_t ParId, std::int32_t Type, std::int16_t Subtype, std::uint8_t UseForSkd = 0,
            std::int32_t La = -1) {
    TKrnConfigTreeNodeRec2 n{};
    n.id = Id;
    n.parID = ParId;
    n.objType = Type;
    n.ObjSubtype = Subtype;
    n.LA = La >= 0 ? La : Id + 1000;
    n.isActive = 1;
    n.ObjInfo.LayoutA.useForSKD = UseForSkd;
    n.SetLABEL_("Узел " + std::to_string(Id));
    ASSERT_NE(kc.load()->iAddObject(n, "test"), nullptr);
  }
  bool Cached(std::int32_t Id) {
    TKrnConfigTreeNodeRec2 n{};
    return kc.load()->Get_ObjectById2(Id, &n, "test");
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(Dm->xExecSQL(Sql, "", "T")) << Sql; }

  // The logs are shared by the tests of the binary: each test reads what was written since
  // it started.
  static std::string ErrText() { return MainLogText("err"); }
  static std::string AutoloadText() { return test::ReadFile(GetDatedLogFileName("keysautoload", "log", -1)); }
  static std::string XoKeyText() { return test::ReadFile(GetDatedLogFileName("logXoKey", "log", -1)); }
  void MarkLogs() {
    fErrMark = ErrText().size();
    fAutoMark = AutoloadText().size();
    fXoMark = XoKeyText().size();
  }
  std::string ErrLog() const { return After(ErrText(), fErrMark); }
  std::string AutoloadLog() const { return After(AutoloadText(), fAutoMark); }
  std::string XoKeyLog() const { return After(XoKeyText(), fXoMark); }
  static std::string After(const std::string& Text, std::size_t Mark) {
    return Mark < Text.size() ? Text.substr(Mark) : std::string();
  }

  std::unique_ptr<TDM_44> Dm;
  std::unique_ptr<TRecordingApplier> Applier;
  std::size_t fErrMark = 0;
  std::size_t fAutoMark = 0;
  std::size_t fXoMark = 0;
};

}  // namespace qardoa::krn::testing
