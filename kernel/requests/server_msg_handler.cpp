#include "kernel/requests/server_msg_handler.h"

#include <memory>
#include <shared_mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct THandlerStore {
  std::mutex Lock;
  std::vector<std::unique_ptr<TCorraNetServerMsgHandler>> Handlers;
};

THandlerStore& HandlerStore() {
  static THandlerStore store;
  return store;
}

struct TSinkSlot {
  std::shared_mutex Lock;
  TServerMsgSink Sink;
};

TSinkSlot& SinkSlot() {
  static TSinkSlot slot;
  return slot;
}

}  // namespace

void TCorraNetServerMsgHandler::AddMsg2(const std::uint8_t* Buffer, std::int32_t Length,
                                        std::uint64_t ALink) {
  if (Buffer == nullptr || Length <= 0) return;
  {
    std::shared_lock lock(SinkSlot().Lock);
    if (SinkSlot().Sink) {
      SinkSlot().Sink(*this, Buffer, Length, ALink);
      return;
    }
  }
  std::lock_guard lock(fLock);
  fReceived.push_back({std::vector<std::uint8_t>(Buffer, Buffer + Length), ALink});
}

void TCorraNetServerMsgHandler::OnConnect() {
  std::lock_guard lock(fLock);
  ++fConnects;
}

void TCorraNetServerMsgHandler::OnDisconnect(std::int16_t appType, const std::string& HostName,
                                             const std::string& operatorName) {
  std::lock_guard lock(fLock);
  fDisconnects.push_back({appType, HostName, operatorName});
}

void TCorraNetServerMsgHandler::SetModuleOffline() {
  std::lock_guard lock(fLock);
  fModuleOffline = true;
}

void TCorraNetServerMsgHandler::Terminate() {
  std::lock_guard lock(fLock);
  fTerminated = true;
}

void TCorraNetServerMsgHandler::SetEnableExecWoDBConnect(bool Value) {
  std::lock_guard lock(fLock);
  fExecWoDBConnect = Value;
}

std::uint64_t TCorraNetServerMsgHandler::link() const {
  std::lock_guard lock(fLock);
  return fLink;
}

void TCorraNetServerMsgHandler::SetLink(std::uint64_t Value) {
  std::lock_guard lock(fLock);
  fLink = Value;
}

std::vector<TCorraNetServerMsgHandler::TReceived> TCorraNetServerMsgHandler::Received() const {
  std::lock_guard lock(fLock);
  return fReceived;
}

std::int32_t TCorraNetServerMsgHandler::ConnectCount() const {
  std::lock_guard lock(fLock);
  return fConnects;
}

std::vector<TCorraNetServerMsgHandler::TDisconnect> TCorraNetServerMsgHandler::Disconnects() const {
  std::lock_guard lock(fLock);
  return fDisconnects;
}

bool TCorraNetServerMsgHandler::ModuleOffline() const {
  std::lock_guard lock(fLock);
  return fModuleOffline;
}

bool TCorraNetServerMsgHandler::Terminated() const {
  std::lock_guard lock(fLock);
  return fTerminated;
}

bool TCorraNetServerMsgHandler::ExecWoDBConnect() const {
  std::lock_guard lock(fLock);
  return fExecWoDBConnect;
}

// pending: client request server
TCorraNetServerMsgHandler* InitCorraNetServerMsgHandler3(const TLinkInfo& Rec) {
  const std::uint64_t link = Rec.link;
  auto handler = std::make_unique<TCorraNetServerMsgHandler>(link);
  TCorraNetServerMsgHandler* result = handler.get();
  std::lock_guard lock(HandlerStore().Lock);
  HandlerStore().Handlers.push_back(std::move(handler));
  return result;
}

void ClearCorraNetServerMsgHandlers() {
  std::lock_guard lock(HandlerStore().Lock);
  HandlerStore().Handlers.clear();
}

void SetServerMsgSink(TServerMsgSink Sink) {
  std::unique_lock lock(SinkSlot().Lock);
  SinkSlot().Sink = std::move(Sink);
}

}  // namespace qardoa::krn
