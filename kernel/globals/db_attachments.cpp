#include "kernel/globals/db_attachments.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace qardoa::krn {
namespace {

std::mutex gAttachmentsLock;
std::map<std::int32_t, std::string> gAttachments;

}  // namespace

bool RegisterDBAttachment(std::int32_t Id, std::string_view ThreadName) {
  if (Id <= 0) return false;
  const std::lock_guard<std::mutex> lock(gAttachmentsLock);
  gAttachments[Id] = ThreadName;
  return true;
}

bool GetDBAttachmentName(std::int32_t Id, std::string& ThreadName) {
  const std::lock_guard<std::mutex> lock(gAttachmentsLock);
  const auto found = gAttachments.find(Id);
  if (found == gAttachments.end()) return false;
  ThreadName = found->second;
  return true;
}

void ClearDBAttachments() {
  const std::lock_guard<std::mutex> lock(gAttachmentsLock);
  gAttachments.clear();
}

bool GetAttachmentsReport(std::string& Text, std::span<const std::int32_t> ActiveIds) {
  const std::lock_guard<std::mutex> lock(gAttachmentsLock);
  Text = "**Kernel thread attachments " + std::to_string(gAttachments.size());
  if (ActiveIds.empty()) {
    Text += "\n";
  } else {
    Text += ", Active server attachments " + std::to_string(ActiveIds.size()) + "\n";
  }
  std::vector<std::string> lines;
  for (const auto& [id, name] : gAttachments) {
    if (std::find(ActiveIds.begin(), ActiveIds.end(), id) != ActiveIds.end()) continue;
    char number[16];
    std::snprintf(number, sizeof number, "%.05d", id);
    lines.push_back(std::string(number) + "   \"" + name + "\"");
  }
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) Text += line + "\n";
  return !gAttachments.empty();
}

}  // namespace qardoa::krn
