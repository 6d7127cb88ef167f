// The kernel's table of database attachments: which thread owns which attachment id, so
// that a list of the database's attachments can name the kernel thread behind each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// Records that ThreadName owns the attachment AttachmentId; a later call for the same id
// replaces the owner.
void RegisterDBAttachment(std::int64_t AttachmentId, std::string_view ThreadName);
// The thread that registered the id, empty when none did.
std::string DBAttachmentOwner(std::int64_t AttachmentId);

}  // namespace qardoa::krn
