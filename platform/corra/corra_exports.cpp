// The C exports of corra.so. Each one catches everything: no exception may
// reach a caller that is C, or a Delphi-style binding.

#include <memory>
#include <mutex>

#include "platform/corra/corra.h"
#include "platform/corra/engine.h"
#include "platform/corra/settings.h"
#include "platform/corra/transport_log.h"

#define CORRA_EXPORT extern "C" __attribute__((visibility("default")))

namespace qardoa::corra {
namespace {

static_assert(sizeof(CorraHandle) == sizeof(void*), "callers pass handles as pointer-sized values");

std::mutex g_engine_mutex;
std::shared_ptr<Engine> g_engine;
CorraNotifyFunction g_callback = nullptr;  // survives a restart of the engine

// The engine starts on first use: the framework and the statistics server never call InitDLL.
std::shared_ptr<Engine> Acquire() {
  std::lock_guard lock(g_engine_mutex);
  if (!g_engine) {
    auto engine = std::make_shared<Engine>(LoadSettings());
    engine->Start();
    engine->SetCallback(g_callback);
    g_engine = std::move(engine);
  }
  return g_engine;
}

void Release() {
  std::shared_ptr<Engine> engine;
  {
    std::lock_guard lock(g_engine_mutex);
    // From a notice callback the library cannot join its own threads.
    if (!g_engine || g_engine->OnOwnThread()) return;
    engine = std::move(g_engine);
    g_callback = nullptr;
  }
  engine->Shutdown();
}

// Stops the threads before the process tears down what they use.
struct ShutdownAtExit {
  ~ShutdownAtExit() {
    try {
      Release();
    } catch (...) {
    }
  }
} g_shutdown_at_exit;

template <typename Result, typename Body>
Result Guard(Result on_failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return on_failure;
  }
}

}  // namespace
}  // namespace qardoa::corra

using qardoa::corra::Acquire;
using qardoa::corra::Guard;
using qardoa::corra::Want;

CORRA_EXPORT int32_t InitDLL(void) {
  return Guard<int32_t>(CORRA_E_FAILED, [] {
    Acquire();
    return CORRA_OK;
  });
}

CORRA_EXPORT void ExitDLL(void) {
  Guard<int>(0, [] {
    qardoa::corra::Release();
    return 0;
  });
}

CORRA_EXPORT int32_t GetDLLVersion(void) { return CORRA_DLL_VERSION; }

CORRA_EXPORT int32_t SetNotificationFunction(CorraNotifyFunction fn) {
  return Guard<int32_t>(CORRA_E_FAILED, [fn] {
    auto engine = Acquire();
    {
      std::lock_guard lock(qardoa::corra::g_engine_mutex);
      qardoa::corra::g_callback = fn;
    }
    engine->SetCallback(fn);
    return CORRA_OK;
  });
}

// Notices are delivered through the callback only.
CORRA_EXPORT int32_t GetNotificationEvent(void) { return CORRA_E_UNSUPPORTED; }

CORRA_EXPORT CorraHandle StartServer(int32_t port, int32_t /*maxlen*/) {
  return Guard<CorraHandle>(0, [port] { return Acquire()->StartServer(port); });
}

CORRA_EXPORT int32_t StopServer(CorraHandle server) {
  return Guard<int32_t>(CORRA_E_FAILED, [server] { return Acquire()->StopServer(server); });
}

CORRA_EXPORT CorraHandle ServerGetConnectionOwner(CorraHandle link) {
  return Guard<CorraHandle>(0, [link] { return Acquire()->ConnectionOwner(link); });
}

CORRA_EXPORT int32_t ServerKillConnection(CorraHandle link) {
  return Guard<int32_t>(CORRA_E_FAILED, [link] { return Acquire()->KillConnection(link); });
}

CORRA_EXPORT int32_t ServerSendMsg(CorraHandle link, const void* data, uint32_t length) {
  return Guard<int32_t>(CORRA_E_FAILED, [=] { return Acquire()->Send(link, Want::kServer, data, length); });
}

CORRA_EXPORT int32_t ServerPickMsg(CorraHandle link, void* buffer, uint32_t* length) {
  return Guard<int32_t>(CORRA_E_FAILED, [=] { return Acquire()->Pick(link, Want::kServer, buffer, length); });
}

CORRA_EXPORT CorraHandle StartClient(const char* host, int32_t port, int32_t /*maxlen*/) {
  return Guard<CorraHandle>(0, [=] { return Acquire()->StartClient(host, port); });
}

CORRA_EXPORT int32_t StopClient(CorraHandle link) {
  return Guard<int32_t>(CORRA_E_FAILED, [link] { return Acquire()->StopClient(link); });
}

CORRA_EXPORT int32_t ClientSendMsg(CorraHandle link, const void* data, uint32_t length) {
  return Guard<int32_t>(CORRA_E_FAILED, [=] { return Acquire()->Send(link, Want::kClient, data, length); });
}

CORRA_EXPORT int32_t ClientPickMsg(CorraHandle link, void* buffer, uint32_t* length) {
  return Guard<int32_t>(CORRA_E_FAILED, [=] { return Acquire()->Pick(link, Want::kClient, buffer, length); });
}

CORRA_EXPORT int32_t SendMsg(CorraHandle link, const void* data, uint32_t length) {
  return Guard<int32_t>(CORRA_E_FAILED, [=] { return Acquire()->Send(link, Want::kAny, data, length); });
}

CORRA_EXPORT int32_t PickMsg(CorraHandle link, void* buffer, uint32_t* length) {
  return Guard<int32_t>(CORRA_E_FAILED, [=] { return Acquire()->Pick(link, Want::kAny, buffer, length); });
}

CORRA_EXPORT int32_t GetLinkInfo(CorraHandle handle, void* info) {
  return Guard<int32_t>(CORRA_E_FAILED, [=] { return Acquire()->LinkInfo(handle, info); });
}

CORRA_EXPORT int32_t GetLinkQueueSize(CorraHandle link) {
  return Guard<int32_t>(CORRA_E_FAILED, [link] { return Acquire()->QueueSize(link); });
}

CORRA_EXPORT int32_t EnableLog(const char* name) {
  return Guard<int32_t>(CORRA_E_FAILED,
                        [name] { return qardoa::corra::EnableTransportLog(name) ? CORRA_OK : CORRA_E_FAILED; });
}

CORRA_EXPORT int32_t DisableLog(void) {
  return Guard<int32_t>(CORRA_E_FAILED, [] {
    qardoa::corra::DisableTransportLog();
    return CORRA_OK;
  });
}
