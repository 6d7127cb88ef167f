#include "kernel/globals/db_attachments.h"

#include <map>
#include <mutex>

namespace qardoa::krn {

namespace {

struct TAttachmentTable {
  std::mutex Lock;
  std::map<std::int64_t, std::string> Owners;
};

TAttachmentTable& Attachments() {
  static TAttachmentTable table;
  return table;
}

}  // namespace

void RegisterDBAttachment(std::int64_t AttachmentId, std::string_view ThreadName) {
  TAttachmentTable& table = Attachments();
  std::lock_guard lock(table.Lock);
  table.Owners[AttachmentId] = std::string(ThreadName);
}

std::string DBAttachmentOwner(std::int64_t AttachmentId) {
  TAttachmentTable& table = Attachments();
  std::lock_guard lock(table.Lock);
  const auto found = table.Owners.find(AttachmentId);
  return found == table.Owners.end() ? std::string() : found->second;
}

}  // namespace qardoa::krn
