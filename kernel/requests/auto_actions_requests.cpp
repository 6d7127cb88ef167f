#include "kernel/requests/auto_actions_requests.h"

#include <array>
#include <string>

#include "framework/text/code_page.h"
#include "kernel/alarms/cust_state_checker.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn {

void ServeAutoActionsState(TRequestContext& Ctx) {
  const std::string text = EncodeText(GetAutoActionsStateText(), KernelCodePage());
  SendBufferDataToClientByLink2(text.data(), static_cast<std::int32_t>(text.size()), crrGotAutoActionsState,
                                Ctx.li.link);
}

std::span<const TRequestCaseRow> AutoActionsCases() {
  static constexpr std::array<TRequestCaseRow, 1> kRows{{{crrGetAutoActionsState, &ServeAutoActionsState}}};
  return kRows;
}

}  // namespace qardoa::krn
