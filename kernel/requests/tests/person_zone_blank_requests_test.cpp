// The person-file requests on a real link, the handler's module on an embedded database:
// the persons cache is the real one, the report blanks come from the database, the key
// uploads are recorded, and the person operations not built yet are their recording
// stand-ins.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/text/code_page.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/feeds/tests/key_zone_upload_recorder.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/requests/bulk_upload.h"
#include "kernel/requests/person_request_bodies.h"
#include "kernel/requests/person_zone_blank_requests.h"
#include "kernel/requests/request_access.h"
#include "kernel/requests/request_dispatcher.h"
#include "kernel/requests/tests/request_link_fixture.h"
#include "kernel/transport/link_sends.h"

namespace qardoa::krn::person_request_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::HexOf;
using testing::Int32Hex;

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& Text) { return Bytes(Text.begin(), Text.end()); }

Bytes FromHex(const std::string& Hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < Hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(Hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string Cp1251Hex(const std::string& Text) {
  const std::string bytes = EncodeText(Text, CodePage::Cp1251);
  return HexOf(bytes.data(), bytes.size());
}

std::string IdsHex(std::initializer_list<std::int32_t> Ids) {
  std::string hex;
  for (const std::int32_t id : Ids) hex += Int32Hex(id);
  return hex;
}

std::vector<TPendingCall> CallsNamed(const std::vector<TPendingCall>& Calls, const std::string& Name) {
  std::vector<TPendingCall> found;
  for (const TPendingCall& c : Calls)
    if (c.Name == Name) found.push_back(c);
  return found;
}

// One frame the peer received: code, size and CRC-32 of all its bytes.
struct TFrame {
  std::int32_t Code = 0;
  std::int32_t Size = 0;
  std::string Crc;
  bool operator==(const TFrame&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TFrame& F) {
  return Out << "{" << F.Code << ", " << F.Size << ", " << F.Crc << "}";
}

std::string CrcOf(const std::vector<std::uint8_t>& Frame) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lX", crc32(0L, Frame.data(), static_cast<uInt>(Frame.size())));
  return crc;
}

TFrame FrameOf(const std::vector<std::uint8_t>& Frame) {
  std::int16_t code = 0;
  std::memcpy(&code, Frame.data(), 2);
  return {code, static_cast<std::int32_t>(Frame.size()), CrcOf(Frame)};
}

// The frames of the text data packet a workstation gets for Text.
std::vector<TFrame> TextPacket(std::int16_t Code, const std::string& Text, const std::string& Header) {
  const std::string bytes = EncodeText(Text, CodePage::Cp1251);
  TLinkFrames frames;
  EXPECT_TRUE(MSDataFrames(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), Code,
                           Header, true, frames));
  std::vector<TFrame> out;
  for (const auto& f : frames.Frames) out.push_back(FrameOf(f));
  return out;
}

// The code-36 message of an XML text.
TFrame XmlFrame(const std::string& Xml) {
  std::vector<std::uint8_t> frame;
  EXPECT_EQ(XmlFrameForClients(Xml, frame), TXmlFrameResult::Ok);
  return FrameOf(frame);
}

// A plain frame of Code around Body.
TFrame PlainFrame(std::int16_t Code, const Bytes& Body) {
  Bytes frame(6);
  const auto len = static_cast<std::uint32_t>(Body.size());
  std::memcpy(frame.data(), &Code, 2);
  std::memcpy(frame.data() + 2, &len, 4);
  frame.insert(frame.end(), Body.begin(), Body.end());
  return FrameOf(frame);
}

TEST(PersonRequestBodies, BodiesAreReadOrRefusedWhole) {
  struct TCase {
    const char* Name;
    std::string Hex;
    bool Ok;
  };
  const TCase photos[] = {
      {"text of 3", Int32Hex(7) + Int32Hex(3) + "616263", true},
      {"empty text", Int32Hex(7) + Int32Hex(0), true},
      {"text past the end", Int32Hex(7) + Int32Hex(4) + "616263", false},
      {"negative length", Int32Hex(7) + Int32Hex(-1) + "616263", false},
      {"no length", Int32Hex(7), false},
  };
  for (const TCase& c : photos) {
    const Bytes body = FromHex(c.Hex);
    TPhotoQuery q;
    std::string error;
    EXPECT_EQ(ParsePhotoQueryBody(body, q, error), c.Ok) << c.Name;
    EXPECT_EQ(error.empty(), c.Ok) << c.Name;
    if (c.Ok) {
      EXPECT_EQ(q.PhotoId, 7) << c.Name;
    }
  }
  TPhotoQuery photo;
  std::string error;
  ASSERT_TRUE(ParsePhotoQueryBody(FromHex(Int32Hex(7) + Int32Hex(3) + "616263"), photo, error));
  EXPECT_EQ(photo.Sha1Text, "abc");

  // Person id; card id; show-PIN byte; client flag.
  struct TXoCase {
    std::string Hex;
    bool Ok;
    std::int32_t Card;
    bool Pins;
    std::int32_t Client;
  };
  const TXoCase xos[] = {
      {Int32Hex(5), true, -1, false, 0},
      {Int32Hex(5) + "0102", false, 0, false, 0},
      {Int32Hex(5) + Int32Hex(9), true, 9, false, 0},
      {Int32Hex(5) + Int32Hex(9) + "01", true, 9, true, 0},
      {Int32Hex(5) + Int32Hex(9) + "01" + "0200", true, 9, true, 0},
      {Int32Hex(5) + Int32Hex(9) + "00" + Int32Hex(3), true, 9, false, 3},
      {"0500", false, 0, false, 0},
  };
  for (const TXoCase& c : xos) {
    TXoInfoQuery q;
    EXPECT_EQ(ParseXoInfoQueryBody(FromHex(c.Hex), q, error), c.Ok) << c.Hex;
    if (!c.Ok) continue;
    EXPECT_EQ(q.PersonId, 5) << c.Hex;
    EXPECT_EQ(q.CardId, c.Card) << c.Hex;
    EXPECT_EQ(q.ShowPins, c.Pins) << c.Hex;
    EXPECT_EQ(q.ClientFlag, c.Client) << c.Hex;
  }

  std::vector<std::int32_t> ids{99};
  EXPECT_TRUE(ParseIdsToEnd(FromHex(IdsHex({4, -2, 6})), ids, error));
  EXPECT_THAT(ids, ElementsAre(4, -2, 6));
  EXPECT_TRUE(ParseIdsToEnd({}, ids, error));
  EXPECT_THAT(ids, IsEmpty());
  EXPECT_FALSE(ParseIdsToEnd(FromHex(IdsHex({4}) + "01"), ids, error));

  // A negative report id reads the parameter id at offset 5, not 4.
  TBlankQuery blank;
  ASSERT_TRUE(ParseBlankQueryBody(FromHex(Int32Hex(-1) + "FF" + Int32Hex(9)), blank, error));
  EXPECT_TRUE(blank.ByParam);
  EXPECT_EQ(blank.ParamId, 9);
  ASSERT_TRUE(ParseBlankQueryBody(FromHex(Int32Hex(12)), blank, error));
  EXPECT_FALSE(blank.ByParam);
  EXPECT_EQ(blank.ReportId, 12);
  EXPECT_FALSE(ParseBlankQueryBody(FromHex(Int32Hex(-1) + Int32Hex(9)), blank, error));
  EXPECT_FALSE(ParseBlankQueryBody(FromHex("FFFF"), blank, error));
}

// Every code of the person file is registered, and only for a workstation whose operator
// has logged in.
TEST(PersonRequestCases, RegisteredForLoggedInLinksOnly) {
  for (const TRequestCaseRow& row : PersonZoneBlankCases()) {
    EXPECT_EQ(FindRequestCase(row.Code), row.Case) << row.Code;
    EXPECT_FALSE(RequestAllowed(row.Code, 4, lcsAppRegistered)) << row.Code;
    EXPECT_TRUE(RequestAllowed(row.Code, 4, lcsUserRegistered)) << row.Code;
  }
}

TEST(BulkUpload, PartsCollectUntilTheMarkerAndAnOverflowDiscardsTheUploadWhole) {
  TKrnMemoryStream buffer;
  bool discarded = false;
  const Bytes part = BytesOf("0123456789");
  const Bytes almost = BytesOf("<XMLIMPORTEND ");  // 14 bytes, not the marker
  const Bytes marker = BytesOf("<XMLIMPORTEND>");
  const Bytes longer = BytesOf("<XMLIMPORTEND>x");
  EXPECT_EQ(AddBulkPart(buffer, discarded, part, 30), TBulkPart::Appended);
  EXPECT_EQ(AddBulkPart(buffer, discarded, almost, 30), TBulkPart::Appended);
  EXPECT_EQ(AddBulkPart(buffer, discarded, longer, 30), TBulkPart::Overflowed);
  EXPECT_TRUE(buffer.Bytes.empty());
  EXPECT_EQ(AddBulkPart(buffer, discarded, part, 30), TBulkPart::Dropped);
  EXPECT_TRUE(buffer.Bytes.empty());
  EXPECT_EQ(AddBulkPart(buffer, discarded, marker, 30), TBulkPart::EndDropped);
  EXPECT_FALSE(discarded);
  // The next upload starts afresh and may fill the cap exactly.
  EXPECT_EQ(AddBulkPart(buffer, discarded, part, 24), TBulkPart::Appended);
  EXPECT_EQ(AddBulkPart(buffer, discarded, almost, 24), TBulkPart::Appended);
  EXPECT_EQ(AddBulkPart(buffer, discarded, marker, 24), TBulkPart::End);
  EXPECT_EQ(std::string(buffer.Bytes.begin(), buffer.Bytes.end()), "0123456789<XMLIMPORTEND ");
  EXPECT_EQ(AddBulkPart(buffer, discarded, Bytes(30, 1), 24), TBulkPart::Overflowed);
}

TEST(DayNumbers, NumbersWithEitherSeparatorOrDates) {
  const std::pair<const char*, double> cases[] = {
      {"45000.5", 45000.5}, {"45000,5", 45000.5}, {" 45001 ", 45001}, {"01.02.2023", 44958},
      {"", 0},          {"abc", 0},           {"12x", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(DayNumberFromText(text), value) << text;
}

class PersonRequestsTest : public testing::RequestLinkTest {
 protected:
  void SetUp() override {
    RequestLinkTest::SetUp();
    fPath = fFolder.File("work.fdb");
    fMain = testing::AttachSchemaCopy(fPath);
    InitKrnPersonsCache(16);
    Open(4, lcsConEstablished);
    ASSERT_TRUE(testing::WaitUntil([&] {
      auto lock = fHandler->LockModule();
      return fHandler->Module() != nullptr && fHandler->Module()->DbConnected();
    }));
    fHandler->ChangeKeysIntoDevs = &RecordChangeKeysIntoDevs;
    TakePendingCalls();
    ClearPendingAnswers();
    TakeKeyZoneUploadCalls();
  }
  void TearDown() override {
    RequestLinkTest::TearDown();
    SetServerMsgHandlerDatabase(nullptr);
    fMain.reset();
    DisposeKrnPersonsCache();
    SetLongDataBufferLimit(kLongDataBufferDefaultLimit);
    ClearPendingAnswers();
    TakePendingCalls();
    TakeKeyZoneUploadCalls();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fMain->xExecSQL(Sql, "", "test")) << Sql; }
  void RequestText(std::int16_t Code, const std::string& Text) { Request(Code, Cp1251Hex(Text)); }

  std::vector<TFrame> Frames(std::chrono::milliseconds Quiet = std::chrono::milliseconds(500)) {
    std::vector<TFrame> got;
    for (;;) {
      const std::string line = Peer->TakePrefix("recv ", Quiet);
      if (line.empty()) return got;
      std::istringstream in(line.substr(5));
      std::int32_t index = 0, length = 0;
      std::string hex;
      TFrame f;
      in >> index >> f.Code >> length >> f.Size >> hex >> f.Crc;
      got.push_back(f);
    }
  }
  std::string Xml() { return DecodeBytes(NextXml(), CodePage::Cp1251); }

  test::TTempFolder fFolder;
  std::string fPath;
  std::unique_ptr<TDM_44> fMain;
};

TEST_F(PersonRequestsTest, ZoneOfAPersonIsTheFirstKeyInAZoneElseZeros) {
  TKrnPersonInfo outside;
  outside.Id_Person = 40;
  outside.keyscount = 2;
  TKrnPersonInfo inside = outside;
  inside.Id_Person = 41;
  inside.keys[1].Curr_Zone_id = 7;
  inside.keys[1].Curr_Zone_DT = 45000.25;
  inside.keys[2].Curr_Zone_id = 8;  // past keyscount
  ASSERT_TRUE(kpersons.load()->AddPerson(outside));
  ASSERT_TRUE(kpersons.load()->AddPerson(inside));

  const double since = 45000.25;
  const std::pair<std::int32_t, std::string> cases[] = {
      {40, Int32Hex(40) + std::string(24, '0')},
      {41, Int32Hex(41) + Int32Hex(7) + HexOf(&since, 8)},
  };
  for (const auto& [id, body] : cases) {
    Request(513, Int32Hex(id));
    const std::vector<testing::TArrival> got = Arrivals();
    ASSERT_EQ(got.size(), 1u) << id;
    EXPECT_EQ(got[0].Size, 22) << id;
    EXPECT_EQ(got[0].Hex, testing::FrameHex(514, body)) << id;
  }
  // A person missing from the cache, and a short body, get no answer.
  Request(513, Int32Hex(42));
  Request(513, "2900");
  EXPECT_THAT(Arrivals(), IsEmpty());
}

TEST_F(PersonRequestsTest, DeletedPersonsGoToAllClientsOneFragmentBareManyWrapped) {
  SetPendingAnswer("xDeleteXO", 0, "<XO/>");
  Request(521, IdsHex({7}));
  EXPECT_EQ(Xml(), std::string(kXmlDeclaration) + "<XO/>");
  Request(521, IdsHex({8, 9}));
  EXPECT_EQ(Xml(), std::string(kXmlDeclaration) + "<UPDATEGROUPCARDS><XO/><XO/></UPDATEGROUPCARDS>");
  std::vector<std::int64_t> deleted;
  for (const TPendingCall& c : CallsNamed(TakePendingCalls(), "xDeleteXO")) deleted.push_back(c.Args[0]);
  EXPECT_THAT(deleted, ElementsAre(7, 8, 9));
  // Each person's key changes go to the controllers before the next one is deleted.
  EXPECT_EQ(TakeKeyZoneUploadCalls().size(), 3u);
  EXPECT_EQ(Frames().size(), 2u);

  // A body cut inside an id is refused whole.
  Request(521, IdsHex({10}) + "0B00");
  EXPECT_THAT(CallsNamed(TakePendingCalls(), "xDeleteXO"), IsEmpty());
  EXPECT_THAT(Frames(), IsEmpty());
  EXPECT_TRUE(LogHas("err", "crrDelXO"));
}

TEST_F(PersonRequestsTest, LinksBeforeDeletionAnswerTheRequesterOnly) {
  SetPendingAnswer("xGetXoLinksBeforeDel", 0, "<L/>");
  Request(536, IdsHex({3}));
  EXPECT_EQ(Xml(), std::string(kXmlDeclaration) + "<L/>");
  Request(536, IdsHex({3, 4}));
  EXPECT_EQ(Xml(), std::string(kXmlDeclaration) + "<XOGROUPLINKS><L/><L/></XOGROUPLINKS>");
}

TEST_F(PersonRequestsTest, PersonsInZonesPickTheSearchHeaderAndAnswerCode) {
  struct TCase {
    std::int16_t Code;
    std::string Ids;
    std::string Search;
    std::int32_t Found;
    std::vector<std::int64_t> Args;
    std::int16_t Answer;
    std::string Header;
    std::string Text;
  };
  const std::string found = "<FOUNDED_PERSONS><P/></FOUNDED_PERSONS>";
  const std::string none = "<FOUNDED_PERSONS>clrscr</FOUNDED_PERSONS>";
  const TCase cases[] = {
      {537, "x", "GetPersonsInAZsByAzs", 0, {1}, 537, "<FND_XOS_BY_AZ/>", none},
      {537, "", "GetPersonsInAZsByAzs", 2, {1}, 537, "<FND_XOS_BY_NONE/>", found},
      {537, "<ID>5</ID><ID>6</ID>", "GetPersonsInAZsByAzs", 2, {1, 5, 6}, 537, "<FND_XOS_BY_AZ/>", found},
      {545, "<ID>5</ID>", "GetPersonsInAZsByIds", 1, {5}, 537, "<FND_XOS_BY_DEP/>", found},
      {546, "<ID>q</ID>", "GetPersonsInAZsByIds", 0, {-1}, 537, "<FND_XOS_BY_JOB/>", none},
      {578, "<ID>5</ID>", "GetPersonsInAZsByAzs3", 0, {5}, 578, "<FND_XOS_BY_AZ/>", found},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    SCOPED_TRACE(c.Ids);
    SetPendingAnswer(c.Search, c.Found, found);
    RequestText(c.Code, "<IDS>" + c.Ids + "</IDS>");
    const std::vector<TPendingCall> calls = CallsNamed(TakePendingCalls(), c.Search);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Args, c.Args);
    EXPECT_EQ(Frames(), TextPacket(c.Answer, c.Text, c.Header));
  }
  // A failed search of 578 answers nothing.
  SetPendingAnswer("GetPersonsInAZsByAzs3", -1, found);
  RequestText(578, "<IDS><ID>5</ID></IDS>");
  EXPECT_THAT(Frames(), IsEmpty());
}

TEST_F(PersonRequestsTest, GapPassesCarryTheirTextInTheHeader) {
  SetPendingAnswer("GetSKDGap", 1, "<FOUNDED_GAP>g</FOUNDED_GAP>");
  RequestText(576, "<SKDTimeXOIn>15</SKDTimeXOIn>");
  RequestText(576, "<SKDTimeXOIn>abc</SKDTimeXOIn>");
  const std::vector<TPendingCall> calls = CallsNamed(TakePendingCalls(), "GetSKDGap");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Args, std::vector<std::int64_t>{15});
  EXPECT_EQ(calls[1].Args, std::vector<std::int64_t>{0});
  std::vector<TFrame> want = TextPacket(576, "<FOUNDED_GAP>g</FOUNDED_GAP>",
                                        "<FND_GAPPASS><FOUNDED_GAP>g</FOUNDED_GAP></FND_GAPPASS>");
  const std::vector<TFrame> once = want;
  want.insert(want.end(), once.begin(), once.end());
  EXPECT_EQ(Frames(), want);
}

TEST_F(PersonRequestsTest, DeletionUploadEndsWithTheDataBackInPiecesAndTheMarker) {
  // Two parts of 40,000 bytes and a 14-byte part that is no end marker.
  const Bytes first(40000, 0x31);
  const Bytes second(40000, 0x32);
  const std::string almost = "<XMLIMPORTEND ";
  Request(538, HexOf(first.data(), first.size()));
  Request(538, HexOf(second.data(), second.size()));
  Request(538, Cp1251Hex(almost));
  EXPECT_THAT(Frames(), IsEmpty());
  EXPECT_THAT(TakePendingCalls(), IsEmpty());

  Request(538, Cp1251Hex("<XMLIMPORTEND>"));
  Bytes all = first;
  all.insert(all.end(), second.begin(), second.end());
  all.insert(all.end(), almost.begin(), almost.end());
  const std::vector<TPendingCall> calls = CallsNamed(TakePendingCalls(), "xDeleteXODS");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Text, std::string(all.begin(), all.end()));
  EXPECT_EQ(TakeKeyZoneUploadCalls().size(), 1u);
  const std::vector<TFrame> got = Frames();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], XmlFrame("<IMPORTTCOUNTER>"));
  EXPECT_EQ(got[1], PlainFrame(538, Bytes(all.begin(), all.begin() + 63000)));
  EXPECT_EQ(got[2], PlainFrame(538, Bytes(all.begin() + 63000, all.end())));
  EXPECT_EQ(got[3], PlainFrame(538, BytesOf("<XMLIMPORTEND>")));
  EXPECT_TRUE(fHandler->longDataBuffer.Bytes.empty());

  // 567 the same, under its own code.
  Request(567, "AABB");
  Request(567, Cp1251Hex("<XMLIMPORTEND>"));
  const std::vector<TFrame> dead = Frames();
  ASSERT_EQ(dead.size(), 3u);
  EXPECT_EQ(dead[1], PlainFrame(567, Bytes{0xAA, 0xBB}));
  EXPECT_EQ(dead[2], PlainFrame(567, BytesOf("<XMLIMPORTEND>")));
}

TEST_F(PersonRequestsTest, ImportUploadImportsTheWholeBufferThenCounts) {
  Request(571, Cp1251Hex("<XO>1</XO>"));
  Request(571, Cp1251Hex("<XO>2</XO>"));
  EXPECT_THAT(TakePendingCalls(), IsEmpty());
  Request(571, Cp1251Hex("<XMLIMPORTEND>"));
  const std::vector<TPendingCall> calls = CallsNamed(TakePendingCalls(), "xGetXOsForImport");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Text, "<XO>1</XO><XO>2</XO>");
  EXPECT_THAT(Frames(), ElementsAre(XmlFrame("<IMPORTTCOUNTER>")));
  EXPECT_TRUE(fHandler->longDataBuffer.Bytes.empty());
}

TEST_F(PersonRequestsTest, AnUploadPastTheCapIsDiscardedWithALogLineAndTakesNoEffect) {
  SetLongDataBufferLimit(100);
  Request(538, std::string(120, 'A'));  // 60 bytes
  Request(538, std::string(120, 'B'));  // past the cap
  Request(538, std::string(20, 'C'));
  Request(538, Cp1251Hex("<XMLIMPORTEND>"));
  EXPECT_THAT(CallsNamed(TakePendingCalls(), "xDeleteXODS"), IsEmpty());
  EXPECT_THAT(Frames(), IsEmpty());
  EXPECT_TRUE(fHandler->longDataBuffer.Bytes.empty());
  EXPECT_TRUE(LogHas("err", "ServerMessageHandler.crrSendDeadSoulsForDel"));
  EXPECT_TRUE(LogHas("err", "больше 100 байт"));

  // The next upload is served.
  Request(571, "0102");
  Request(571, Cp1251Hex("<XMLIMPORTEND>"));
  const std::vector<TPendingCall> calls = CallsNamed(TakePendingCalls(), "xGetXOsForImport");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Text, std::string("\x01\x02"));
}

TEST_F(PersonRequestsTest, ReportBlanksFromTheDatabase) {
  Exec("insert into REPORTS_FILES (ID_REPORT, FORM_TYPE, REPORT_TITLE, REPORT) values (2, 3, 'Акт', 'BLANK2')");
  Exec("insert into REPORTS_FILES (ID_REPORT, FORM_TYPE, REPORT_TITLE) values (4, 3, 'Пустой')");
  Exec("insert into REPORTS_OPERATIVE (ID_OR, OR_TYPE, OR_REPORT) values (1, 6, 2)");
  Exec("insert into REPORTS_OPERATIVE (ID_OR, OR_TYPE, OR_REPORT) values (2, 7, 4)");
  Exec("insert into PR_PARAMS (ID, PARVALUE) values (9, '2')");

  // 547 by id, and by the parameter whose id stands at bytes 5 to 8.
  Request(547, Int32Hex(2));
  EXPECT_EQ(Frames(), TextPacket(547, "BLANK2", "<BLANK_END/>"));
  Request(547, Int32Hex(-1) + "00" + Int32Hex(9));
  EXPECT_EQ(Frames(), TextPacket(547, "BLANK2", "<BLANK_END/>"));
  Request(547, Int32Hex(4));
  Request(547, Int32Hex(-1) + "00" + Int32Hex(10));
  EXPECT_THAT(Frames(), IsEmpty());

  // 548 by operative report type: none, an empty template, a template.
  const std::pair<std::int32_t, std::vector<TFrame>> operative[] = {
      {5, {XmlFrame("<BLANK_ERROR/>")}},
      {7, {XmlFrame("<BLANK_ERROR/>")}},
      {6, TextPacket(547, "BLANK2", "<BLANK_END/>")},
  };
  for (const auto& [type, want] : operative) {
    Request(548, Int32Hex(type));
    EXPECT_EQ(Frames(), want) << type;
  }

  // 562 by report id.
  Request(562, Int32Hex(4));
  EXPECT_THAT(Frames(), ElementsAre(XmlFrame("<BLANK_ERROR/>")));
  Request(562, Int32Hex(2));
  EXPECT_EQ(Frames(), TextPacket(547, "BLANK2", "<BLANK_ENTRCARD_END/>"));

  // 561: the list of a form type; a read that fails answers the error.
  Request(561, Int32Hex(0));
  EXPECT_THAT(Frames(), ElementsAre(XmlFrame("<BLANKS_LIST_ERROR/>")));
  Request(561, Int32Hex(3));
  std::string list;
  ASSERT_TRUE(fMain->xGetFR3BlanksListByTypeFromDB(3, list));
  EXPECT_EQ(Frames(), TextPacket(561, list, "<BLANKS_LIST_END/>"));
}

TEST_F(PersonRequestsTest, RawDataAndIdsGoToTheirOperations) {
  const std::string data = "\x05\x00\x00\x00<X>";
  const std::string dataHex = HexOf(data.data(), data.size());
  const std::int64_t link = static_cast<std::int64_t>(fLink);
  struct TCase {
    std::int16_t Code;
    std::string Body;
    std::string Operation;
    std::vector<std::int64_t> Args;
    std::string Text;
  };
  const TCase cases[] = {
      {532, dataHex, "ExecDicfProc", {link}, data},
      {551, dataHex, "xWriteActionForProtocol", {-1, -1, 0}, data},
      {560, dataHex, "xGetXOsForPrint", {link}, data},
      {565, dataHex, "xGetOneCarForPrint", {link}, data},
      {570, dataHex, "xGetXOsForExport", {link}, data},
      {580, dataHex, "xCheckKeyIsFree", {link}, data},
      {533, Int32Hex(12), "xGetInfoStatXO", {link, 12}, ""},
      {563, Int32Hex(13), "xGetXODataForPrint_Short", {link, 13}, ""},
      {564, Int32Hex(14), "xGetCarDataForPrint_Short", {link, 14}, ""},
      {336, Int32Hex(15) + Int32Hex(2) + "6162", "xSendOnePhoto", {link, 15, 0}, "ab"},
      {588, Cp1251Hex("<OWNER_TYPE>2</OWNER_TYPE>"), "xGetEntrList", {link, 2}, ""},
      {566, Cp1251Hex("<OWNER_TYPE>1</OWNER_TYPE><START_DT>45000,5</START_DT><END_DT>45001</END_DT>"),
       "xGetEntrListByDeliveryDateInterval", {link, 1, 45000 * 86400LL + 43200, 45001 * 86400LL}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    Request(c.Code, c.Body);
    const std::vector<TPendingCall> calls = TakePendingCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Name, c.Operation);
    EXPECT_EQ(calls[0].Args, c.Args);
    EXPECT_EQ(calls[0].Text, c.Text);
  }
  // An owner type of 0, a missing date, a short id or a photo text past the body: nothing.
  for (const auto& [code, body] : std::vector<std::pair<std::int16_t, std::string>>{
           {588, Cp1251Hex("<OWNER_TYPE>0</OWNER_TYPE>")},
           {566, Cp1251Hex("<OWNER_TYPE>1</OWNER_TYPE><START_DT>45000</START_DT>")},
           {533, "0C00"},
           {336, Int32Hex(15) + Int32Hex(3) + "6162"}}) {
    Request(code, body);
    EXPECT_THAT(TakePendingCalls(), IsEmpty()) << code;
  }
}

TEST_F(PersonRequestsTest, ChosenMergeReadsItsCountedTextAndAnswersTheRequester) {
  // The count covers only the XML; the byte after it is not part of the text.
  const std::string xml = "<XOS_DEL></XOS_DEL><mainXo>10</mainXo>";
  Request(534, Int32Hex(static_cast<std::int32_t>(xml.size())) + Cp1251Hex(xml + "<"));
  const std::vector<TFrame> got = Frames();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), XmlFrame("<RESULTCHANGEXO><result>Замена произведена успешно</result></RESULTCHANGEXO>"));
  // A count past the body or below zero is refused whole.
  for (const std::int32_t count : {static_cast<std::int32_t>(xml.size()) + 1, -1}) {
    Request(534, Int32Hex(count) + Cp1251Hex(xml));
    EXPECT_THAT(Frames(), IsEmpty()) << count;
  }
}

TEST_F(PersonRequestsTest, PhotoListIsInflatedBeforeItIsHandedOn) {
  const std::string list = "<PHOTOS><P>1</P></PHOTOS>";
  std::unique_ptr<TKrnMemoryStream> packed;
  ASSERT_TRUE(Compress2(std::span(reinterpret_cast<const std::uint8_t*>(list.data()), list.size()), packed, true));
  Request(339, HexOf(packed->Bytes.data(), packed->Bytes.size()));
  std::vector<TPendingCall> calls = CallsNamed(TakePendingCalls(), "xSendAllPhotos");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Text, list);
  EXPECT_EQ(calls[0].Args, (std::vector<std::int64_t>{static_cast<std::int64_t>(fLink), 0}));
  // A block that does not inflate to its count is refused.
  Request(339, Int32Hex(1000) + "789C0300");
  EXPECT_THAT(CallsNamed(TakePendingCalls(), "xSendAllPhotos"), IsEmpty());
}

TEST_F(PersonRequestsTest, AllPersonsGoAsOnePacketWhenTheCacheHoldsAny) {
  Request(337);
  EXPECT_THAT(Frames(), IsEmpty());
  TKrnPersonInfo person;
  person.Id_Person = 3;
  person.SetName1("Петров");
  ASSERT_TRUE(kpersons.load()->AddPerson(person));
  TKrnMemoryStream all;
  ASSERT_TRUE(kpersons.load()->SaveAllPersons2MS(all));
  TLinkFrames want;
  ASSERT_TRUE(MSDataFrames(all.Bytes, 1300, "<PERSONESEND/>", true, want));
  Request(337);
  std::vector<TFrame> frames;
  for (const auto& f : want.Frames) frames.push_back(FrameOf(f));
  EXPECT_EQ(Frames(), frames);
}

TEST_F(PersonRequestsTest, KeyHistoryOfAPersonIsTimed) {
  KrnLogTimeReplyClients.store(true);
  Request(587, IdsHex({10, 41, 2, 0}));
  KrnLogTimeReplyClients.store(false);
  const std::string log = NamedLogText("TimeRL");
  const std::size_t in = log.find("   ---> fDM.xSendHistoryByXOId(");
  ASSERT_NE(in, std::string::npos) << log;
  EXPECT_NE(log.find("   <--- fDM.xSendHistoryByXOId(", in), std::string::npos) << log;
}

}  // namespace
}  // namespace qardoa::krn::person_request_tests
