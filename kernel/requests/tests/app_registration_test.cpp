// Application registration on real links, the handlers' modules on an embedded database
// made from the creation script.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/text/code_page.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/small_helpers.h"
#include "kernel/requests/app_registration.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/requests/tests/request_link_fixture.h"
#include "kernel/transport/client_links.h"

namespace qardoa::krn {
namespace {

using testing::HexOf;

constexpr const char* kRegGuidText = "{01020304-0506-0708-090A-0B0C0D0E0F10}";

TEST(RegistrationText, VersionFlagsAndGuid) {
  struct TRow {
    const char* Text;
    const char* Version;
    std::uint16_t Flags;
    bool GuidGiven, GuidValid;
  };
  const TRow rows[] = {
      {"7.2", "7.2", 0, false, true},
      {"7.2@@@@x&&&&{01020304-0506-0708-090A-0B0C0D0E0F10}", "7.2", 0, true, true},
      {"7.2@@@@65543", "7.2", 7, false, true},
      {"7.2@@@@3@@@@4", "7.2", 0, false, true},
      {"7.2&&&&{nonsense}", "7.2", 0, true, false},
      {"", "", 0, false, true},
  };
  for (const TRow& row : rows) {
    const TRegistrationText text = ParseRegistrationText(row.Text);
    EXPECT_EQ(text.Version, row.Version) << row.Text;
    EXPECT_EQ(text.Flags, row.Flags) << row.Text;
    EXPECT_EQ(text.GuidGiven, row.GuidGiven) << row.Text;
    EXPECT_EQ(text.GuidValid, row.GuidValid) << row.Text;
  }
  const TRegistrationText withGuid = ParseRegistrationText(rows[1].Text);
  EXPECT_EQ(GuidToString(withGuid.Guid), kRegGuidText);
  EXPECT_EQ(withGuid.Guid[0], 4);
  EXPECT_EQ(withGuid.Guid[15], 0x10);
}

class AppRegistrationTest : public testing::RequestLinkTest {
 protected:
  void SetUp() override {
    RequestLinkTest::SetUp();
    fPath = fFolder.File("work.fdb");
    fMain = testing::AttachSchemaCopy(fPath);
    TFbConnectParams params;
    params.Database = fPath;
    params.UserName = "SYSDBA";
    params.Password = "masterkey";
    TFbAttachment att = TFbAttachment::Open(params);
    att.ExecuteImmediate("insert into PR_PARAMS (ID, PARVALUE) values (589, '0')");
    att.Close();
  }
  void TearDown() override {
    KrnDBDefragmenting.store(false);
    RequestLinkTest::TearDown();
    SetServerMsgHandlerDatabase(nullptr);
    fMain.reset();
  }
  static std::string RegBody(std::uint16_t Code, const std::string& Text) {
    const std::string bytes = EncodeText(Text, CodePage::Cp1251);
    return HexOf(&Code, 2) + HexOf(bytes.data(), bytes.size());
  }
  void Connected() {
    ASSERT_TRUE(testing::WaitUntil([&] {
      auto lock = fHandler->LockModule();
      return fHandler->Module() != nullptr && fHandler->Module()->DbConnected();
    }));
  }
  // The XML texts that arrive within a short while, without their declarations.
  std::vector<std::string> Xmls() {
    std::vector<std::string> texts;
    for (std::string raw = NextXml(std::chrono::milliseconds(500)); !raw.empty();
         raw = NextXml(std::chrono::milliseconds(500))) {
      const std::string text = DecodeBytes(raw, CodePage::Cp1251);
      const std::size_t end = text.rfind("?>", 60);
      texts.push_back(end == std::string::npos ? text : text.substr(end + 2));
    }
    return texts;
  }
  static bool AnyHas(const std::vector<std::string>& Texts, const std::string& Part) {
    for (const std::string& t : Texts)
      if (t.find(Part) != std::string::npos) return true;
    return false;
  }

  test::TTempFolder fFolder;
  std::string fPath;
  std::unique_ptr<TDM_44> fMain;
};

TEST_F(AppRegistrationTest, WorkstationRegistersOnceWithParamsThenAgainWithout) {
  Open(0, lcsInitial);
  Connected();
  std::string version = GetKrnVersionText();
  for (char& c : version) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Request(5, RegBody(4, version + "@@@@1&&&&" + kRegGuidText));
  std::vector<testing::TArrival> got = Arrivals();
  // The parameters, version and connection list go first, the answer at the end.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].Code, 36);
  EXPECT_EQ(got.back().Hex.substr(0, 14), "06000100000001") << got.back().Hex;
  std::vector<std::string> xmls = Xmls();
  EXPECT_TRUE(AnyHas(xmls, "<PARAMS><parDefElectrJob>"));
  EXPECT_TRUE(AnyHas(xmls, "<KERNELVERSION>" + GetKrnVersionText() + "</KERNELVERSION>"));
  EXPECT_EQ(Record()->LoadConnState(), lcsAppRegistered);
  EXPECT_EQ(Record()->appType, 4);
  EXPECT_EQ(GuidToString(Record()->Guid), kRegGuidText);
  EXPECT_EQ(Record()->GetVersion(), version);
  // Again while registered: accepted, version and connection list, no parameters.
  Request(5, RegBody(4, version));
  got = Arrivals();
  ASSERT_FALSE(got.empty());
  xmls = Xmls();
  EXPECT_FALSE(AnyHas(xmls, "<PARAMS>"));
  EXPECT_TRUE(AnyHas(xmls, "<DBVERSION>"));
  EXPECT_TRUE(AnyHas(xmls, "<ParCompId>"));
}

TEST_F(AppRegistrationTest, OtherVersionIsRefused) {
  Open(0, lcsInitial);
  Connected();
  Request(5, RegBody(24, "0.0.1@@@@1"));
  const std::vector<testing::TArrival> got = Arrivals();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().Hex.substr(0, 14), "06000100000000");
  EXPECT_TRUE(LogHas("app", "Различные версии "));
  EXPECT_TRUE(LogHas("app", " (0.0.1) и ядра ("));
  EXPECT_EQ(Record()->LoadConnState(), lcsInitial);
}

TEST_F(AppRegistrationTest, OldConfigurationWorkstationGetsTwoRefusals) {
  Open(0, lcsInitial);
  std::memset(fHandler->LRHR.buffer, 0xCD, 300);
  Request(5, RegBody(1, "1.0"));
  const std::vector<testing::TArrival> got = Arrivals();
  std::vector<std::int32_t> sizes;
  for (const auto& a : got)
    if (a.Code == 4357) sizes.push_back(a.Size);
  EXPECT_EQ(sizes, (std::vector<std::int32_t>{115, 15}));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].Hex, "051109000000" "01" + std::string(2 * 8 + 2 * 49, '0'));
}

TEST_F(AppRegistrationTest, BadGuidIsLoggedAndTheLinkStays) {
  Open(0, lcsInitial);
  Request(11, RegBody(20, "1.0&&&&{zz}"));
  EXPECT_TRUE(LogHas("err", "Неверный GUID"));
  Request(1);
  EXPECT_FALSE(Arrivals().empty());
}

TEST_F(AppRegistrationTest, SecondScriptServerIsTurnedAway) {
  const std::vector<std::uint64_t> links = OpenLinks(2);
  fLink = links[0];
  fHandler = HandlerOf(GetLinkHandler(fLink));
  Request(5, RegBody(15, "1.0"));
  EXPECT_EQ(Record()->appType, 15);
  Arrivals();
  TLinkInfo* first = Record();
  fLink = links[1];
  fHandler = HandlerOf(GetLinkHandler(fLink));
  const std::int32_t before = fHandler->ftotal();
  Peer->Command("send 1 " + testing::FrameHex(5, RegBody(15, "1.0")));
  ASSERT_TRUE(testing::WaitUntil([&] { return fHandler->ftotal() > before; }));
  const std::vector<testing::TArrival> got = Arrivals();
  bool refused = false;
  for (const auto& a : got) refused = refused || a.Code == 2;
  EXPECT_TRUE(refused);
  EXPECT_EQ(Record()->appType, 0);
  EXPECT_EQ(first->appType, 15);
}

TEST_F(AppRegistrationTest, RefusedWhileDefragmentingExceptReplicator) {
  Open(0, lcsInitial);
  Record()->StoreMode(1);
  KrnDBDefragmenting.store(true);
  Peer->Command("send 0 " + testing::FrameHex(5, RegBody(4, "1.0")));
  const std::string line = Peer->TakePrefix("recv ");
  EXPECT_EQ(line.substr(0, 11), "recv 0 8213") << line;
  EXPECT_TRUE(LogHas("app", "Запрещаем подключение клиента"));
  EXPECT_TRUE(testing::WaitUntil([&] { return fHandler->Finished() || fHandler->Terminated(); }));
  std::uint64_t queued = 0;
  EXPECT_TRUE(testing::WaitUntil([&] { return Record() == nullptr || PopLinkToClose(queued); }));
  Peer.reset();
  ASSERT_TRUE(testing::WaitUntil([] { return testing::ListedLinks().empty(); }));
  Open(0, lcsInitial);
  Record()->StoreMode(1);
  Request(5, RegBody(7, "1.0"));
  EXPECT_EQ(Record()->LoadConnState(), lcsConEstablished);
  EXPECT_TRUE(fHandler->processor != nullptr);
}

}  // namespace
}  // namespace qardoa::krn
