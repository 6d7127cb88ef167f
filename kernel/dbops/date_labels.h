// A labelled date for texts shown to operators.
// pending: Database operations: alarms, reactions and customers
#pragma once

#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// The date as "dd.mm.yy", or "<не указано>" for 0; after the label, or in place of a "%s"
// in it.
std::string FormatDateWithLabel(const std::string& Label, TDateTime Date);

}  // namespace qardoa::krn
