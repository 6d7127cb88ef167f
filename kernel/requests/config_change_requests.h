// Changes a configuration tool sends as XML: device changes go to the data-change applier,
// label and global-parameter changes are applied at once, and the other clients are told.
// None answers the requesting link.
#pragma once

#include <span>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

// The object type of a node the cache holds for its label alone.
inline constexpr std::int32_t kLabelOnlyObjType = 281;

void ServeDeviceChange(TRequestContext& Ctx);
void ServeParamChange(TRequestContext& Ctx);
void ServeProfileChange(TRequestContext& Ctx);
void ServeLabelChange(TRequestContext& Ctx);
void ServeRangeDelete(TRequestContext& Ctx);

std::span<const TRequestCaseRow> ConfigChangeCases();

}  // namespace qardoa::krn
