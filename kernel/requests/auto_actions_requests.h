// The state of the automatic checks (1088): the arm-state checker's manual-arm poll and
// long-term-guard texts, answered with 1089.
#pragma once

#include <span>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

void ServeAutoActionsState(TRequestContext& Ctx);

std::span<const TRequestCaseRow> AutoActionsCases();

}  // namespace qardoa::krn
