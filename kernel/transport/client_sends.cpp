#include "kernel/transport/client_sends.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

constexpr std::size_t kSentCopiesKept = 1024;

std::mutex SentClientXmlLock;
std::vector<TSentClientXml> SentClientXml;

}  // namespace

void NoteSentClientXml(const std::string& Xml, std::int32_t AcCode) {
  std::lock_guard lock(SentClientXmlLock);
  if (SentClientXml.size() >= kSentCopiesKept) SentClientXml.erase(SentClientXml.begin());
  SentClientXml.push_back({Xml, AcCode});
}

std::vector<TSentClientXml> TakeSentClientXml() {
  std::lock_guard lock(SentClientXmlLock);
  return std::exchange(SentClientXml, {});
}

}  // namespace qardoa::krn
