// The SMS notice of the common tail.
#include <exception>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/gsm/gsm_msg_handler.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kSmsNotifyAwaitedCode = 1072;
constexpr std::int32_t kSmsSentEvent = 174;

// The fields of the awaited event's name: the phone without its country prefix and a line.
void SplitNotifyName(const std::string& Name, std::string& Phone, std::string& Line) {
  const std::size_t first = Name.find(';');
  Phone = Name.substr(0, first);
  if (first == std::string::npos) return;
  const std::size_t second = Name.find(';', first + 1);
  Line = Name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

TDateTime CardUpdateTime(std::int32_t CustId) {
  TkrnCustsCh* custs = kcusts.load();
  const PKrnCustRec card = custs ? custs->Get_CustById(CustId) : nullptr;
  const TDateTime stamp = card ? card->LastCustUpdate : 0;
  return stamp != 0 ? stamp : Now();
}

}  // namespace

void QrdCheckSmsNotify(std::int32_t CustId, std::int32_t ObjId, std::int32_t CustStatus,
                       std::int32_t CustStatusEx) {
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (!cocked) return;
  try {
    std::string name;
    if (!cocked->GetCockedEventNameByCustIDAndAECode(CustId, kSmsNotifyAwaitedCode, name)) return;
    std::string phone;
    std::string line;
    SplitNotifyName(name, phone, line);
    const std::string exState =
        CustStatusEx > 0 ? "(" + KrnStateToStr(static_cast<std::uint32_t>(CustStatusEx)) + ")" : "";
    const std::string text =
        Format("%s%s%s%s%s%s", KrnStateToStr(static_cast<std::uint32_t>(CustStatus)), exState, "\n",
               line, "\n", FormatDT("hh:nn dd:mm:yyyy", CardUpdateTime(CustId)));
    if (TGSMMsgHandler* gsm = ThruGSMMsgHandler.load()) {
      const std::string to = "+7" + phone;
      if (gsm->sendNotifySMS(to, text))
        KrnQueueLogEvent(ObjId, -1, kSmsSentEvent, -1, 0, CustId, -1, to, 0, 0);
    }
    cocked->DropCockedByAECODECustId2(CustId, kSmsNotifyAwaitedCode, 0);
  } catch (const std::exception& e) {
    KrnLogError("ThruGSMMsgHandler.QrdCheckSmsNotify", e.what());
  }
}

}  // namespace qardoa::krn
