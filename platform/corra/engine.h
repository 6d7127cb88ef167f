#pragma once
// The transport: one event-loop thread does all socket work for every server,
// accepted link and client link of the process; notices go out through the
// notice thread. Every public operation may be called from any thread.

#include <asio.hpp>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/corra/buffer_pool.h"
#include "platform/corra/corra.h"
#include "platform/corra/frame.h"
#include "platform/corra/memory_budget.h"
#include "platform/corra/notice_thread.h"
#include "platform/corra/settings.h"

namespace qardoa::corra {

enum class LinkKind { kServer, kClient };

// Which links an operation accepts: the Server*/Client* exports take only their
// own kind, SendMsg and PickMsg take both.
enum class Want { kAny, kServer, kClient };

struct Listener;

// A frame waiting to be written (what is left of it, once a write took part) and
// what it counts against the limits.
struct Outgoing {
  Message bytes;
  std::uint64_t cost = 0;
};

struct Link {
  Link(asio::io_context& io, CorraHandle handle, LinkKind kind, FrameReader reader,
       std::shared_ptr<MemoryBudget> budget, BufferPool& pool);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  const CorraHandle handle;
  const LinkKind kind;
  CorraHandle owner = 0;             // server links: the accepting server
  std::weak_ptr<Listener> listener;  // server links
  std::string host;                  // client links: where to connect
  std::uint16_t port = 0;

  // Event-loop thread only.
  asio::ip::tcp::socket socket;
  asio::steady_timer timer;  // client links: connect timeout and reconnect delay
  FrameReader reader;
  std::uint64_t generation = 0;  // bumped per connection attempt and loss; stale handlers see a change
  bool read_armed = false;

  // Under mutex: what callers of the exports see.
  std::mutex mutex;
  bool connected = false;
  bool ever_connected = false;
  bool closed = false;   // server link gone for good: its disconnect notice is queued
  bool stopped = false;  // client link ended by StopClient: nothing more is reported
  // The connected socket, written from any thread under the mutex; -1 before it
  // is closed, so no write ever reaches a closed or reused descriptor.
  int fd = -1;
  std::deque<Outgoing> out_queue;
  std::size_t out_front_written = 0;  // bytes of the first frame already on the wire
  std::uint64_t out_bytes = 0;        // queued and partly written
  bool flush_pending = false;         // the loop has a flush posted or waits until the socket takes more
  std::deque<Message> in_queue;       // payloads waiting for Pick
  std::uint64_t in_bytes = 0;
  bool read_paused = false;  // holding too much: the peer waits on TCP
  bool receive_notice_queued = false;
  std::uint64_t picked = 0;
  std::uint32_t peer_address = 0;  // network byte order
  std::uint16_t peer_port = 0;     // network byte order

  // Under mutex: the bookkeeping of both queues against both limits.
  void AddReceived(Message payload);
  Message TakeFirstReceived();
  void AddOutgoing(Outgoing frame);  // its cost is already taken from the budget
  void FrameWritten();               // the first frame is all on the wire
  void DropOutgoing();
  // Lets the socket go for writers on other threads.
  void Disconnect() {
    connected = false;
    fd = -1;
  }

 private:
  const std::shared_ptr<MemoryBudget> budget_;
  BufferPool& pool_;
};

struct Listener {
  Listener(asio::io_context& io, CorraHandle handle) : handle(handle), acceptor(io), retry_timer(io) {}

  const CorraHandle handle;
  asio::ip::tcp::acceptor acceptor;
  asio::steady_timer retry_timer;
  std::atomic<bool> stopped{false};
  std::uint32_t address = 0;  // bound address and port, network byte order
  std::uint16_t port = 0;
  std::unordered_set<CorraHandle> links;  // event-loop thread only
};

class Engine {
 public:
  explicit Engine(Settings settings);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Start();
  // Closes everything without notices and joins both threads.
  void Shutdown();
  bool OnOwnThread() const;

  void SetCallback(CorraNotifyFunction callback) { notices_.SetCallback(callback); }

  CorraHandle StartServer(std::int32_t port);
  std::int32_t StopServer(CorraHandle server);
  CorraHandle ConnectionOwner(CorraHandle link);
  std::int32_t KillConnection(CorraHandle link);

  CorraHandle StartClient(const char* host, std::int32_t port);
  std::int32_t StopClient(CorraHandle link);

  std::int32_t Send(CorraHandle link, Want want, const void* data, std::uint32_t length);
  std::int32_t Pick(CorraHandle link, Want want, void* buffer, std::uint32_t* length);
  std::int32_t LinkInfo(CorraHandle handle, void* record);
  std::int32_t QueueSize(CorraHandle link);

 private:
  std::shared_ptr<Link> FindLink(CorraHandle handle, Want want);
  std::shared_ptr<Link> NewLink(LinkKind kind);
  FrameReader NewReader() { return FrameReader(settings_.max_frame, &pool_); }
  void RunOnLoop(std::function<void()> work);

  // Event-loop thread.
  void Accept(const std::shared_ptr<Listener>& listener);
  void OnAccepted(const std::shared_ptr<Listener>& listener, asio::ip::tcp::socket socket,
                  const asio::error_code& error);
  void Connect(const std::shared_ptr<Link>& link);
  void ConnectTo(const std::shared_ptr<Link>& link, std::uint64_t generation,
                 const asio::ip::tcp::resolver::results_type& endpoints);
  void OnConnected(const std::shared_ptr<Link>& link, std::uint64_t generation,
                   const asio::error_code& error);
  void RetryLater(const std::shared_ptr<Link>& link, const std::string& why);
  bool PrepareSocket(Link& link);
  void StartRead(const std::shared_ptr<Link>& link);
  void ReadReady(const std::shared_ptr<Link>& link);
  bool Receive(const std::shared_ptr<Link>& link, std::vector<Message>& payloads);
  void NotifyReceived(const std::shared_ptr<Link>& link);
  void PostFlush(const std::shared_ptr<Link>& link);
  void Flush(const std::shared_ptr<Link>& link);
  void Renotify();
  void ArmRenotify();
  void Lose(const std::shared_ptr<Link>& link, const std::string& why);
  void CloseAll();

  // Under the link's mutex, any thread.
  bool HoldsTooMuch(const Link& link) const;
  void QueueReceiveNotice(const std::shared_ptr<Link>& link, bool& post);

  // Notice thread.
  void Deliver(const Notice& notice, CorraNotifyFunction callback);

  const Settings settings_;
  const std::shared_ptr<MemoryBudget> budget_;
  BufferPool pool_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::ip::tcp::resolver resolver_;
  asio::steady_timer renotify_timer_;
  std::thread loop_thread_;
  std::thread::id loop_thread_id_;
  std::atomic<bool> stopping_{false};

  std::shared_mutex registry_mutex_;
  std::unordered_map<CorraHandle, std::shared_ptr<Link>> links_;
  std::unordered_map<CorraHandle, std::shared_ptr<Listener>> servers_;

  std::vector<std::uint8_t> read_buffer_;  // event-loop thread only, shared by all links
  NoticeThread notices_;
};

// Process-wide: handles are never reused, also across ExitDLL and InitDLL.
CorraHandle NewHandle();

}  // namespace qardoa::corra
