// The connection-server operations against a real server (devhost with netnode on
// 127.0.0.1) through dw.so and ravixup.so, and with recorded library calls where a case
// needs an answer the real server does not give.
#include "kernel/hardware/connection_server_ops.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "kernel/globals/hex_texts.h"
#include "kernel/hardware/tests/hardware_test_kit.h"
#include "platform/ravix/tests/devhost_fixture.h"
#include "platform/ravix/tests/netnode_runtime.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kKey = "00112233445566778899AABBCCDDEEFF";

std::size_t FilesIn(const std::string& Folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Folder)) ++n;
  return n;
}

std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ConnServerTest : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    fSaved = ConnServerCalls();
  }
  void TearDown() override {
    ConnServerCalls() = fSaved;
    HardwareTest::TearDown();
  }

  TKrnObjNode& AddDevice(std::int32_t Id, std::int32_t ParId, std::int32_t Luid) {
    TKrnConfigTreeNodeRec2 n{};
    n.id = Id;
    n.parID = ParId;
    n.objType = 157;
    n.ObjSubtype = 3;
    n.LUID = Luid;
    n.isActive = 1;
    n.SetLABEL_("Прибор " + std::to_string(Id));
    return *fCache->iAddObject(n, "test");
  }

  // Every library call recorded as a line; the answers are the test's.
  void Record() {
    TConnServerCalls& c = ConnServerCalls();
    c.device_create = [this](std::uint64_t H, std::int32_t Id, const std::uint8_t* Key, std::int32_t Ttf,
                             const std::uint8_t* Mac) {
      Calls.push_back(Format("create %d %d %d ", static_cast<std::int64_t>(H), Id, Ttf) +
                      BufToHexStr(TBytesView(Mac, 6)) + " " + BufToHexStr(TBytesView(Key, 16)));
      return Answer;
    };
    c.device_delete = [this](std::uint64_t H, std::int32_t Id) {
      Calls.push_back(Format("delete %d %d", static_cast<std::int64_t>(H), Id));
      return Answer;
    };
    c.device_query = [this](std::uint64_t H, std::int32_t Id) {
      Calls.push_back(Format("query %d %d", static_cast<std::int64_t>(H), Id));
      return Answer;
    };
    c.device_count = [this](std::uint64_t H, std::int32_t* V, std::int32_t N) {
      Calls.push_back(Format("count %d %d", static_cast<std::int64_t>(H), N));
      V[0] = 12;
      V[1] = 3;
      return Answer;
    };
    c.device_list = [this](std::uint64_t H, const void* Q, std::int32_t, void* R, std::int32_t RL) {
      std::int32_t start = 0;
      std::memcpy(&start, static_cast<const std::uint8_t*>(Q) + 12, 4);
      Calls.push_back(Format("list %d %d", static_cast<std::int64_t>(H), start));
      return ListAnswer(start, static_cast<std::uint8_t*>(R), RL);
    };
    c.get_remote_config_file = [this](std::uint64_t H, const char* N, const char* P) {
      Calls.push_back(Format("get %d %s", static_cast<std::int64_t>(H), N));
      LocalPaths.push_back(P);
      return Answer;
    };
    c.put_remote_config_file = [this](std::uint64_t H, const char* N, const char* P) {
      Calls.push_back(Format("put %d %s ", static_cast<std::int64_t>(H), N) + ReadAll(P));
      LocalPaths.push_back(P);
      return Answer;
    };
    c.reboot_remote_server = [this](std::uint64_t H) {
      Calls.push_back(Format("reboot %d", static_cast<std::int64_t>(H)));
      return -10;
    };
    c.get_port_status = [this](std::uint64_t) { return PortStatus; };
    c.cmdl = [this](std::uint64_t H, const addr_t&, const std::uint8_t* B, std::int32_t L) {
      Calls.push_back(Format("cmdl %d %d ", static_cast<std::int64_t>(H), L) + BufToHexStr(TBytesView(B, L)));
      return 0;
    };
    c.get_device_file = [this](std::uint64_t H, std::int32_t Id, const TDevUpParams& P) {
      Calls.push_back(Format("file %d %d %s", static_cast<std::int64_t>(H), Id, P.name));
      return 0;
    };
  }

  std::function<std::int32_t(std::int32_t, std::uint8_t*, std::int32_t)> ListAnswer =
      [](std::int32_t, std::uint8_t*, std::int32_t) { return 1; };
  std::int32_t Answer = 0;
  std::vector<std::string> Calls;
  std::vector<std::string> LocalPaths;

 private:
  TConnServerCalls fSaved;
};

// --- Against a real connection server.

class ConnServerOnRuntime : public ConnServerTest {
 protected:
  void SetUp() override {
    ConnServerTest::SetUp();
    KrnUseSystemClock();
    KrnLogDev.store(true);
    ASSERT_TRUE(fRuntime.start()) << fRuntime.log();
    fPort = std::make_unique<ravix::test::runtime_port>(fRuntime.address());
    ASSERT_TRUE(fPort->wait_up()) << fRuntime.log();
    Add(30, 0, 156, 34, 0x0100007F, fPort->handle());
    AddDevice(40, 30, 5001);
  }
  void TearDown() override {
    KrnLogDev.store(false);
    ConnServerTest::TearDown();
  }
  ravix::test::netnode_runtime fRuntime;
  std::unique_ptr<ravix::test::runtime_port> fPort;
};

TEST_F(ConnServerOnRuntime, ADeviceIsAddedFoundCountedAndDeleted) {
  ASSERT_TRUE(CS_AddDevice2(40, 30, 5001, 600, 0x001A2B3C4D5E, kKey, &DM));
  std::int32_t present = -5;
  ASSERT_TRUE(CS_QueryDevice(40, 30, &DM, present));
  EXPECT_EQ(present, 1);
  std::int32_t regular = -1, available = -1;
  ASSERT_TRUE(CS_GetDeviceCount(30, "test", regular, available));
  EXPECT_EQ(regular, 1);
  EXPECT_EQ(available, 0);
  std::vector<TDeviceListItem> waiting{TDeviceListItem{}};
  EXPECT_TRUE(CS_GetCandidates(30, "test", waiting));
  EXPECT_THAT(waiting, IsEmpty());

  std::vector<TCsNotice> told;
  CS_ExecCommandTo(40, 172, 1, "<CS_COUNT>1</CS_COUNT><CS0>30</CS0>", &DM,
                   [&](const TCsNotice& N) { told.push_back(N); });
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].Text, "Узел 30 - Устройства присутсвует в таблице СП");
  EXPECT_EQ(told[0].Source, "Прибор 40");

  ASSERT_TRUE(CS_DeletDevice(40, 30, &DM, false));
  ASSERT_TRUE(CS_QueryDevice(40, 30, &DM, present));
  EXPECT_EQ(present, 0);
  EXPECT_FALSE(CS_DeletDevice(40, 30, &DM, false)) << "no longer in the table";
  const std::string devLog = NamedLogText("DevLog");
  EXPECT_THAT(devLog, HasSubstr("[Узел 30] Add(1)Id=5001,time=600,MAC=\"001A2B3C4D5E\""));
  EXPECT_THAT(devLog, Not(HasSubstr("00112233")));
}

TEST_F(ConnServerOnRuntime, AConfiguredDeviceIsEnteredWithItsChannelRowsKey) {
  ASSERT_GE(fCache->TrelxConTable().iUpdTrelxConTable(40, 5001, 300, kKey, 0), 0);
  ASSERT_TRUE(CS_AddDevice(40, 30, &DM));
  std::int32_t present = 0;
  ASSERT_TRUE(CS_QueryDevice(40, 30, &DM, present));
  EXPECT_EQ(present, 1);
}

TEST_F(ConnServerOnRuntime, NewConfigLinesReachTheServerAndComeBack) {
  const std::vector<std::string> lines = {"{", "  \"log\": true,", "  \"name\": \"СП-1\"", "}"};
  std::int32_t code = -1;
  std::optional<std::int32_t> reboot;
  ASSERT_TRUE(CS_SetConfig(30, 7, lines, "test", code, reboot));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(reboot, -10);
  EXPECT_EQ(ReadAll(fRuntime.conf_folder() + "/dw.conf"), "{\n  \"log\": true,\n  \"name\": \"СП-1\"\n}\n");
  EXPECT_THAT(QueuedEventTexts(30), ElementsAre("dw.conf"));

  std::string got;
  ASSERT_TRUE(CS_GetConfig(
      30, 7, [&](const std::string& Name, const std::string& Path) { got = Name + ":" + ReadAll(Path); }, "test",
      code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(got, "dw.conf:{\n  \"log\": true,\n  \"name\": \"СП-1\"\n}\n");
  EXPECT_EQ(FilesIn(ConnServerTempFolder()), 0u) << "the temporary copies are gone";
  EXPECT_THAT(NamedLogText("dw"), HasSubstr(":> CS_SetConfig > reboot_remote_server(#30) = -10"));
}

// --- With recorded library calls.

TEST_F(ConnServerTest, AServerMissingOrWithoutAPortIsNeverAskedThroughHandleZero) {
  Record();
  Add(30, 0, 156, 34, 0x0100007F, 0);  // no port
  AddDevice(40, 30, 5001);
  ASSERT_GE(fCache->TrelxConTable().iUpdTrelxConTable(40, 5001, 300, kKey, 0), 0);
  std::int32_t present = 0, regular = 0, available = 0, result = 0;
  std::vector<TDeviceListItem> list;
  for (const std::int32_t cs : {30, 31}) {
    EXPECT_FALSE(CS_AddDevice(40, cs, &DM));
    EXPECT_FALSE(CS_AddDevice2(40, cs, 5001, 60, 1, kKey, &DM));
    EXPECT_FALSE(CS_DeletDevice(40, cs, &DM, false));
    EXPECT_FALSE(CS_QueryDevice(40, cs, &DM, present));
    EXPECT_FALSE(CS_GetDeviceCount(cs, "test", regular, available));
    EXPECT_FALSE(CS_QueryCandidates(cs, &DM));
    EXPECT_FALSE(CS_GetCandidates(cs, "test", list));
    EXPECT_FALSE(CS_GetCfile(cs, 5, "test", result));
    EXPECT_FALSE(CS_SetConfParams(cs, 5001, {1}, false, "", false, "test", result));
  }
  EXPECT_THAT(Calls, IsEmpty());
}

TEST_F(ConnServerTest, AnEncryptionKeyMustBe32HexadecimalDigits) {
  Record();
  Add(30, 0, 156, 34, 0x0100007F, 101);
  struct Case {
    std::string key;
    bool ok;
  } cases[] = {
      {std::string(kKey).substr(1), false},
      {std::string(kKey) + "0", false},
      {std::string(kKey).substr(0, 31) + "G", false},
      {"0011223344556677 8899AABBCCDDEEF", false},
      {kKey, true},
  };
  for (const Case& c : cases) EXPECT_EQ(CS_AddDevice2(40, 30, 77, 60, 0x001A2B3C4D5E, c.key, &DM), c.ok) << c.key;
  EXPECT_THAT(Calls, ElementsAre("create 101 77 60 001A2B3C4D5E " + std::string(kKey)));
}

TEST_F(ConnServerTest, CandidatesAreReadInBatchesUntilTheLastOne) {
  Record();
  Add(30, 0, 156, 34, 0x0100007F, 101);
  const std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> batches = {
      {0, {8, 0}}, {8, {8, 0}}, {16, {3, 1}}};
  ListAnswer = [&](std::int32_t Start, std::uint8_t* R, std::int32_t) {
    const auto [count, answer] = batches.at(Start);
    std::memcpy(R + 8, &count, 4);
    for (std::int32_t i = 0; i < count; ++i) {
      const auto id = static_cast<std::uint32_t>(Start + 1 + i);
      std::memcpy(R + 12 + 108 * i, &id, 4);
    }
    return answer;
  };
  std::vector<TDeviceListItem> list;
  ASSERT_TRUE(CS_GetCandidates(30, "test", list));
  ASSERT_EQ(list.size(), 19u);
  EXPECT_EQ(list.back().id, 19u);
  EXPECT_THAT(Calls, ElementsAre("list 101 0", "list 101 8", "list 101 16"));

  Calls.clear();
  ListAnswer = [](std::int32_t, std::uint8_t* R, std::int32_t) {
    const std::int32_t one = 1;
    const std::uint32_t id = 500;
    std::memcpy(R + 8, &one, 4);
    std::memcpy(R + 12, &id, 4);
    return 0;  // always "more", always the same item
  };
  ASSERT_TRUE(CS_GetCandidates(30, "test", list));
  EXPECT_THAT(Calls, ElementsAre("list 101 0", "list 101 500")) << "the start id did not advance";
  ListAnswer = [](std::int32_t, std::uint8_t*, std::int32_t) { return -1; };
  EXPECT_FALSE(CS_GetCandidates(30, "test", list));
  EXPECT_THAT(list, IsEmpty());
}

TEST_F(ConnServerTest, ConfigFileCodesAndTheReceiver) {
  Record();
  Add(30, 0, 156, 34, 0x0100007F, 101);
  Add(32, 0, 156, 34, 0x0100007F, 0);
  struct Case {
    const char* what;
    std::int32_t cs, status, answer, code;
    bool result, received;
  } cases[] = {
      {"missing node", 31, 1, 0, 1, false, false},
      {"no port", 32, 1, 0, 2, false, false},
      {"link down", 30, 0, 0, 3, false, false},
      {"not supported", 30, 1, -1, 4, false, false},
      {"the library's own code", 30, 1, 5, 5, true, false},
      {"done", 30, 1, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    PortStatus = c.status;
    Answer = c.answer;
    bool received = false;
    std::int32_t code = -100;
    EXPECT_EQ(CS_GetConfig(
                  c.cs, 7, [&](const std::string&, const std::string& Path) { received = std::filesystem::exists(Path); },
                  "test", code),
              c.result)
        << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(received, c.received) << c.what;
  }
  ASSERT_FALSE(LocalPaths.empty());
  for (const std::string& path : LocalPaths) {
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(std::filesystem::path(path).parent_path(), ConnServerTempFolder());
  }
  EXPECT_EQ(std::filesystem::status(ConnServerTempFolder()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_THAT(NamedLogText("dw"), HasSubstr("user#7 :> CS_GetConfig > get_remote_config_file(#30, \"dw.conf\", \""));
}

TEST_F(ConnServerTest, AFailedStoreIsAnEventAndNoRestart) {
  Record();
  Add(30, 0, 156, 34, 0x0100007F, 101);
  TakeQueuedKrnRequests();
  for (const std::int32_t answer : {-6, -1}) {
    Answer = answer;
    std::int32_t code = 0;
    std::optional<std::int32_t> reboot = 3;
    EXPECT_EQ(CS_SetConfig(30, 7, {"a"}, "test", code, reboot), answer != -1);
    EXPECT_EQ(code, answer == -1 ? 4 : answer);
    EXPECT_FALSE(reboot.has_value());
    const auto queued = TakeQueuedKrnRequests();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_THAT(queued[0].Text, HasSubstr("<OBJ_ID>30</OBJ_ID><USER_ID>7</USER_ID><CODE>168</CODE><MSG_ID>-1</MSG_ID>"
                                          "<Ev_Class>1074806784</Ev_Class><CustId>-1</CustId><XOId>-1</XOId>"));
    EXPECT_THAT(queued[0].Text, HasSubstr(Format("<AddInfo>Команда не выполнена (код ошибки: %d)</AddInfo>", answer)));
  }
  EXPECT_THAT(Calls, ElementsAre("put 101 dw.conf a\n", "put 101 dw.conf a\n"));
  Answer = 0;
  std::int32_t code = 0;
  std::optional<std::int32_t> reboot;
  EXPECT_TRUE(CS_SetConfig(30, 7, {"a"}, "test", code, reboot));
  EXPECT_EQ(reboot, -10);
  EXPECT_THAT(TakeQueuedKrnRequests().at(0).Text, HasSubstr("<Ev_Class>1074794496</Ev_Class>"));
}

TEST_F(ConnServerTest, TheParameterBlockKeepsItsElementsInsideTwoKilobytes) {
  Record();
  Add(30, 0, 156, 34, 0x0100007F, 101);
  std::int32_t result = -1;
  ASSERT_TRUE(CS_SetConfParams(30, 0x01020304, {}, false, "", false, "test", result));
  ASSERT_TRUE(CS_SetConfParams(30, 5, {0xAA}, true, "", true, "test", result));
  ASSERT_TRUE(CS_SetConfParams(30, 5, {}, true, "пароль", false, "test", result));
  EXPECT_THAT(Calls, ElementsAre("cmdl 101 12 1204030201FF007801000000",
                                 "cmdl 101 19 1205000000FF007801000100AA02360002350B",
                                 "cmdl 101 22 1205000000FF007801000000093601EFE0F0EEEBFC00"));
  EXPECT_EQ(BuildConfParamsBlock(5, std::vector<std::uint8_t>(2036), false, "", false).size(), 2048u);
  EXPECT_THAT(BuildConfParamsBlock(5, std::vector<std::uint8_t>(2037), false, "", false), IsEmpty());
  EXPECT_THAT(BuildConfParamsBlock(5, std::vector<std::uint8_t>(2034), false, "", true), IsEmpty());
  Calls.clear();
  EXPECT_FALSE(CS_SetConfParams(30, 5, std::vector<std::uint8_t>(2040), true, "secret-pass", false, "test", result));
  EXPECT_THAT(Calls, IsEmpty());
}

TEST_F(ConnServerTest, OperatorCommandsGoToTheListedServersInOrder) {
  Record();
  Add(30, 0, 156, 34, 0x0100007F, 101);
  Add(33, 0, 156, 34, 0x0100007F, 103);
  AddDevice(40, 30, 5001);
  std::vector<TCsNotice> told;
  const auto sink = [&](const TCsNotice& N) { told.push_back(N); };
  for (const char* xml : {"", "<CS_COUNT>0</CS_COUNT><CS0>30</CS0>"}) {
    CS_ExecCommandTo(40, 172, 1, xml, &DM, sink);
    EXPECT_THAT(Calls, IsEmpty()) << xml;
    EXPECT_THAT(told, IsEmpty()) << xml;
  }
  CS_ExecCommandTo(40, 172, 0, "<CS_COUNT>4</CS_COUNT><CS0>33</CS0><CS1>0</CS1><CS2>-4</CS2><CS3>30</CS3>", &DM, sink);
  EXPECT_THAT(Calls, ElementsAre("query 103 5001", "query 101 5001"));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_FALSE(told[0].ResultCommand);
  EXPECT_EQ(told[0].Text, "Узел 33 - Устройства нет в таблице СП");

  told.clear();
  Calls.clear();
  CS_ExecCommandTo(40, 174, 0, "<CS_COUNT>2</CS_COUNT><CS0>30</CS0><CS1>99</CS1>", &DM, sink);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_TRUE(told[0].ResultCommand) << "the count goes out whatever the flags";
  EXPECT_EQ(told[0].Text, "Количество доступных для подключения устройств в таблице СП - 3 (всего - 12)");
  EXPECT_EQ(told[1].Text, "Узел 30 - Отправлен запрос списка...");
  EXPECT_EQ(told[2].Text, "СП(Id=99) - Не удалось отправить запрос...");
  EXPECT_THAT(Calls, ElementsAre("count 101 2", "cmdl 101 4 39000000"));

  told.clear();
  for (const std::int32_t cmd : {172, 173, 174}) CS_ExecCommandTo(40, cmd, 0x10, "<CS_COUNT>1</CS_COUNT><CS0>30</CS0>", &DM, sink);
  for (const TCsNotice& n : told) EXPECT_TRUE(n.ResultCommand) << "bit 4 leaves no source for the terminals";

  told.clear();
  Calls.clear();
  CS_ExecCommandTo(40, 170, 0x11,
                   "<CS_COUNT>1</CS_COUNT><CS0>30</CS0><UID>9001</UID><TIME2FAIL>45</TIME2FAIL><MAC>112233445566</MAC>"
                   "<ENCKEY>" + std::string(kKey) + "</ENCKEY>",
                   &DM, sink);
  EXPECT_THAT(Calls, ElementsAre("create 101 9001 45 001A21A278BE " + std::string(kKey)));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].Source, "Идентификатор 9001");
  EXPECT_EQ(told[1].Text, "Узел 30 - Устройство успешно добавлено/обновлено в таблице СП");
}

}  // namespace
}  // namespace qardoa::krn::hwtest
