// Which kernel thread owns which database attachment: every database thread registers its
// attachment when it connects, and the statistics request reports the registered ones the
// server no longer lists.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qardoa::krn {

// True when stored (Id above 0); a registered id gets the new name.
bool RegisterDBAttachment(std::int32_t Id, std::string_view ThreadName);
bool GetDBAttachmentName(std::int32_t Id, std::string& ThreadName);
// Forgets every registered attachment (the auxiliary modules' end does).
void ClearDBAttachments();
// "**Kernel thread attachments <n>" with the number of ActiveIds when there are any, then
// one sorted line per registered attachment the server does not list. True when the
// registry is not empty.
bool GetAttachmentsReport(std::string& Text, std::span<const std::int32_t> ActiveIds);

}  // namespace qardoa::krn
