#include "kernel/transport/link_sends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "kernel/globals/hex_texts.h"
#include "kernel/transport/client_frames.h"
#include "kernel/transport/tests/transport_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::ListedLinks;
using testing::TransportTest;
using testing::WaitUntil;

// Counts the library's sends; from the send numbered FailFrom on, answers offline.
std::atomic<int> SendCalls{0};
std::atomic<int> FailFrom{1 << 30};
std::int32_t CountingSend(CorraHandle Link, const void* Data, std::uint32_t Length) {
  const int call = ++SendCalls;
  if (call >= FailFrom.load()) return CORRA_E_OFFLINE;
  return ::ServerSendMsg(Link, Data, Length);
}

class LinkSendsTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    SendCalls = 0;
    FailFrom = 1 << 30;
  }

  // One link, with the peer's reports of it.
  std::uint64_t OneLink() { return OpenLinks(1).at(0); }

  // The next "recv" report: code, length field, size.
  struct TArrival {
    std::int32_t Code = 0;
    std::int64_t LengthField = 0;
    std::size_t Size = 0;
    std::string Hex;
  };
  TArrival NextArrival() {
    const std::string line = Peer->TakePrefix("recv ");
    TArrival a;
    if (line.empty()) return a;
    std::istringstream in(line.substr(5));
    int index = 0;
    in >> index >> a.Code >> a.LengthField >> a.Size >> a.Hex;
    return a;
  }
  // The inflated bytes of the next XML message, as text of the kernel's code page.
  std::string NextXml() {
    const std::string line = Peer->TakePrefix("xml ");
    if (line.empty()) return {};
    std::istringstream in(line.substr(4));
    int index = 0;
    std::size_t count = 0;
    std::string hex;
    in >> index >> count >> hex;
    std::vector<std::uint8_t> bytes;
    HexStr2BA(hex, bytes);
    return std::string(bytes.begin(), bytes.end());
  }
  bool NothingArrives() {
    return Peer->TakePrefix("recv ", std::chrono::milliseconds(300)).empty();
  }
};

TKrnMemoryStream Pattern(std::size_t Size) {
  TKrnMemoryStream stream;
  stream.Bytes.resize(Size);
  for (std::size_t i = 0; i < Size; ++i) stream.Bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return stream;
}

TEST(DataSizeHeader, GoesInFrontOfTheClosingSlashOnly) {
  struct TCase {
    const char* Header;
    const char* Expected;
  };
  const TCase cases[] = {
      {"<RequestData3End/>", R"(<RequestData3End data_size="126001+0"/>)"},
      {"  <ENDTECCODES/>  ", R"(<ENDTECCODES data_size="126001+0"/>)"},
      {"<a/b/>", "<a/b/>"},
      {"<a>/</a>", "<a>/</a>"},
      {"<End>", "<End>"},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(InsertDataSize(c.Header, 126001, 0), c.Expected) << c.Header;
}

TEST(FrameHeader, ReadsOnlyWholeHeaders) {
  const std::uint8_t frame[] = {0x24, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x01};
  EXPECT_FALSE(ReadFrameHeader(std::span(frame, 5)).has_value());
  const auto header = ReadFrameHeader(frame);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->Code, 36);
  EXPECT_EQ(header->Length, 0x7FFFFFFF);
  std::uint8_t wide[8];
  WriteWideFrameHeader(wide, 0x12345, 7);
  EXPECT_EQ(ArrToHexStr(wide), "4523010007000000");
}

TEST_F(LinkSendsTest, InvalidUnknownAndDisconnectedLinksAnswerOneAndSendNothing) {
  const std::uint64_t link = OneLink();
  TCorraCallSwap swap(KrnCorraCalls().ServerSendMsg, &CountingSend);
  const std::uint8_t message[] = {2, 0, 0, 0, 0, 0};
  struct TCase {
    std::uint64_t Link;
    bool CheckState;
  };
  const TCase cases[] = {{0, true}, {0xFFFFFFFFu, false}, {0x7777777777ull, true}};
  for (const TCase& c : cases) EXPECT_EQ(KrnServerSendMsg(c.Link, message, 6, c.CheckState), 1) << c.Link;
  EXPECT_TRUE(LogHas("err", "Ошибка отправки ServerSendMsg(Invalid handle): Link=0 MsgLen=6 "));
  EXPECT_TRUE(LogHas("err", "Ошибка отправки ServerSendMsg(Invalid handle): Link=FFFFFFFF MsgLen=6 "));

  TLinkInfo* P = nullptr;
  ASSERT_GE(GetLinkInfoByHandle2(link, P), 0);
  P->StoreIsDisconnected(true);
  EXPECT_EQ(KrnServerSendMsg(link, message, 6, true), 1);
  EXPECT_EQ(SendCalls.load(), 0);
  // The replicator test code skips the state check: the library is asked.
  SendBufferDataToClientByLink2(nullptr, 0, kReplicatorTestCode, link);
  EXPECT_EQ(SendCalls.load(), 1);
  const TArrival a = NextArrival();
  EXPECT_EQ(a.Code, kReplicatorTestCode);
  EXPECT_EQ(a.Size, 6u);
  SendBufferDataToClientByLink2(nullptr, 0, 2, link);
  EXPECT_EQ(SendCalls.load(), 1);
}

TEST_F(LinkSendsTest, RefusedSendMarksTheRecordAndKillsTheLink) {
  const std::uint64_t link = OneLink();
  TLinkInfo* P = nullptr;
  ASSERT_GE(GetLinkInfoByHandle2(link, P), 0);
  FailFrom = 1;
  TCorraCallSwap swap(KrnCorraCalls().ServerSendMsg, &CountingSend);
  const std::uint8_t message[] = {2, 0, 0, 0, 0, 0};
  EXPECT_EQ(KrnServerSendMsg(link, message, 6, true), CORRA_E_OFFLINE);
  EXPECT_TRUE(LogHas("err", "Ошибка отправки ServerSendMsg: Link=" + std::to_string(link) +
                                " MsgLen=6  Код ошибки=-3"));
  EXPECT_TRUE(P->LoadIsDisconnected());
  EXPECT_FALSE(Peer->TakePrefix("down 0").empty());
  // A gone link asked without the state check: the library's error comes back. Until the
  // library has freed the killed handle it answers "offline", afterwards "no such handle".
  ASSERT_TRUE(WaitUntil([] { return ListedLinks().empty(); }));
  FailFrom = 1 << 30;
  EXPECT_THAT(KrnServerSendMsg(link, message, 6, false),
              ::testing::AnyOf(CORRA_E_HANDLE, CORRA_E_OFFLINE));
}

TEST_F(LinkSendsTest, XmlTravelsAsCompressedWindows1251) {
  const std::uint64_t link = OneLink();
  SendXmlDataToClientByLink("<a>Привет</a>", link, false);
  const TArrival a = NextArrival();
  EXPECT_EQ(a.Code, kXmlMessageCode);
  EXPECT_EQ(a.LengthField, static_cast<std::int64_t>(a.Size) - 6);
  const std::string xml = NextXml();
  EXPECT_EQ(xml, std::string(kXmlDeclaration) + "<a>\xCF\xF0\xE8\xE2\xE5\xF2</a>");

  TCorraCallSwap swap(KrnCorraCalls().ServerSendMsg, &CountingSend);
  SendXmlDataToClientByLink(" \t ", link, false);
  SendXmlDataToClientByLink("<a>Привет 中</a>", link, false);
  EXPECT_EQ(SendCalls.load(), 0);
  EXPECT_TRUE(LogHas("err", "SendXmlDataToClientByLink() Convert Failed!(\"" + std::string(kXmlDeclaration) +
                                "<a>Привет 中</a>\")"));
}

TEST_F(LinkSendsTest, DataPacketInBlocksClosedByTheTrailer) {
  const std::uint64_t link = OneLink();
  const TKrnMemoryStream stream = Pattern(126001);
  ASSERT_TRUE(SendMSDataToClientByLink(stream, 1281, link, "<RequestData3End/>", false));
  for (const std::size_t size : {63000u, 63000u, 1u}) {
    const TArrival a = NextArrival();
    EXPECT_EQ(a.Code, 1281);
    EXPECT_EQ(a.LengthField, static_cast<std::int64_t>(size));
    EXPECT_EQ(a.Size, size + 6);
  }
  EXPECT_EQ(NextArrival().Code, kXmlMessageCode);
  EXPECT_EQ(NextXml(), std::string(kXmlDeclaration) + R"(<RequestData3End data_size="126001+0"/>)");

  // Exactly one block's worth goes as one block.
  ASSERT_TRUE(SendMSDataToClientByLink(Pattern(63000), 1281, link, "<a/b/>", false));
  EXPECT_EQ(NextArrival().Size, 63006u);
  EXPECT_EQ(NextArrival().Code, kXmlMessageCode);
  EXPECT_EQ(NextXml(), std::string(kXmlDeclaration) + "<a/b/>");

  EXPECT_FALSE(SendMSDataToClientByLink(TKrnMemoryStream{}, 1281, link, "<End/>", false));
  EXPECT_TRUE(NothingArrives());
}

TEST_F(LinkSendsTest, CompressedDataPacketCarriesBothSizes) {
  const std::uint64_t link = OneLink();
  TKrnMemoryStream stream;
  // Hardly compressible, so the compressed block needs more than one block message.
  stream.Bytes.resize(200000);
  std::uint32_t x = 12345;
  for (auto& b : stream.Bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  ASSERT_TRUE(SendMSDataToClientByLink(stream, 1352, link, "<End/>", true));
  std::size_t total = 0;
  std::vector<std::size_t> sizes;
  for (;;) {
    const TArrival a = NextArrival();
    ASSERT_NE(a.Code, 0);
    if (a.Code == kXmlMessageCode) break;
    sizes.push_back(a.Size - 6);
    total += a.Size - 6;
  }
  ASSERT_GE(sizes.size(), 4u);
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], kDataPacketBlockSize);
  EXPECT_EQ(NextXml(), std::string(kXmlDeclaration) + "<End data_size=\"200000+" + std::to_string(total) +
                           "\"/>");
}

TEST_F(LinkSendsTest, PacketBrokenOffAfterTheFirstBlockGetsNoTrailer) {
  const std::uint64_t link = OneLink();
  FailFrom = 2;
  TCorraCallSwap swap(KrnCorraCalls().ServerSendMsg, &CountingSend);
  EXPECT_FALSE(SendMSDataToClientByLink(Pattern(126001), 1281, link, "<End/>", false));
  EXPECT_EQ(NextArrival().Size, 63006u);
  EXPECT_FALSE(Peer->TakePrefix("down 0").empty());
  EXPECT_TRUE(Peer->TakePrefix("recv ", std::chrono::milliseconds(300)).empty());
  EXPECT_EQ(SendCalls.load(), 2);
}

TEST_F(LinkSendsTest, BufferFormsAndTheirTrailerDeclaration) {
  const std::uint64_t link = OneLink();
  const TKrnMemoryStream stream = Pattern(70000);
  ASSERT_TRUE(SendBufDataToClientByLink(stream.Bytes.data(), 70000, 90000, 1281, link, "<End/>"));
  EXPECT_EQ(NextArrival().Size, 63006u);
  EXPECT_EQ(NextArrival().Size, 7006u);
  EXPECT_EQ(NextArrival().Code, kXmlMessageCode);
  EXPECT_EQ(NextXml(), std::string(kBufferTrailerDeclaration) + R"(<End data_size="90000+70000"/>)");

  ASSERT_TRUE(SendBufMSDataToClientByLink(stream.Bytes.data(), 100, 1281, link, "", false));
  EXPECT_EQ(NextArrival().Size, 106u);
  EXPECT_TRUE(NothingArrives()) << "no header, no trailer";
  EXPECT_FALSE(SendBufDataToClientByLink(stream.Bytes.data(), 0, 0, 1281, link, "<End/>"));
}

TEST_F(LinkSendsTest, OneMessageFormsAndTheirLengthFields) {
  const std::uint64_t link = OneLink();
  const std::string text = "ABCDEFGHIJ";
  ASSERT_TRUE(SendBinDataToClientByLink(std::string_view(text), 10, 1300, link, false));
  TArrival a = NextArrival();
  EXPECT_EQ(a.LengthField, 16);
  EXPECT_EQ(a.Hex, "1405100000004142434445464748494A");
  TKrnMemoryStream stream;
  stream.Bytes.assign(text.begin(), text.end());
  ASSERT_TRUE(SendBinDataToClientByLink(stream, 1300, link, false));
  EXPECT_EQ(NextArrival().LengthField, 16);
  ASSERT_TRUE(SendBinDataToClientByLink(static_cast<const void*>(text.data()), std::int16_t{1300}, link, 10,
                                        false));
  EXPECT_EQ(NextArrival().LengthField, 10);
  ASSERT_TRUE(SendBinDataToClientByLink(stream, 1300, link, true));
  a = NextArrival();
  EXPECT_EQ(a.LengthField, static_cast<std::int64_t>(a.Size) - 6);
  EXPECT_EQ(a.Hex.substr(12, 8), "0A000000") << "the compressed block counts the raw bytes";

  SendBufferDataToClientByLinkEx(text.data(), 10, 0x10005, link);
  a = NextArrival();
  EXPECT_EQ(a.Size, 18u);
  EXPECT_EQ(a.Hex.substr(0, 16), "050001000A000000");

  ASSERT_TRUE(SendMSDataToClientByLinkNative(Pattern(63500), 1300, link, false));
  EXPECT_EQ(NextArrival().Size, 63506u);
  SendStrDataToClientByLink("Да", 1300, link);
  EXPECT_EQ(NextArrival().Hex, "140502000000C4E0");
}

TEST_F(LinkSendsTest, SmallBuffersByLinkAndByApplicationCode) {
  const std::vector<std::uint64_t> links = OpenLinks(3);
  std::vector<std::uint8_t> body(257, 0x5A);
  EXPECT_TRUE(SendSmallBufferDataToClientByLink2(body.data(), 256, 1116, links[0], 0));
  EXPECT_EQ(NextArrival().Size, 262u);
  EXPECT_FALSE(SendSmallBufferDataToClientByLink2(body.data(), 257, 1116, links[0], 0));
  EXPECT_TRUE(NothingArrives());

  // One established workstation link, one still registering, one of another program.
  const std::int16_t codes[] = {4, 4, 5};
  const TCorraConState states[] = {lcsConEstablished, lcsAppRegistered, lcsConEstablished};
  std::size_t i = 0;
  WalkLinks([&](TLinkInfo& R) {
    R.appType = codes[i];
    R.StoreConnState(states[i]);
    ++i;
    return true;
  });
  EXPECT_TRUE(SendSmallBufferDataToClientByLink2(body.data(), 4, 1116, 0, 4));
  EXPECT_EQ(NextArrival().Size, 10u);
  EXPECT_TRUE(NothingArrives());
  EXPECT_FALSE(SendSmallBufferDataToClientByLink2(body.data(), 4, 1116, 0, 27));
  EXPECT_FALSE(SendSmallBufferDataToClientByLink2(body.data(), 4, 1116, 0, 12));
  EXPECT_TRUE(NothingArrives());

  std::int32_t appType = -1;
  const std::uint32_t firstId = ListedLinks().at(0).id;
  EXPECT_TRUE(SendMSDataToClientByLinkIdNative(Pattern(10), 1300, firstId, appType, false));
  EXPECT_EQ(appType, 4);
  EXPECT_EQ(NextArrival().Size, 16u);
}

TEST_F(LinkSendsTest, SentPasswordAnswersShowOnlyTheirHeader) {
  const std::uint64_t link = OneLink();
  KrnLogCrrActivity.store(true);
  const std::string secret = "PASSWORD";
  SendBufferDataToClientByLink(secret.data(), 8, 56, link);
  SendBufferDataToClientByLink(secret.data(), 8, 58, link);
  NextArrival();
  NextArrival();
  const std::string log = NamedLogText("CrrActivity");
  EXPECT_THAT(log, HasSubstr("<--Link=" + std::to_string(link) + " MsgLen=14 \""));
  EXPECT_THAT(log, HasSubstr("{380008000000}"));
  EXPECT_THAT(log, HasSubstr("{3A0008000000" + ArrToHexStr(std::span(
                                                   reinterpret_cast<const std::uint8_t*>(secret.data()), 8)) +
                             "}"));
}

TEST_F(LinkSendsTest, NothingGoesWhileTheKernelIsNotRunning) {
  const std::uint64_t link = OneLink();
  KrnRunning.store(false);
  const std::string text = "ABC";
  EXPECT_FALSE(SendBufferDataToClientByLink(text.data(), 3, 1300, link));
  EXPECT_FALSE(SendMSDataToClientByLink(Pattern(10), 1300, link, "<End/>", false));
  EXPECT_FALSE(SendSmallBufferDataToClientByLink2(text.data(), 3, 1300, link, 0));
  SendXmlDataToClientByLink("<a/>", link, false);
  EXPECT_EQ(SendBufferDataToServerByLink2(text.data(), 3, 1300, link), -1);
  KrnRunning.store(true);
  EXPECT_TRUE(NothingArrives());
}

TEST_F(LinkSendsTest, KernelClientLinkSends) {
  StartPeer().Command("listen");
  const std::string listen = Peer->TakePrefix("listen ");
  ASSERT_FALSE(listen.empty());
  const std::uint64_t link = corra_lib::StartClient("127.0.0.1", std::stoi(listen.substr(7)), kKrnCorraMaxLen);
  ASSERT_FALSE(Peer->TakePrefix("srecv 0500020000000B00").empty());
  const std::string text = "ABC";
  EXPECT_EQ(SendBufferDataToServerByLink2(text.data(), 3, 1300, link), 1);
  EXPECT_FALSE(Peer->TakePrefix("srecv 140503000000414243").empty());
  EXPECT_EQ(SendBuf2Server(link, 3, 1301, text.data()), 1);
  EXPECT_FALSE(Peer->TakePrefix("srecv 150503000000414243").empty());
  EXPECT_EQ(SendMS2Server2(Pattern(63001), 1302, link), 1);
  EXPECT_FALSE(Peer->Take([](const std::string& L) { return L.rfind("srecv 1605", 0) == 0 && L.size() == 6 + 2 * 63006; })
                   .empty());
  EXPECT_FALSE(Peer->TakePrefix("srecv 160501000000").empty());
  EXPECT_EQ(SendMS2Server2(TKrnMemoryStream{}, 1302, link), -1);
  EXPECT_EQ(SendBuf2Server(0, 3, 1301, text.data()), -1);
  corra_lib::StopClient(link);
}

}  // namespace
}  // namespace qardoa::krn
