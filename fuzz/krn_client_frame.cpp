// The kernel's receive path of a client link: one message as the library hands it over,
// through GetServerDataFromConection2 with the activity log on, to the link's handler.
// Invariants: a message shorter than its header never reaches the handler, any other
// reaches it once and whole; the activity text of a password code shows the header only;
// nothing raises.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_frames.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/types/link_registry.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

namespace {

constexpr std::uint64_t kLink = 0x1234567ull;

std::span<const std::uint8_t> gInput;
bool gPicked = false;
int gDelivered = 0;
krn::TCorraNetServerMsgHandler* gHandler = nullptr;

// The library's pick, serving the current input as the one waiting message.
std::int32_t PickInput(CorraHandle, void* Buffer, std::uint32_t* Length) {
  if (gPicked || gInput.empty()) {
    *Length = 0;
    return 0;
  }
  if (*Length < gInput.size()) {
    *Length = static_cast<std::uint32_t>(gInput.size());
    return 0;
  }
  std::memcpy(Buffer, gInput.data(), gInput.size());
  *Length = static_cast<std::uint32_t>(gInput.size());
  gPicked = true;
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  krn::InitKrnNetStuff();
  krn::KrnRunning.store(true);
  krn::serverhandle.store(1);
  krn::KrnLogCrrActivity.store(true);
  krn::KrnCorraCalls().ServerPickMsg.store(&PickInput);
  krn::TLinkInfo record{};
  record.link = kLink;
  krn::AddLink2(record);
  // No database: the handler waits at its gate and serves nothing; each input's item is
  // cleared from its queue.
  krn::KrnThreadsDBAllowed.store(false);
  gHandler = krn::InitCorraNetServerMsgHandler3(record);
  krn::SetLinkHandler(kLink, krn::HandlerField(gHandler));
  krn::SetReceivedMsgObserver([](krn::TCorraNetServerMsgHandler&, std::span<const std::uint8_t> Received,
                                 std::uint64_t) {
    ++gDelivered;
    Check(Received.size() == gInput.size() && std::memcmp(Received.data(), gInput.data(), gInput.size()) == 0,
          "the handler got other bytes than the link carried");
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  gInput = std::span(Data, Size);
  gPicked = false;
  gDelivered = 0;
  while (krn::GetServerDataFromConection2(kLink) > 0) {
  }
  Check(gDelivered == (Size >= krn::kFrameHeaderSize ? 1 : 0), "a message delivered other than once");
  gHandler->ClearInputQueues();

  const std::string received = krn::ActivityHex(gInput, true, 0);
  const std::string sent = krn::ActivityHex(gInput, false, krn::kActivityHexLimit);
  const auto header = krn::ReadFrameHeader(gInput);
  if (header && krn::ReceivedCodeCarriesSecret(header->Code))
    Check(received.size() == 2 * krn::kFrameHeaderSize, "a password body in the activity text");
  if (header && krn::SentCodeCarriesSecret(header->Code))
    Check(sent.size() == 2 * krn::kFrameHeaderSize, "a password body in the activity text");
  Check(sent.size() <= 2 * krn::kActivityHexLimit, "an activity text beyond its limit");
  return 0;
}
