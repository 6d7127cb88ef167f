#include "framework/corra/corra_binding.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "framework/base/async_map.h"
#include "framework/base/command_line.h"
#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/base/sync.h"
#include "framework/system/app_log.h"
#include "framework/text/code_page.h"
#include "framework/text/conversions.h"
#include "platform/corra/corra.h"

namespace qardoa {

static_assert(TCorraLinkInfo::kSize == CORRA_LINK_INFO_SIZE);
static_assert(TCorraLinkInfo::kAddrOffset == CORRA_LINK_INFO_ADDR_OFFSET);
static_assert(TCorraLinkInfo::kPortOffset == CORRA_LINK_INFO_PORT_OFFSET);
static_assert(sizeof(CorraHandle) == sizeof(std::uint64_t));

namespace {

constexpr const char* kLibraryName = "corra.so";
// The binding always offers the library this message size (larger ones are normal).
constexpr std::int32_t kMaxLen = 64000;

// Module state: the registry of link objects by handle, its re-entrant lock, the set-up
// flag and the program's server. Its end removes the callback before the library goes.
struct TCorraModule {
  TAsyncMap<std::uint64_t, ACorra*> registry;
  std::recursive_mutex registryLock;
  std::atomic<bool> setUp{false};
  std::mutex serverLock;
  TCorraServerFactory serverFactory;
  std::uint64_t serverHandle = 0;

  ~TCorraModule() {
    if (!setUp.load()) return;
    ::SetNotificationFunction(nullptr);
    ::ExitDLL();
  }
};

TCorraModule& Module() {
  static TCorraModule module;
  return module;
}

// Installs the notification callback once per process; a refusal raises and the next use
// tries again.
void Setup() {
  if (Module().setUp.load()) return;
  ExecThreadSafe([] {
    if (Module().setUp.load()) return;
    const std::int32_t result = ::SetNotificationFunction(&CorraNotification);
    if (result != 1)
      throw Exception(Format("%s SetNotificationFunction failed with code %d", kLibraryName, result));
    Module().setUp.store(true);
  });
}

const char* EventName(std::int32_t Event) {
  switch (Event) {
    case CORRA_CLIENT_EVENT_CONNECT: return "CLIENT_EVENT_CONNECT";
    case CORRA_CLIENT_EVENT_DISCONNECT: return "CLIENT_EVENT_DISCONNECT";
    case CORRA_CLIENT_EVENT_RECEIVE: return "CLIENT_EVENT_RECEIVE";
    case CORRA_SERVER_EVENT_CONNECT: return "SERVER_EVENT_CONNECT";
    case CORRA_SERVER_EVENT_DISCONNECT: return "SERVER_EVENT_DISCONNECT";
    case CORRA_SERVER_EVENT_RECEIVE: return "SERVER_EVENT_RECEIVE";
    default: return "?";
  }
}

// An error with no link to report it to goes to the application log.
void LogNotificationError(std::int32_t Event) noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      if (TLog* log = TLog::Current())
        log->Err(&e, "CorraNotification", EventName(Event));
      else
        WriteFatal(e, "CorraNotification", EventName(Event), {}, true);
    } catch (...) {
      const Exception unknown("unknown exception");
      if (TLog* log = TLog::Current())
        log->Err(&unknown, "CorraNotification", EventName(Event));
      else
        WriteFatal(unknown, "CorraNotification", EventName(Event), {}, true);
    }
  } catch (...) {  // nothing may reach the library's thread
  }
}

const bool VersionGateRegistered = [] {
  DeferInitialization(
      "Orvex.IO.Corra", [] { CorraCheckVersion(::GetDLLVersion(), ProcessArguments()); }, 0);
  return true;
}();

}  // namespace

// The registry lock, held for a scope. Objects doomed while a thread holds it are
// destroyed when that thread's outermost hold ends, after the lock is released.
class TCorraRegistry {
 public:
  TCorraRegistry() {
    Module().registryLock.lock();
    ++tDepth;
  }
  ~TCorraRegistry() {
    std::vector<ACorra*> doomed;
    if (--tDepth == 0) doomed.swap(tDoomed);
    Module().registryLock.unlock();
    for (ACorra* link : doomed) link->Destroy();
  }
  TCorraRegistry(const TCorraRegistry&) = delete;
  TCorraRegistry& operator=(const TCorraRegistry&) = delete;

  static ACorra* Find(std::uint64_t Handle) {
    ACorra* link = nullptr;
    Module().registry.GetIn(Handle, link);
    return link;
  }
  // Takes Link out of the registry unless another object holds its handle now.
  static void Leave(ACorra* Link) {
    if (!Link->fInmap.exchange(false)) return;
    Module().registry.RemoveBy(Link->fHandle, [Link](ACorra* const& Value) { return Value == Link; });
  }
  static void DestroyLater(ACorra* Link) noexcept {
    if (tDepth > 0) {
      try {
        tDoomed.push_back(Link);
        return;
      } catch (...) {  // no room to defer: destroy now
      }
    }
    Link->Destroy();
  }

  void ServerConnect(std::uint64_t Handle);
  void ServerDisconnect(std::uint64_t Handle);
  void ClientConnect(std::uint64_t Handle);
  void ClientDisconnect(std::uint64_t Handle);
  void Receive(std::uint64_t Handle);

 private:
  static thread_local int tDepth;
  static thread_local std::vector<ACorra*> tDoomed;
};

thread_local int TCorraRegistry::tDepth = 0;
thread_local std::vector<ACorra*> TCorraRegistry::tDoomed;

// --- the link information record ---

TCorraLinkInfo::TCorraLinkInfo() {
  const std::uint32_t size = kSize;
  for (std::size_t i = 0; i < 4; ++i) Bytes[i] = static_cast<std::uint8_t>(size >> (8 * i));
}

std::uint32_t TCorraLinkInfo::Address() const noexcept {
  std::uint32_t address = 0;
  for (std::size_t i = 0; i < 4; ++i)
    address |= static_cast<std::uint32_t>(Bytes[kAddrOffset + i]) << (8 * i);
  return address;
}

std::uint16_t TCorraLinkInfo::Port() const noexcept {
  return static_cast<std::uint16_t>((Bytes[kPortOffset] << 8) | Bytes[kPortOffset + 1]);
}

std::int32_t TCorraLinkInfo::Status() const noexcept {
  std::uint32_t status = 0;
  for (std::size_t i = 0; i < 4; ++i)
    status |= static_cast<std::uint32_t>(Bytes[kStatusOffset + i]) << (8 * i);
  return static_cast<std::int32_t>(status);
}

std::string CorraRemoteAddr(std::int32_t Result, const TCorraLinkInfo& Info) {
  if (Result < 0) return Format("<linkinfoerr=%d>", Result);
  return IPv4ToStr(Info.Address()) + ":" + std::to_string(Info.Port());
}

// --- link objects ---

void TCorraDeleter::operator()(ACorra* Link) const noexcept {
  if (Link) TCorraRegistry::DestroyLater(Link);
}

ACorra::ACorra(std::uint64_t AHandle) : fHandle(AHandle) {
  if (AHandle == 0) throw ECorraCreateException("Handle=0");
}

void ACorra::CreateRegistered(const std::function<ACorra*()>& Make) {
  Setup();
  TCorraRegistry hold;
  Make()->Register();
}

void ACorra::Register() {
  fInmap.store(true);
  fOnline.store(false);
  {
    std::lock_guard lock(fFieldsLock);
    fRemoteAddr.clear();
  }
  OnCreate();
  ACorra* replaced = nullptr;
  Module().registry.Put(fHandle, this, [&replaced](ACorra* const& Old) { replaced = Old; });
  if (replaced == nullptr || replaced == this) return;
  replaced->fInmap.store(false);
  TCorraRegistry::DestroyLater(replaced);
}

void ACorra::Destroy() noexcept {
  {
    // Under the registry lock: a notice that is using this object finishes first, and
    // none finds it afterwards.
    TCorraRegistry hold;
    TCorraRegistry::Leave(this);
  }
  try {
    OnDestroy();
  } catch (...) {
    try {
      ReportError("Destroy");
    } catch (...) {  // OnError must not raise; the object goes regardless
    }
  }
  delete this;
}

void ACorra::ReportError(const char* Where) {
  try {
    throw;
  } catch (const std::exception& e) {
    OnError(e, Where);
  } catch (...) {
    OnError(Exception("unknown exception"), Where);
  }
}

bool ACorra::Send(const void* AData, std::uint32_t ALen) {
  // A C export raises nothing: the answer tells everything.
  return ::SendMsg(fHandle, AData, ALen) > 0;
}

std::string ACorra::RemoteAddr() const {
  std::lock_guard lock(fFieldsLock);
  return fRemoteAddr;
}

TDateTime ACorra::ConnectTimestamp() const {
  std::lock_guard lock(fFieldsLock);
  return fConnectTimestamp;
}

void ACorra::HandleConnect() {
  fOnline.store(true);
  {
    std::lock_guard lock(fFieldsLock);
    fConnectTimestamp = Now();
  }
  TCorraLinkInfo info;
  const std::int32_t result = ::GetLinkInfo(fHandle, info.Data());
  {
    std::lock_guard lock(fFieldsLock);
    fRemoteAddr = CorraRemoteAddr(result, info);
  }
  OnConnect();
}

void ACorra::HandleDisconnect() {
  try {
    fOnline.store(false);
    {
      std::lock_guard lock(fFieldsLock);
      fConnectTimestamp = 0;
      fRemoteAddr.clear();
    }
    OnDisconnect();
  } catch (...) {
    ReportError("EventDisconnect");
  }
}

void ACorra::Drain() {
  try {
    std::uint8_t inlineArea[kInlineSize];
    TCorraBlock block;
    std::uint8_t* buffer = inlineArea;
    std::uint32_t capacity = kInlineSize;
    for (;;) {
      std::uint32_t length = capacity;
      std::memset(buffer, 0, capacity);
      const std::int32_t result = ::PickMsg(fHandle, buffer, &length);
      if (result > 0) {
        const bool owned = block != nullptr;
        if (OnReceive(buffer, length, owned) && owned) (void)block.release();
        block.reset();
        buffer = inlineArea;
        capacity = kInlineSize;
        continue;
      }
      // The next message does not fit: pick it again into a block of its size.
      if (result != 0 || length <= capacity) break;
      auto* larger = static_cast<std::uint8_t*>(std::malloc(length));
      if (larger == nullptr) throw std::bad_alloc();
      block.reset(larger);
      buffer = larger;
      capacity = length;
    }
  } catch (...) {
    ReportError("EventReceive");
  }
}

ACorraClient::ACorraClient(const std::string& Host, std::int32_t Port)
    : ACorra(StartLink(Host, Port)) {}

ACorraClient::~ACorraClient() {
  if (Alive()) ::StopClient(Handle());
}

std::uint64_t ACorraClient::StartLink(const std::string& Host, std::int32_t Port) {
  Setup();
  const std::string host = EncodeText(Host, KernelCodePage());
  return ::StartClient(host.c_str(), Port, kMaxLen);
}

// --- notices ---

void TCorraRegistry::ServerConnect(std::uint64_t Handle) {
  TCorraServerFactory factory;
  {
    std::lock_guard lock(Module().serverLock);
    factory = Module().serverFactory;
  }
  if (!factory) return;
  ACorra* link = factory(Handle).release();  // the binding owns server links
  if (link == nullptr) return;
  try {
    link->HandleConnect();
  } catch (...) {
    link->ReportError("EventConnect");
  }
}

void TCorraRegistry::ServerDisconnect(std::uint64_t Handle) {
  ACorra* link = Find(Handle);
  if (link == nullptr) return;
  link->HandleDisconnect();
  Leave(link);
  DestroyLater(link);
}

void TCorraRegistry::ClientConnect(std::uint64_t Handle) {
  ACorra* link = Find(Handle);
  if (link == nullptr) return;
  try {
    link->HandleConnect();
  } catch (...) {
    link->ReportError("EventConnect");
  }
}

void TCorraRegistry::ClientDisconnect(std::uint64_t Handle) {
  if (ACorra* link = Find(Handle)) link->HandleDisconnect();
}

void TCorraRegistry::Receive(std::uint64_t Handle) {
  if (ACorra* link = Find(Handle)) link->Drain();
}

std::int32_t CorraNotification(std::int32_t Event, std::uint64_t Handle) noexcept {
  try {
    TCorraRegistry registry;
    switch (Event) {
      case CORRA_CLIENT_EVENT_CONNECT: registry.ClientConnect(Handle); break;
      case CORRA_CLIENT_EVENT_DISCONNECT: registry.ClientDisconnect(Handle); break;
      case CORRA_CLIENT_EVENT_RECEIVE: registry.Receive(Handle); break;
      case CORRA_SERVER_EVENT_CONNECT: registry.ServerConnect(Handle); break;
      case CORRA_SERVER_EVENT_DISCONNECT: registry.ServerDisconnect(Handle); break;
      case CORRA_SERVER_EVENT_RECEIVE: registry.Receive(Handle); break;
      default: break;
    }
  } catch (...) {
    LogNotificationError(Event);
  }
  return 0;
}

// --- server port and version gate ---

bool CorraStartServer(std::int32_t Port, TCorraServerFactory Factory) {
  TCorraModule& module = Module();
  std::lock_guard lock(module.serverLock);
  Setup();
  module.serverHandle = 0;
  module.serverFactory = std::move(Factory);
  module.serverHandle = ::StartServer(Port, kMaxLen);
  return module.serverHandle != 0;
}

std::uint64_t CorraServerHandle() {
  std::lock_guard lock(Module().serverLock);
  return Module().serverHandle;
}

void CorraCheckVersion(std::int32_t Version, const std::vector<std::string>& Args) {
  if (HasSwitch(Args, "corraskipver")) return;
  if (Version < kCorraRequiredVersion)
    throw Exception(
        Format("%s Version: 0x%x. Required: 0x%x", kLibraryName, Version, kCorraRequiredVersion));
}

}  // namespace qardoa
