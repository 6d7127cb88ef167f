#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/text/conversions.h"
#include "kernel/dbmodule/property_document.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/device_texts.h"

namespace qardoa::krn {
namespace {

using testing::CountOf;
using testing::DataModuleTest;
using testing::MainLogText;

struct TNotice {
  std::string Body;
  std::int16_t Code;
  std::int32_t AcCode;
};

const std::string kKey22 = "AbCdEfGhIjKlMnOp+/0123";

class PropertyDocument : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnCache(64);
    ASSERT_NE(kc.load(), nullptr);
    fDm = Module("objs");
    TakePendingCalls();
    ClearPendingAnswers();
    PropDocNoticeSend() = [this](const void* Data, std::int32_t Size, std::int16_t Code, std::int32_t AcCode) {
      fNotices.push_back({std::string(static_cast<const char*>(Data), static_cast<std::size_t>(Size)), Code, AcCode});
      return 1;
    };
  }
  void TearDown() override {
    FreeNodeKeyBlock(fNode.ObjInfo);
    PropDocNoticeSend() = &SendBufferDataToClientsByAcCode2;
    fDm.reset();
    DoneKrnCache();
    DataModuleTest::TearDown();
  }

  void NewNode(std::int32_t Type, std::int32_t Subtype, std::int32_t Id = 501) {
    FreeNodeKeyBlock(fNode.ObjInfo);
    fNode = TKrnConfigTreeNodeRec2{};
    fNode.id = Id;
    fNode.objType = Type;
    fNode.ObjSubtype = static_cast<std::int16_t>(Subtype);
    fNode.SetLABEL_("Объект");
  }
  // Applies the document; the error lines it wrote.
  std::string Apply(const std::string& Doc, bool FirstInit = false) {
    const std::string before = MainLogText("err");
    fDm->xGetObjectExtInfo(Doc, fNode, "Test", FirstInit);
    return MainLogText("err").substr(before.size());
  }
  TkrnObjCh& Cache() { return *kc.load(); }
  std::vector<std::int32_t> NoticeCodes() const {
    std::vector<std::int32_t> codes;
    for (const TNotice& n : fNotices) codes.push_back(n.AcCode);
    return codes;
  }
  std::string Decoded(const TNotice& N) const { return CodepageToStr(N.Body, false); }

  std::unique_ptr<TDM_44> fDm;
  TKrnConfigTreeNodeRec2 fNode{};
  std::vector<TNotice> fNotices;
};

TEST_F(PropertyDocument, FrameTakesLuidFromIdExceptForLoops) {
  struct TCase {
    std::int32_t Type;
    const char* Doc;
    std::int32_t Luid;
  } const cases[] = {
      {162, "<ID>5</ID>", 0},
      {164, "<ID>5a</ID>", 0},
      {164, "<ID> 77 </ID>", 77},
      {164, "", 0},
  };
  for (const TCase& c : cases) {
    NewNode(c.Type, 1);
    fNode.LUID = 9;
    EXPECT_EQ(Apply(c.Doc), "") << c.Doc;
    EXPECT_EQ(+fNode.LUID, c.Luid) << c.Doc;
  }
}

TEST_F(PropertyDocument, ExtendedTextFollowsTheListOrderAndStaysWithoutElements) {
  NewNode(164, 1);
  fNode.ObjInfo.GPSSettings.TOWAGE_INTERROGATION = false;
  Apply("<IMEI> 35 </IMEI><DEVSN2>7</DEVSN2><MAC>AA</MAC><OTHER>1</OTHER>");
  EXPECT_EQ(Cache().propex_Get(501), "<MAC>AA</MAC><IMEI> 35 </IMEI><DEVSN2>7</DEVSN2>");
  EXPECT_TRUE(+fNode.ObjInfo.GPSSettings.TOWAGE_INTERROGATION);
  Apply("<PORT>1</PORT>");
  EXPECT_EQ(Cache().propex_Get(501), "<MAC>AA</MAC><IMEI> 35 </IMEI><DEVSN2>7</DEVSN2>");
  NewNode(169, 20, 502);
  Apply("<MAC>AA</MAC><SMP_CAR>12</SMP_CAR><SMP_ID>3</SMP_ID>");
  EXPECT_EQ(Cache().propex_Get(502), "<SMP_ID>3</SMP_ID><SMP_CAR>12</SMP_CAR>");
}

TEST_F(PropertyDocument, EightThreadsRaiseTheVersionByTheirCalls) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 40;
  std::vector<std::unique_ptr<TDM_44>> modules;
  for (int t = 0; t < kThreads; ++t) modules.push_back(Module("t" + std::to_string(t)));
  const std::uint32_t before = Cache().Version();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      TKrnConfigTreeNodeRec2 node{};
      node.id = 600 + t;
      node.objType = 162;
      node.ObjSubtype = 11;
      for (int i = 0; i < kCalls; ++i)
        modules[static_cast<std::size_t>(t)]->xGetObjectExtInfo("<TIMEON>3</TIMEON>", node, "Test", false);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Cache().Version() - before, static_cast<std::uint32_t>(kThreads * kCalls));
}

TEST_F(PropertyDocument, StrictFailureEndsTheCallAndLogsWithoutSecrets) {
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  struct TCase {
    std::int32_t Type;
    std::int32_t Subtype;
    std::int32_t PortBefore;  // a controller fails in stage 3, before its NMTIK
  } const cases[] = {{164, 1, 0}, {159, 7, 0}};
  for (const TCase& c : cases) {
    NewNode(c.Type, c.Subtype);
    const std::string doc =
        "<ID>5</ID><PASSWORD>s3cr3t</PASSWORD><login>s3cr3t</login><AUTHKEY>s3cr3t</AUTHKEY><PORT>x</PORT>"
        "<NMTIK>7</NMTIK><RIGHTS>4</RIGHTS>";
    const std::string errors = Apply(doc);
    EXPECT_NE(errors.find("objs.xGetObjectExtInfo by id=501 from XML=\"<ID>5</ID><PASSWORD>***</PASSWORD>"
                          "<login>***</login><AUTHKEY>***</AUTHKEY><PORT>x</PORT><NMTIK>7</NMTIK><RIGHTS>4</RIGHTS>\""
                          " where last StrValue=\"x\""),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("'x' is not a valid integer value\r\nВызовы:Test"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(+fNode.LUID, 5);
    EXPECT_EQ(+fNode.ObjInfo.port, c.PortBefore);
    EXPECT_EQ(+fNode.ObjInfo.LayoutA.rights, 0) << "later elements are not read";
    EXPECT_LT(Cache().TrelxCon_FindById(501), 0) << "no channel row for a failed call";
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);

  NewNode(164, 1);
  EXPECT_EQ(Apply("<ID>5</ID><PORT>4001</PORT><RIGHTS>4</RIGHTS>"), "");
  EXPECT_EQ(+fNode.ObjInfo.port, 4001);
  EXPECT_EQ(+fNode.ObjInfo.LayoutA.rights, 4);
  EXPECT_GE(Cache().TrelxCon_FindById(501), 0);
}

TEST_F(PropertyDocument, DevicesOfType157IgnoreTheTrailingElements) {
  NewNode(157, 100);
  fNode.ObjInfo.Tag = 3;
  EXPECT_EQ(Apply("<PORT>x</PORT><TYPE>9</TYPE><ANTIPASSBACK>3</ANTIPASSBACK>"), "");
  EXPECT_EQ(+fNode.ObjInfo.port, 0);
  EXPECT_EQ(+fNode.ObjInfo.Tag, 3);
  EXPECT_EQ(+fNode.APB, 0);
}

// The property links of a device are applied with the caller's names.
TEST_F(PropertyDocument, DevicesOfType157ApplyTheirPropertyLinks) {
  struct TLinkCall {
    std::int32_t ObjId;
    std::string AProps, ALabel, AThrname, ASender;
  };
  class TRecordingProps : public TObjPropsExt {
   public:
    void proplink_Set(std::int32_t ObjId, const std::string& AProps, const std::string& ALabel,
                      const std::string& AThrname, const std::string& ASender) override {
      Calls.push_back({ObjId, AProps, ALabel, AThrname, ASender});
      TObjPropsExt::proplink_Set(ObjId, AProps, ALabel, AThrname, ASender);
    }
    std::vector<TLinkCall> Calls;
  };
  DoneKrnCache();
  TObjCacheParts parts;
  auto props = std::make_unique<TRecordingProps>();
  TRecordingProps& recorded = *props;
  parts.PropsExt = std::move(props);
  kc.store(std::make_unique<TkrnObjCh>(64, std::move(parts)).release());
  NewNode(157, 100);
  EXPECT_EQ(Apply("<PORT>x</PORT><TYPE>9</TYPE><ANTIPASSBACK>3</ANTIPASSBACK>"), "");
  ASSERT_EQ(recorded.Calls.size(), 1u);
  EXPECT_EQ(recorded.Calls[0].ObjId, 501);
  EXPECT_EQ(recorded.Calls[0].ASender, "xGetObjectExtInfo(ocP_OP)");
  EXPECT_EQ(recorded.Calls[0].ALabel, "Объект");
  EXPECT_EQ(recorded.Calls[0].AThrname, "objs");
}

TEST_F(PropertyDocument, KeyBlockNeedsATypeAndExactly22Base64Characters) {
  struct TCase {
    std::string Key;
    std::int32_t Type;  // 0: no block
  } const cases[] = {
      {"32:" + kKey22, 32},
      {"3:" + kKey22, 3},
      {"32:" + kKey22 + "=", 0},
      {"3:" + kKey22.substr(1), 0},
      {"3:" + kKey22 + "A", 0},
      {"0:" + kKey22, 0},
      {"33:" + kKey22, 0},
      {kKey22, 0},
      {"3:" + kKey22.substr(0, 10) + "-" + kKey22.substr(11), 0},
  };
  NewNode(164, 1);
  for (const TCase& c : cases) {
    Apply("<KEY>32:" + kKey22 + "</KEY>");
    ASSERT_NE(fNode.ObjInfo.GetCrParams(), nullptr);
    Apply("<KEY>" + c.Key + "</KEY><NMTIK>65535</NMTIK><NMTWS>-1</NMTWS>");
    const TKrnBSSCryptoParams* block = fNode.ObjInfo.GetCrParams();
    if (c.Type == 0) {
      EXPECT_EQ(block, nullptr) << c.Key;
      continue;
    }
    ASSERT_NE(block, nullptr) << c.Key;
    EXPECT_EQ(block->EncryptionMethod, c.Type);
    EXPECT_EQ(block->GetCryptoKey(), kKey22);
    EXPECT_EQ(+fNode.ObjInfo.LayoutA.NMTIK, 65535) << "NMTIK and the key block share no byte";
    EXPECT_EQ(+fNode.ObjInfo.LayoutA.NMTWS, -1);
  }
  Apply("<PORT>1</PORT>");
  EXPECT_EQ(fNode.ObjInfo.GetCrParams(), nullptr) << "a call without KEY frees the block";

  NewNode(159, 9);
  Apply("<KEY>7:" + kKey22 + "</KEY>");
  ASSERT_NE(fNode.ObjInfo.GetCrParams(), nullptr);
  EXPECT_EQ(fNode.ObjInfo.GetCrParams()->EncryptionMethod, 7);
  Apply("<KEY>8:" + kKey22 + "</KEY>");
  EXPECT_EQ(fNode.ObjInfo.GetCrParams()->EncryptionMethod, 8);
}

TEST_F(PropertyDocument, MainPhoneIndexFollowsTheLastTenDigits) {
  NewNode(164, 1);
  Apply("<PHONE>+79161234567</PHONE>");
  EXPECT_EQ(Cache().krnDevPhone_GetDevIdbyNumber("+79161234567"), 501);
  Apply("<PHONE>89161234567</PHONE>");
  EXPECT_EQ(fNode.ObjInfo.GetGPSPhone(), "89161234567");
  EXPECT_EQ(Cache().krnDevPhone_GetDevIdbyNumber("+79161234567"), 501);
  EXPECT_EQ(Cache().krnDevPhone_GetDevIdbyNumber("89161234567"), 501) << "the same last ten digits";
  Apply("<PHONE>+7</PHONE>");
  EXPECT_EQ(fNode.ObjInfo.GetGPSPhone(), "+7");
  EXPECT_EQ(Cache().krnDevPhone_GetDevIdbyNumber("+79161234567"), -1);
  EXPECT_EQ(Cache().krnDevPhone_GetDevIdbyNumber("+7"), -1);
  Apply("<PHONE>+79035550000</PHONE>");
  EXPECT_EQ(Cache().krnDevPhone_GetDevIdbyNumber("+79035550000"), 501);

  NewNode(168, 1, 502);
  Apply("<PHONE>+79261112233</PHONE>");
  EXPECT_EQ(fNode.ObjInfo.GetGPSPhone(), "+79261112233");
  EXPECT_EQ(Cache().krnDevPhone_GetDevIdbyNumber("+79261112233"), -1);
}

TEST_F(PropertyDocument, SectionsOfTheObjectTypes) {
  struct TCase {
    const char* Name;
    std::int32_t Type;
    std::int32_t Subtype;
    std::string Doc;
    std::function<void(const TKrnConfigTreeNodeRec2&, const std::string& Errors)> Check;
  };
  const TCase cases[] = {
      {"137 with a bad OPSOS", 137, 0,
       "<OPSOS>x</OPSOS><APN>internet</APN><LOGIN>u</LOGIN><PASSWORD>p</PASSWORD><IP>10.0.0.1</IP><PORT>80</PORT>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string& E) {
         const TKrnGprsConnParams& p = N.ObjInfo.GPSSettings.GPRSConnParams;
         EXPECT_EQ(+p.ID_Opsos, -1);
         EXPECT_EQ(CountOf(E, "xGetObjectExtInfo: GPRSProfile_OPSOS_ID = x, ID=501"), 1) << E;
         EXPECT_EQ(CountOf(E, "\n"), 1) << E;
         EXPECT_EQ(p.GetAPN_Server(), "internet");
         EXPECT_EQ(p.GetAPN_UserLogin(), "u");
         EXPECT_EQ(p.GetAPN_UserPassw(), "p");
         EXPECT_EQ(p.Getqrd_SRV_Server(), "10.0.0.1");
         EXPECT_EQ(p.Getqrd_SRV_Port(), "80");
       }},
      {"156/34 defaults", 156, 34, "",
       [](const TKrnConfigTreeNodeRec2& N, const std::string&) {
         EXPECT_EQ(+N.ObjInfo.TACTIC, 5);
         EXPECT_EQ(+N.ObjInfo.LayoutA.NMTIK, 5000);
         EXPECT_EQ(+N.ObjInfo.QardoType, 25);
         EXPECT_EQ(+N.ObjInfo.Tag, -1);
       }},
      {"157/718 without events", 157, 718, "",
       [](const TKrnConfigTreeNodeRec2& N, const std::string&) { EXPECT_EQ(+N.ObjInfo.LayoutC.sendEvents, 0xFFC0); }},
      {"157/718 with all events", 157, 718,
       "<SEND_EVENT_INPUT_POWER>1</SEND_EVENT_INPUT_POWER><SEND_EVENT_OUTPUT_POWER>1</SEND_EVENT_OUTPUT_POWER>"
       "<SEND_EVENT_STATE_ACCUM>1</SEND_EVENT_STATE_ACCUM><SEND_EVENT_STATE_CASE>1</SEND_EVENT_STATE_CASE>"
       "<SEND_EVENT_STATE_POWER>1</SEND_EVENT_STATE_POWER><SEND_EVENT_DIAG>1</SEND_EVENT_DIAG>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string&) { EXPECT_EQ(+N.ObjInfo.LayoutC.sendEvents, 0xFFFF); }},
      {"157 default fail-to-alarm wait", 157, 100, "<TIMEFAILTOALARM>12</TIMEFAILTOALARM>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string&) {
         EXPECT_EQ(+N.ObjInfo.TACTIC, (30 << 16) | 12);
       }},
      {"162/16 temperatures", 162, 16, "<TEMPERATURE_MAX>12.5</TEMPERATURE_MAX><TEMPERATURE_MIN>-0,25</TEMPERATURE_MIN>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string&) {
         EXPECT_EQ(static_cast<std::uint16_t>(N.ObjInfo.LayoutA.TermMaxValue), 0x0C82);
         EXPECT_EQ(static_cast<std::uint16_t>(N.ObjInfo.LayoutA.TermMinValue), 0xFFBE);
       }},
      {"162/16 minus five and a half", 162, 16, "<TEMPERATURE_MAX>-5,5</TEMPERATURE_MAX><TEMPERATURE_MIN>z</TEMPERATURE_MIN>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string&) {
         EXPECT_EQ(static_cast<std::uint16_t>(N.ObjInfo.LayoutA.TermMaxValue), 0x10000 - 1410);
         EXPECT_EQ(+N.ObjInfo.LayoutA.TermMinValue, 0);
       }},
      {"169/7 keeps LUID 0", 169, 7, "<CARID>77</CARID>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string&) {
         EXPECT_EQ(+N.LUID, 0);
         EXPECT_EQ(N.ObjInfo.GPSDATA.GPSID.GetValue(), "77");
       }},
      {"169/6 takes CARID", 169, 6, "<CARID>77</CARID>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string&) { EXPECT_EQ(+N.LUID, 77); }},
      {"169/20 keeps its call address", 169, 20, "<SMP_CALLADDR>ул. Ленина</SMP_CALLADDR><TUS.APN>apn</TUS.APN>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string&) {
         EXPECT_EQ(N.ObjInfo.GPSSettings.Gettusapn(), "ул. Ленина");
       }},
      {"169/4 takes TUS.APN", 169, 4, "<TUS.APN>apn</TUS.APN><MAX_SPEED></MAX_SPEED>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string&) {
         EXPECT_EQ(N.ObjInfo.GPSSettings.Gettusapn(), "apn");
         EXPECT_EQ(+N.ObjInfo.GPSBASESettings.DTR, 60);
       }},
      {"169 stops at a malformed number", 169, 4, "<DEPARTMENT>x</DEPARTMENT><CARMODEL>ВАЗ</CARMODEL>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string& E) {
         EXPECT_NE(E.find("where last StrValue=\"x\""), std::string::npos) << E;
         EXPECT_EQ(N.ObjInfo.GPSSettings.GetCarModel(), "");
       }},
      {"177/4 without PORT_HTTP", 177, 4, "<PORT_RTSP>554</PORT_RTSP><USERNAME>u</USERNAME>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string& E) {
         EXPECT_NE(E.find("xGetObjectExtInfo by id=501"), std::string::npos) << E;
         EXPECT_EQ(+N.ObjInfo.port, 0);
         EXPECT_EQ(N.ObjInfo.GetTrelxPhone(), "");
       }},
      {"177/4 complete", 177, 4, "<PORT_HTTP>80</PORT_HTTP><PORT_RTSP>554</PORT_RTSP><USERNAME>u</USERNAME>",
       [](const TKrnConfigTreeNodeRec2& N, const std::string& E) {
         EXPECT_EQ(E, "");
         EXPECT_EQ(N.ObjInfo.GetRemotePort(), 80);
         EXPECT_EQ(+N.ObjInfo.port, 554);
         EXPECT_TRUE(+N.ObjInfo.TrelxUse);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    NewNode(c.Type, c.Subtype);
    const std::string errors = Apply(c.Doc);
    c.Check(fNode, errors);
  }
}

TEST_F(PropertyDocument, ChangedGprsProfileIsAppliedOnce) {
  NewNode(157, 419);
  Apply("<GPRS_PROFILE1>4</GPRS_PROFILE1>");
  Apply("<GPRS_PROFILE1>4</GPRS_PROFILE1>");
  const auto calls = TakePendingCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Name, "xUpdateDeviceWithNewGPRSProfile");
  EXPECT_EQ(calls[0].Args, (std::vector<std::int64_t>{501, 4}));
  EXPECT_EQ(+fNode.ObjInfo.GPSSettings.GPRS_Connect_Profile, 4);
}

TEST_F(PropertyDocument, LoopSettingsListStoresItsEntries) {
  NewNode(209, 1);
  Apply("junk<rec><acp>10-20</acp><code>3</code><type>4</type><comment> Норма </comment></rec>"
        "<rec><acp></acp></rec> between <rec><acp>5-7</acp><code>1</code></rec>tail");
  ASSERT_EQ(+fNode.State, 3);
  TShleifSettings entries[3];
  std::memcpy(static_cast<void*>(entries), &fNode.ObjInfo, sizeof(entries));
  EXPECT_EQ(+entries[0].len, 41);
  EXPECT_EQ(+entries[0].acp1, 10);
  EXPECT_EQ(+entries[0].acp2, 20);
  EXPECT_EQ(+entries[0].CODE, 3);
  EXPECT_EQ(+entries[0].tp, 4);
  EXPECT_EQ(entries[0].Getinf(), "Норма");
  EXPECT_EQ(+entries[1].acp1, -1);
  EXPECT_EQ(+entries[1].acp2, -1);
  EXPECT_EQ(+entries[1].CODE, 255);
  EXPECT_EQ(+entries[1].tp, 255);

  NewNode(209, 1);
  const std::string errors = Apply("<rec><acp>15</acp></rec>");
  EXPECT_NE(errors.find("xGetObjectExtInfo by id=501"), std::string::npos) << errors;

  NewNode(209, 1);
  std::string many;
  for (int i = 0; i < 60; ++i) many += "<rec><acp>1-2</acp></rec>";
  const std::string excess = Apply(many);
  EXPECT_EQ(+fNode.State, kMaxLoopSettings);
  EXPECT_EQ(CountOf(excess, "loop settings beyond 55 entries are not stored"), 1) << excess;
}

TEST_F(PropertyDocument, InterpolationTableFromItsList) {
  auto table = [this] {
    std::vector<std::int32_t> t(kInterpolationTableSize);
    std::memcpy(t.data(), &fNode.ObjInfo, t.size() * sizeof(std::int32_t));
    return t;
  };
  for (const char* doc : {"1;2;4;6;8;", "1;2;4;6;8"}) {
    NewNode(136, 1);
    Apply(doc);
    const auto t = table();
    EXPECT_EQ(std::vector<std::int32_t>(t.begin(), t.begin() + 6), (std::vector<std::int32_t>{4, 4, 4, 5, 6, 7}))
        << doc;
    for (int i = 6; i < kInterpolationTableSize; ++i) ASSERT_EQ(t[static_cast<std::size_t>(i)], 8) << doc << i;
  }
  NewNode(136, 1);
  Apply("3;0;10;10;20;20;40;");
  auto t = table();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t[static_cast<std::size_t>(i)], 10 + i);
  for (int i = 10; i < 20; ++i) EXPECT_EQ(t[static_cast<std::size_t>(i)], 20 + 2 * (i - 10));
  for (int i = 20; i < 256; ++i) EXPECT_EQ(t[static_cast<std::size_t>(i)], 40);

  NewNode(136, 1, 777);
  fNode.SetLABEL_("tail");
  const std::string errors = Apply("0;-5;1;100000;9;");
  t = table();
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[255], 1);
  EXPECT_EQ(fNode.GetLABEL_(), "tail") << "nothing written past the table";
  EXPECT_EQ(CountOf(errors, "table points outside 0..255 are not stored"), 1) << errors;
}

TEST_F(PropertyDocument, VideoStreamDocumentIsStoredAndNotified) {
  NewNode(178, 102);
  Apply("<IPADDRESS>10.0.0.7</IPADDRESS><PORT>554</PORT><VIDEO_STREAM>[ip]:[port]/live</VIDEO_STREAM>"
        "<USER_NAME>admin</USER_NAME><USER_PASSWORD>pw</USER_PASSWORD><SHOWWITHALARM> 1 </SHOWWITHALARM>");
  const std::string doc =
      "<STREAM>rtsp://admin:pw@10.0.0.7:554/live</STREAM><SHOWWITHALARM>1</SHOWWITHALARM>"
      "<SHOW_IN_BROWSER></SHOW_IN_BROWSER><RTSP_TRANSPORT></RTSP_TRANSPORT>";
  EXPECT_EQ(+fNode.ObjInfo.IPaddress, 0x0700000Au);
  EXPECT_EQ(Cache().Strings_GetStringByID(501, 1), doc);
  EXPECT_EQ(NoticeCodes(), (std::vector<std::int32_t>{4, 24, 25, 29, 30}));
  for (const TNotice& n : fNotices) {
    EXPECT_EQ(n.Code, 784);
    EXPECT_EQ(n.Body, "<ID>501</ID><DATA>" + doc + "</DATA>");
  }
  fNotices.clear();
  NewNode(178, 1);
  Apply("<DOM_CLIENTS></DOM_CLIENTS>");
  EXPECT_TRUE(fNotices.empty()) << "an empty text is not sent";
  EXPECT_EQ(Cache().Strings_GetStringByID(501, 1), "");
}

TEST_F(PropertyDocument, StoredDocumentsAreReadAgainAndNotified) {
  ASSERT_TRUE(fDm->xExecSQL("insert into objects_properties (id, data) values (501, "
                            "'<NAME>Схема <b></NAME><X>1</X>')",
                            "", "T"));
  NewNode(201, 1);
  Apply("<NAME>old</NAME>");
  EXPECT_EQ(Cache().Strings_GetStringByID(501, 1), "<NAME>old</NAME>");
  ASSERT_EQ(NoticeCodes(), (std::vector<std::int32_t>{14}));
  EXPECT_EQ(Decoded(fNotices[0]),
            "<ID>501</ID><TYPE>201</TYPE><LABEL>Схема &lt;b&gt;</LABEL><DATA><NAME>Схема <b></NAME><X>1</X></DATA>");
  EXPECT_NE(fNotices[0].Body, Decoded(fNotices[0])) << "the body goes in the client code page";

  for (const std::int32_t type : {280, 360}) {
    fNotices.clear();
    NewNode(type, 1);
    Apply("");
    EXPECT_EQ(Cache().Strings_GetStringByID(501, 4), "<NAME>Схема <b></NAME><X>1</X>");
    EXPECT_EQ(NoticeCodes(), (std::vector<std::int32_t>{4, 24, 25, 29, 30, 12}));
  }
  fNotices.clear();
  NewNode(280, 1, 502);
  Apply("");
  EXPECT_TRUE(fNotices.empty());
  EXPECT_EQ(Cache().Strings_GetStringByID(502, 4), "");
}

TEST_F(PropertyDocument, PanelWithAutoKeySyncQueuesTheUpload) {
  // The first panel subtype of the control-panel family.
  std::int32_t subtype = -1;
  for (std::int32_t s = 1; s < 1000 && subtype < 0; ++s)
    if (isVekraA(157, s, 0) && !IsDevSubtype700to722(157, s, false, false) && s != 433) subtype = s;
  ASSERT_GT(subtype, 0);
  NewNode(157, subtype);
  TakeQueuedKrnRequests();
  Apply("<AUTO_KEYS_SYNC>1</AUTO_KEYS_SYNC><INTOPSENSORS>16</INTOPSENSORS>");
  const auto queued = TakeQueuedKrnRequests();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].Code, 24);
  EXPECT_EQ(queued[0].Text, "<OBJID>501</OBJID><MODE>1</MODE>");
  EXPECT_EQ(+fNode.ObjInfo.LayoutA.useForSKD, 3);
}

}  // namespace
}  // namespace qardoa::krn
