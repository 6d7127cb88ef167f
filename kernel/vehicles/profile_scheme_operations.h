// The data module's operations on dictionary labels, operator profiles, web-user lists and
// customer schemes that follow a change of those rows.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/globals/compressed_frame.h"

namespace qardoa::krn {

class TDM_44;

// pending: vehicles, maps and miscellaneous database operations
// The label's type, number and text from the dictionary; a test sets them as the answer
// "xGetLabelFromLabelsById:<id>" (value: type, -1 when absent; text: "<ncn>|<label>").
std::int32_t xGetLabelFromLabelsById(TDM_44& DM, std::int32_t Id, std::int32_t& Ncn, std::string& Label_);
// pending: vehicles, maps and miscellaneous database operations
// Applies a change of a user or user group to the rights model; records the call.
void xActionProfile(TDM_44& DM, std::int32_t Id, std::int32_t actCode, bool FromDb);
// pending: vehicles, maps and miscellaneous database operations
// Appends the web-user list of an application code for the user; records the call.
void GetMpoWebUserList(TDM_44& DM, TKrnMemoryStream& ms, std::int32_t Prog, std::int32_t User);
// pending: vehicles, maps and miscellaneous database operations
// Sends the customer scheme tree (to all workstations without a link); records the call.
void SendSchemes(TDM_44& DM, std::int32_t AUId, const std::string& ACustIds, std::uint64_t ALink);

}  // namespace qardoa::krn
