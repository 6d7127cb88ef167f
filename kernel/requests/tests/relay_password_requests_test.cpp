// The relay of a message to another client (64) and the password requests (81, 82) on real
// links: the relay interoperates with the framework's kernel transit on both ends.
#include "kernel/requests/relay_password_requests.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "framework/corra/corra_kernel_transit.h"
#include "framework/corra/corra_msg.h"
#include "framework/corra/tests/recording_sender.h"
#include "framework/kernelsvc/pwd_rules.h"
#include "framework/text/code_page.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/requests/password_checker.h"
#include "kernel/requests/request_access.h"
#include "kernel/requests/tests/request_link_fixture.h"
#include "kernel/transport/corra_stream_writer.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::HexOf;
using testing::WaitUntil;

Bytes FromHex(const std::string& Hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < Hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(Hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

template <class T>
T At(const Bytes& B, std::size_t Offset) {
  T value{};
  std::memcpy(&value, B.data() + Offset, sizeof(T));
  return value;
}

// One message a peer link received.
struct TReceived {
  int Index = -1;
  std::int32_t Code = 0;
  std::int32_t Size = 0;
  Bytes Head;  // the first 64 bytes of the frame
  std::string Crc;
};

class RelayPasswordTest : public testing::RequestLinkTest {
 protected:
  void SetUp() override {
    RequestLinkTest::SetUp();
    KrnThreadsDBAllowed.store(false);
    KrnExecWoDBConnect.store(true);
  }
  void TearDown() override {
    RequestLinkTest::TearDown();
    KrnExecWoDBConnect.store(false);
    KrnThreadsDBAllowed.store(true);
  }

  // Two links, both established workstations; which kernel record is peer link 0 is found
  // by a no-operation request from it.
  void OpenTwo(std::int16_t SenderApp, std::int16_t TargetApp) {
    const std::vector<std::uint64_t> links = OpenLinks(2);
    for (const std::uint64_t l : links) {
      TLinkInfo* li = nullptr;
      ASSERT_GE(GetLinkInfoByHandle2(l, li), 0);
      li->StoreConnState(lcsConEstablished);
    }
    std::vector<std::int32_t> before;
    for (const std::uint64_t l : links) before.push_back(HandlerOf(GetLinkHandler(l))->ftotal());
    Peer->Command("send 0 " + testing::FrameHex(1, ""));
    ASSERT_TRUE(WaitUntil([&] {
      for (std::size_t i = 0; i < links.size(); ++i)
        if (HandlerOf(GetLinkHandler(links[i]))->ftotal() > before[i]) {
          fLink = links[i];
          fTargetLink = links[1 - i];
          return true;
        }
      return false;
    }));
    Received(std::chrono::milliseconds(400));  // the no-operation answer
    fHandler = HandlerOf(GetLinkHandler(fLink));
    Sender()->appType = SenderApp;
    Target()->appType = TargetApp;
  }
  TLinkInfo* Sender() const { return Record(); }
  TLinkInfo* Target() const {
    TLinkInfo* li = nullptr;
    return GetLinkInfoByHandle2(fTargetLink, li) < 0 ? nullptr : li;
  }

  // Sends the wire bytes of a whole frame from peer link 0 and waits until it was served.
  void SendFrame(const Bytes& Frame) {
    const std::int32_t before = fHandler->ftotal();
    Peer->Command("send 0 " + HexOf(Frame.data(), Frame.size()));
    ASSERT_TRUE(WaitUntil([&] { return fHandler->ftotal() > before; }));
  }
  void SendRequest(std::int16_t Code, const Bytes& Body) {
    Bytes frame(6);
    const auto len = static_cast<std::uint32_t>(Body.size());
    std::memcpy(frame.data(), &Code, 2);
    std::memcpy(frame.data() + 2, &len, 4);
    frame.insert(frame.end(), Body.begin(), Body.end());
    SendFrame(frame);
  }

  std::vector<TReceived> Received(std::chrono::milliseconds Quiet = std::chrono::milliseconds(600)) {
    std::vector<TReceived> got;
    for (;;) {
      const std::string line = Peer->TakePrefix("recv ", Quiet);
      if (line.empty()) return got;
      std::istringstream in(line.substr(5));
      TReceived r;
      std::int32_t length = 0;
      std::string hex;
      in >> r.Index >> r.Code >> length >> r.Size >> hex >> r.Crc;
      r.Head = FromHex(hex);
      got.push_back(r);
    }
  }

  // The relay request as the framework's client wraps it.
  static Bytes Wrapped(std::uint32_t TransId, std::uint32_t TargetLink, std::int16_t TargetApp) {
    TCorraMsg inner;
    const char text[] = "abc";
    inner.Create(0x0123, text, 3);
    test::TRecordingSender sender;
    EXPECT_TRUE(KernelTransit_Send(TransId, TargetLink, TargetApp, inner, &sender));
    return sender.sent;
  }

  std::uint64_t fTargetLink = 0;
};

TEST_F(RelayPasswordTest, AWrappedMessageReachesItsTargetWithTheSendersIdentity) {
  OpenTwo(30, 7);
  SendFrame(Wrapped(0xA1B2C3D4, Target()->id, -1));
  const std::vector<TReceived> got = Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Index, 1);  // the target, not the sender
  EXPECT_EQ(got[0].Code, crrRelayToLink);
  ASSERT_EQ(got[0].Head.size(), static_cast<std::size_t>(got[0].Size));

  TCorraMsg envelope;
  Bytes wire = got[0].Head;
  ASSERT_TRUE(envelope.Load(wire.data(), static_cast<std::uint32_t>(wire.size()), false));
  TCorraMsg inner;
  std::uint32_t senderLink = 0;
  std::int16_t senderApp = 0;
  ASSERT_TRUE(KernelTransit_Unpack(envelope, inner, senderLink, senderApp));
  EXPECT_EQ(senderLink, Sender()->id);
  EXPECT_EQ(senderApp, 30);
  EXPECT_EQ(inner.Code(), 0x0123);
  EXPECT_EQ(inner.GetString(3), "abc");
  EXPECT_EQ(At<std::uint32_t>(wire, 6), 0xA1B2C3D4u);
}

TEST_F(RelayPasswordTest, ARelayThatCannotBeMadeAnswersItsStatusAndLeavesTheTargetAlone) {
  struct TCase {
    const char* What;
    std::uint32_t TargetLink;  // 0: the target link's id
    std::uint16_t TargetApp;
    std::uint8_t Kind;
    TCorraConState TargetState;
    std::int32_t Status;
  };
  const TCase cases[] = {
      {"kind 2", 0, kRelayAnyApp, 2, lcsConEstablished, kRelayBadKind},
      {"no such link", 999999, 0x1234, 1, lcsConEstablished, kRelayNotSent},
      {"another application", 0, 9, 1, lcsConEstablished, kRelayNotSent},
      {"target not established", 0, kRelayAnyApp, 0, lcsAppRegistered, kRelayNotSent},
  };
  OpenTwo(30, 7);
  for (const TCase& c : cases) {
    Target()->StoreConnState(c.TargetState);
    const std::uint32_t target = c.TargetLink != 0 ? c.TargetLink : Target()->id;
    Bytes body(13 + 4);
    const std::uint32_t id = 55;
    const std::uint16_t second = 0x0777;
    std::memcpy(body.data(), &id, 4);
    std::memcpy(body.data() + 4, &target, 4);
    std::memcpy(body.data() + 8, &c.TargetApp, 2);
    std::memcpy(body.data() + 10, &second, 2);
    body[12] = c.Kind;
    body.push_back('x');  // the payload
    SendRequest(crrRelayToLink, body);
    const std::vector<TReceived> got = Received();
    ASSERT_EQ(got.size(), 1u) << c.What;
    EXPECT_EQ(got[0].Index, 0) << c.What;
    EXPECT_EQ(got[0].Code, crrRelayToLink) << c.What;
    const Bytes& a = got[0].Head;
    ASSERT_GE(a.size(), 6u + 17u) << c.What;
    EXPECT_EQ(At<std::int32_t>(a, 2), 17) << c.What;
    EXPECT_EQ(At<std::uint32_t>(a, 6), id) << c.What;
    EXPECT_EQ(At<std::int32_t>(a, 10), c.Status) << c.What;
    EXPECT_EQ(a[14], c.Kind) << c.What;
    EXPECT_EQ(At<std::uint32_t>(a, 15), target) << c.What;
    EXPECT_EQ(At<std::uint16_t>(a, 19), c.TargetApp) << c.What;
    EXPECT_EQ(At<std::uint16_t>(a, 21), second) << c.What;
  }
}

TEST_F(RelayPasswordTest, AMalformedRelayBodyIsLoggedAndAnswersNothing) {
  OpenTwo(30, 7);
  Bytes body(13);
  const std::uint32_t target = Target()->id;
  std::memcpy(body.data() + 4, &target, 4);
  body[8] = 0xFF;
  body[9] = 0xFF;
  body.insert(body.end(), {0xFF, 0, 0, 0});  // a block longer than the body
  SendRequest(crrRelayToLink, body);
  EXPECT_TRUE(Received().empty());
  EXPECT_TRUE(LogHas("err", "TCorraBufferReader.Skip"));
}

// The expected frame of a password check answer.
Bytes CheckAnswer(std::int32_t RequestId, const std::string& Password) {
  TPwdRules rules;
  const bool passed = TPasswordChecker::CheckPassword(Password, rules, parStrictPasswords.load());
  TCorraStreamWriter w;
  const auto rule = [&](const TPwdRule& R) {
    w.WriteString(R.fTitle, "");
    w.WriteString(R.fText, "");
    w.WriteInteger(R.fStatus, "");
    w.WriteInteger(static_cast<std::int32_t>(R.fFragments.size()), "");
    for (const TPwdRuleFragment& f : R.fFragments) {
      w.WriteInteger(f.fStpos, "");
      w.WriteInteger(f.fEnpos, "");
      w.WriteInteger(f.fStatus, "");
      w.WriteString(f.fHint, "");
    }
  };
  w.WriteInteger(RequestId, "");
  w.WriteInteger(passed ? 1 : 0, "");
  rule(rules.fErrmsg);
  w.WriteInteger(static_cast<std::int32_t>(rules.fItems.size()), "");
  for (const TPwdRule& r : rules.fItems) rule(r);
  Bytes frame(6);
  const std::int16_t code = crrCheckPassword;
  const auto len = static_cast<std::uint32_t>(w.Size());
  std::memcpy(frame.data(), &code, 2);
  std::memcpy(frame.data() + 2, &len, 4);
  frame.insert(frame.end(), w.Stream().Bytes.begin(), w.Stream().Bytes.end());
  return frame;
}

std::string CrcText(const Bytes& Frame) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lX", crc32(0L, Frame.data(), static_cast<uInt>(Frame.size())));
  return crc;
}

TEST_F(RelayPasswordTest, APasswordCheckAnswersTheWholeRuleList) {
  OpenTwo(30, 7);
  for (const std::string& password : {std::string(), std::string("Qw7!rty#Zx9$")}) {
    const std::string bytes = EncodeText(password, KernelCodePage());
    Bytes body(4);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(body.data(), &n, 4);
    body.insert(body.end(), bytes.begin(), bytes.end());
    const std::int32_t id = 4242;
    body.insert(body.end(), reinterpret_cast<const std::uint8_t*>(&id), reinterpret_cast<const std::uint8_t*>(&id) + 4);
    SendRequest(crrCheckPassword, body);
    const std::vector<TReceived> got = Received();
    ASSERT_EQ(got.size(), 1u) << password;
    const Bytes want = CheckAnswer(id, password);
    EXPECT_EQ(got[0].Code, crrCheckPassword);
    EXPECT_EQ(got[0].Size, static_cast<std::int32_t>(want.size())) << password;
    EXPECT_EQ(got[0].Crc, CrcText(want)) << password;
  }
  EXPECT_GT(GetPasswordRules().fItems.size(), 0u);
}

TEST_F(RelayPasswordTest, APasswordLengthBeyondTheBodyIsRefused) {
  OpenTwo(30, 7);
  Bytes body = {200, 0, 0, 0, 'a', 'b', 1, 0, 0, 0};
  SendRequest(crrCheckPassword, body);
  EXPECT_TRUE(Received().empty());
  EXPECT_TRUE(LogHas("err", "ServerMessageHandler.crrCheckPassword"));
}

TEST_F(RelayPasswordTest, ANewPasswordComesWithItsByteCount) {
  OpenTwo(30, 7);
  const std::int32_t id = 77;
  SendRequest(crrMakePassword, Bytes(reinterpret_cast<const std::uint8_t*>(&id), reinterpret_cast<const std::uint8_t*>(&id) + 4));
  const std::vector<TReceived> got = Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, crrMakePassword);
  const Bytes& a = got[0].Head;
  ASSERT_GE(a.size(), 14u);
  EXPECT_EQ(At<std::int32_t>(a, 6), id);
  const auto count = At<std::int32_t>(a, 10);
  EXPECT_EQ(count, PultpwdMinLength);
  EXPECT_EQ(got[0].Size, 14 + count);
}

TEST(RelayPasswordAccess, PasswordsNeedARegisteredLinkAndTheRelayALoggedInOne) {
  EXPECT_TRUE(RequestAllowed(crrCheckPassword, 30, lcsAppRegistered));
  EXPECT_TRUE(RequestAllowed(crrMakePassword, 30, lcsAppRegistered));
  EXPECT_FALSE(RequestAllowed(crrCheckPassword, 0, lcsInitial));
  EXPECT_FALSE(RequestAllowed(crrRelayToLink, 30, lcsAppRegistered));
  EXPECT_TRUE(RequestAllowed(crrRelayToLink, 30, lcsUserRegistered));
}

}  // namespace
}  // namespace qardoa::krn
