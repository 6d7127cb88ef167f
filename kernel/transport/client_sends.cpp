#include "kernel/transport/client_sends.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

std::mutex SentClientXmlLock;
std::vector<TSentClientXml> SentClientXml;

}  // namespace

// pending: Client transport and change propagation
void SendXmlDataToClientsByAcCode2(const std::string& Xml, std::int32_t AcCode, std::int32_t) {
  std::lock_guard lock(SentClientXmlLock);
  SentClientXml.push_back({Xml, AcCode});
}

std::vector<TSentClientXml> TakeSentClientXml() {
  std::lock_guard lock(SentClientXmlLock);
  return std::exchange(SentClientXml, {});
}

}  // namespace qardoa::krn
