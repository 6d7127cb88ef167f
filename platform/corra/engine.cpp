#include "platform/corra/engine.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <future>

#include "platform/corra/transport_log.h"

namespace qardoa::corra {
namespace {

using asio::ip::tcp;

// What one queued message counts against the queue limit beyond its bytes, so
// that a flood of tiny messages is bounded too.
constexpr std::uint64_t kMessageOverhead = 64;
constexpr std::size_t kReadBufferSize = 64 * 1024;
constexpr std::size_t kReadBytesPerWakeup = 4u << 20;  // then other links get their turn
constexpr std::size_t kDirectReadMin = 16 * 1024;
constexpr std::size_t kWriteBatchFrames = 256;
constexpr std::size_t kWriteBatchBytes = 4u << 20;
// From this size a send goes to the socket at once from the caller's buffer when
// nothing waits before it; smaller ones are gathered by the loop into few writes.
constexpr std::uint32_t kDirectWriteMin = 16 * 1024;
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);

std::atomic<std::uint64_t> g_next_handle{1};

std::uint64_t Cost(const Message& message) { return message.size() + kMessageOverhead; }
std::uint64_t FrameCost(std::uint32_t length) { return kFrameHeaderSize + length + kMessageOverhead; }

enum class WriteResult { kAll, kBlocked, kFailed };

WriteResult Written(ssize_t wrote, int& error) {
  if (wrote >= 0) return WriteResult::kAll;
  error = errno;
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR ? WriteResult::kBlocked : WriteResult::kFailed;
}

// Writes as much of the output queue as the socket takes now, in gathered writes.
// Under the link's mutex; `error` holds errno on kFailed.
WriteResult WriteQueued(Link& link, int& error) {
  while (!link.out_queue.empty()) {
    iovec parts[kWriteBatchFrames];
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (auto it = link.out_queue.begin();
         it != link.out_queue.end() && count < kWriteBatchFrames && bytes < kWriteBatchBytes; ++it) {
      const std::size_t skip = count == 0 ? link.out_front_written : 0;
      parts[count].iov_base = it->bytes.data() + skip;
      parts[count].iov_len = it->bytes.size() - skip;
      bytes += parts[count].iov_len;
      ++count;
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    const ssize_t wrote = ::sendmsg(link.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    const WriteResult result = Written(wrote, error);
    if (result != WriteResult::kAll) {
      if (error == EINTR) continue;
      return result;
    }
    auto left = static_cast<std::size_t>(wrote);
    while (left > 0) {
      const std::size_t rest = link.out_queue.front().bytes.size() - link.out_front_written;
      if (left < rest) {
        link.out_front_written += left;
        break;
      }
      left -= rest;
      link.FrameWritten();
    }
  }
  return WriteResult::kAll;
}

std::string AddressText(std::uint32_t address_be, std::uint16_t port_be) {
  char text[INET_ADDRSTRLEN] = "?";
  in_addr address{};
  address.s_addr = address_be;
  inet_ntop(AF_INET, &address, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(port_be));
}

unsigned long long Id(CorraHandle handle) { return static_cast<unsigned long long>(handle); }

bool Accepts(Want want, LinkKind kind) {
  if (want == Want::kAny) return true;
  return (want == Want::kServer) == (kind == LinkKind::kServer);
}

}  // namespace

CorraHandle NewHandle() {
  for (;;) {
    const std::uint64_t handle = g_next_handle.fetch_add(1);
    // Some callers keep handles in 32 bits and read 0 or 0xFFFFFFFF as failure.
    const auto low = static_cast<std::uint32_t>(handle);
    if (low != 0 && low != 0xFFFFFFFFu) return handle;
  }
}

Link::Link(asio::io_context& io, CorraHandle handle, LinkKind kind, FrameReader reader,
           std::shared_ptr<MemoryBudget> budget, BufferPool& pool)
    : handle(handle),
      kind(kind),
      socket(io),
      timer(io),
      reader(std::move(reader)),
      budget_(std::move(budget)),
      pool_(pool) {}

Link::~Link() {
  budget_->Give(in_bytes + out_bytes);
  if (in_bytes != 0) budget_->HolderGone();
}

void Link::AddReceived(Message payload) {
  const std::uint64_t cost = Cost(payload);
  if (in_bytes == 0) budget_->HolderAdded();
  in_bytes += cost;
  budget_->Take(cost);
  in_queue.push_back(std::move(payload));
}

Message Link::TakeFirstReceived() {
  Message first = std::move(in_queue.front());
  in_queue.pop_front();
  const std::uint64_t cost = std::min(in_bytes, Cost(first));
  in_bytes -= cost;
  budget_->Give(cost);
  if (in_bytes == 0) budget_->HolderGone();
  return first;
}

void Link::AddOutgoing(Outgoing frame) {
  out_bytes += frame.cost;
  out_queue.push_back(std::move(frame));
}

void Link::FrameWritten() {
  const std::uint64_t cost = std::min(out_bytes, out_queue.front().cost);
  out_bytes -= cost;
  budget_->Give(cost);
  pool_.Give(std::move(out_queue.front().bytes));
  out_queue.pop_front();
  out_front_written = 0;
}

void Link::DropOutgoing() {
  budget_->Give(out_bytes);
  out_bytes = 0;
  out_queue.clear();
  out_front_written = 0;
}

Engine::Engine(Settings settings)
    : settings_(std::move(settings)),
      budget_(std::make_shared<MemoryBudget>(settings_.process_limit)),
      work_(asio::make_work_guard(io_)),
      resolver_(io_),
      renotify_timer_(io_),
      read_buffer_(kReadBufferSize),
      notices_([this](const Notice& notice, CorraNotifyFunction callback) { Deliver(notice, callback); }) {}

Engine::~Engine() { Shutdown(); }

void Engine::Start() {
  notices_.Start();
  loop_thread_ = std::thread([this] {
    for (;;) {
      try {
        io_.run();
        return;
      } catch (const std::exception& e) {
        LogLine("event loop: %s", e.what());
      }
    }
  });
  loop_thread_id_ = loop_thread_.get_id();
  asio::post(io_, [this] { ArmRenotify(); });
}

bool Engine::OnOwnThread() const {
  return notices_.OnThread() || std::this_thread::get_id() == loop_thread_id_;
}

void Engine::Shutdown() {
  if (stopping_.exchange(true)) return;
  notices_.Stop();
  if (loop_thread_.joinable()) {
    asio::post(io_, [this] {
      CloseAll();
      io_.stop();
    });
    loop_thread_.join();
  }
  std::unique_lock lock(registry_mutex_);
  links_.clear();
  servers_.clear();
}

void Engine::CloseAll() {
  std::vector<std::shared_ptr<Link>> links;
  std::vector<std::shared_ptr<Listener>> servers;
  {
    std::shared_lock lock(registry_mutex_);
    for (auto& [handle, link] : links_) links.push_back(link);
    for (auto& [handle, server] : servers_) servers.push_back(server);
  }
  asio::error_code ignored;
  for (auto& server : servers) {
    server->stopped = true;
    server->acceptor.close(ignored);
    server->retry_timer.cancel();
  }
  renotify_timer_.cancel();
  for (auto& link : links) {
    ++link->generation;
    {
      std::lock_guard lock(link->mutex);
      link->Disconnect();
    }
    link->socket.close(ignored);
    link->timer.cancel();
  }
  resolver_.cancel();
}

void Engine::RunOnLoop(std::function<void()> work) {
  if (std::this_thread::get_id() == loop_thread_id_) {
    work();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  asio::post(io_, [work = std::move(work), done] {
    work();
    done->set_value();
  });
  // Shutdown stops the loop with this work possibly still queued.
  while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (stopping_) return;
  }
}

std::shared_ptr<Link> Engine::NewLink(LinkKind kind) {
  return std::make_shared<Link>(io_, NewHandle(), kind, NewReader(), budget_, pool_);
}

std::shared_ptr<Link> Engine::FindLink(CorraHandle handle, Want want) {
  std::shared_lock lock(registry_mutex_);
  const auto found = links_.find(handle);
  if (found == links_.end() || !Accepts(want, found->second->kind)) return nullptr;
  return found->second;
}

// ---- servers -------------------------------------------------------------

CorraHandle Engine::StartServer(std::int32_t port) {
  if (port < 0 || port > 65535 || stopping_) return 0;
  asio::error_code error;
  const asio::ip::address_v4 address = asio::ip::make_address_v4(settings_.listen_host, error);
  if (error) {
    LogLine("listen address \"%s\" is not an IPv4 address", settings_.listen_host.c_str());
    return 0;
  }
  auto listener = std::make_shared<Listener>(io_, NewHandle());
  tcp::acceptor& acceptor = listener->acceptor;
  const tcp::endpoint endpoint(address, static_cast<std::uint16_t>(port));
  acceptor.open(tcp::v4(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  tcp::endpoint bound;
  if (!error) bound = acceptor.local_endpoint(error);
  if (error) {
    LogLine("server on %s:%d not started: %s", settings_.listen_host.c_str(), port, error.message().c_str());
    return 0;
  }
  listener->address = htonl(bound.address().to_v4().to_uint());
  listener->port = htons(bound.port());
  {
    std::unique_lock lock(registry_mutex_);
    if (stopping_) return 0;
    servers_[listener->handle] = listener;
  }
  asio::post(io_, [this, listener] { Accept(listener); });
  LogLine("server %llu listening on %s", Id(listener->handle),
          AddressText(listener->address, listener->port).c_str());
  return listener->handle;
}

std::int32_t Engine::StopServer(CorraHandle server) {
  std::shared_ptr<Listener> listener;
  {
    std::unique_lock lock(registry_mutex_);
    const auto found = servers_.find(server);
    if (found == servers_.end()) return CORRA_E_HANDLE;
    listener = found->second;
    servers_.erase(found);
  }
  listener->stopped = true;
  // Waits, so that the port is free again when this returns.
  RunOnLoop([this, listener] {
    asio::error_code ignored;
    listener->acceptor.close(ignored);
    listener->retry_timer.cancel();
    const std::vector<CorraHandle> handles(listener->links.begin(), listener->links.end());
    for (const CorraHandle handle : handles) {
      if (auto link = FindLink(handle, Want::kServer)) Lose(link, "server stopped");
    }
    listener->links.clear();
  });
  LogLine("server %llu stopped", Id(server));
  return CORRA_OK;
}

CorraHandle Engine::ConnectionOwner(CorraHandle handle) {
  const auto link = FindLink(handle, Want::kServer);
  return link ? link->owner : 0;
}

std::int32_t Engine::KillConnection(CorraHandle handle) {
  const auto link = FindLink(handle, Want::kServer);
  if (!link) return CORRA_E_HANDLE;
  {
    std::lock_guard lock(link->mutex);
    link->Disconnect();  // later sends fail at once
    link->DropOutgoing();
  }
  asio::post(io_, [this, link] { Lose(link, "closed by this side"); });
  return CORRA_OK;
}

void Engine::Accept(const std::shared_ptr<Listener>& listener) {
  if (listener->stopped) return;
  auto socket = std::make_shared<tcp::socket>(io_);
  listener->acceptor.async_accept(*socket, [this, listener, socket](const asio::error_code& error) {
    OnAccepted(listener, std::move(*socket), error);
  });
}

void Engine::OnAccepted(const std::shared_ptr<Listener>& listener, tcp::socket socket,
                        const asio::error_code& error) {
  if (listener->stopped || stopping_) return;
  if (error) {
    if (error == asio::error::operation_aborted) return;
    // Out of descriptors and the like: try again shortly instead of spinning.
    LogLine("server %llu: accept failed: %s", Id(listener->handle), error.message().c_str());
    listener->retry_timer.expires_after(kAcceptRetryDelay);
    listener->retry_timer.async_wait([this, listener](const asio::error_code& timer_error) {
      if (!timer_error) Accept(listener);
    });
    return;
  }
  auto link = NewLink(LinkKind::kServer);
  link->owner = listener->handle;
  link->listener = listener;
  link->socket = std::move(socket);
  if (PrepareSocket(*link)) {
    {
      std::unique_lock lock(registry_mutex_);
      links_[link->handle] = link;
    }
    listener->links.insert(link->handle);
    LogLine("link %llu accepted from %s", Id(link->handle),
            AddressText(link->peer_address, link->peer_port).c_str());
    notices_.Post({CORRA_SERVER_EVENT_CONNECT, link});
    StartRead(link);
  }
  Accept(listener);
}

// ---- clients -------------------------------------------------------------

CorraHandle Engine::StartClient(const char* host, std::int32_t port) {
  constexpr std::size_t kMaxHostLength = 1024;
  if (host == nullptr || *host == '\0' || strnlen(host, kMaxHostLength + 1) > kMaxHostLength) return 0;
  if (port <= 0 || port > 65535 || stopping_) return 0;
  auto link = NewLink(LinkKind::kClient);
  link->host = host;
  link->port = static_cast<std::uint16_t>(port);
  {
    std::unique_lock lock(registry_mutex_);
    if (stopping_) return 0;
    links_[link->handle] = link;
  }
  asio::post(io_, [this, link] { Connect(link); });
  LogLine("client %llu to %s:%d started", Id(link->handle), link->host.c_str(), port);
  return link->handle;
}

std::int32_t Engine::StopClient(CorraHandle handle) {
  std::shared_ptr<Link> link;
  {
    std::unique_lock lock(registry_mutex_);
    const auto found = links_.find(handle);
    if (found == links_.end() || found->second->kind != LinkKind::kClient) return CORRA_E_HANDLE;
    link = found->second;
    links_.erase(found);
  }
  {
    std::lock_guard lock(link->mutex);
    link->stopped = true;
    link->Disconnect();
    link->DropOutgoing();
  }
  asio::post(io_, [link] {
    ++link->generation;
    asio::error_code ignored;
    link->socket.close(ignored);
    link->timer.cancel();
  });
  LogLine("client %llu stopped", Id(handle));
  return CORRA_OK;
}

void Engine::Connect(const std::shared_ptr<Link>& link) {
  if (stopping_) return;
  {
    std::lock_guard lock(link->mutex);
    if (link->stopped) return;
  }
  const std::uint64_t generation = ++link->generation;
  link->timer.expires_after(settings_.connect_timeout);
  link->timer.async_wait([this, link, generation](const asio::error_code& error) {
    if (error || generation != link->generation) return;
    RetryLater(link, "connect timed out");
  });
  asio::error_code error;
  const asio::ip::address_v4 address = asio::ip::make_address_v4(link->host, error);
  if (!error) {
    link->socket.async_connect(tcp::endpoint(address, link->port),
                               [this, link, generation](const asio::error_code& connect_error) {
                                 OnConnected(link, generation, connect_error);
                               });
    return;
  }
  resolver_.async_resolve(tcp::v4(), link->host, std::to_string(link->port),
                          [this, link, generation](const asio::error_code& resolve_error,
                                                   const tcp::resolver::results_type& endpoints) {
                            if (generation != link->generation) return;
                            if (resolve_error || endpoints.empty()) {
                              RetryLater(link, "cannot resolve " + link->host);
                              return;
                            }
                            ConnectTo(link, generation, endpoints);
                          });
}

void Engine::ConnectTo(const std::shared_ptr<Link>& link, std::uint64_t generation,
                       const tcp::resolver::results_type& endpoints) {
  asio::async_connect(link->socket, endpoints,
                      [this, link, generation](const asio::error_code& error, const tcp::endpoint&) {
                        OnConnected(link, generation, error);
                      });
}

void Engine::OnConnected(const std::shared_ptr<Link>& link, std::uint64_t generation,
                         const asio::error_code& error) {
  if (generation != link->generation || stopping_) return;
  link->timer.cancel();
  if (error) {
    RetryLater(link, error.message());
    return;
  }
  link->reader = NewReader();
  if (!PrepareSocket(*link)) {
    RetryLater(link, "connection lost at once");
    return;
  }
  {
    std::lock_guard lock(link->mutex);
    if (link->stopped) return;
    link->read_paused = HoldsTooMuch(*link);
  }
  LogLine("client %llu connected to %s", Id(link->handle),
          AddressText(link->peer_address, link->peer_port).c_str());
  notices_.Post({CORRA_CLIENT_EVENT_CONNECT, link});
  StartRead(link);
}

void Engine::RetryLater(const std::shared_ptr<Link>& link, const std::string& why) {
  const std::uint64_t generation = ++link->generation;
  {
    std::lock_guard lock(link->mutex);
    link->Disconnect();
  }
  asio::error_code ignored;
  link->socket.close(ignored);
  LogLine("client %llu to %s:%u: %s; next try in %lld ms", Id(link->handle), link->host.c_str(),
          static_cast<unsigned>(link->port), why.c_str(),
          static_cast<long long>(settings_.reconnect_delay.count()));
  link->timer.expires_after(settings_.reconnect_delay);
  link->timer.async_wait([this, link, generation](const asio::error_code& error) {
    if (!error && generation == link->generation) Connect(link);
  });
}

// ---- both kinds ------------------------------------------------------------

bool Engine::PrepareSocket(Link& link) {
  asio::error_code error;
  link.socket.set_option(tcp::no_delay(true), error);
  link.socket.set_option(asio::socket_base::keep_alive(true), error);
  link.socket.non_blocking(true, error);
  if (error) return false;
  const tcp::endpoint peer = link.socket.remote_endpoint(error);
  if (error) return false;  // the peer is already gone
  std::lock_guard lock(link.mutex);
  link.connected = true;
  link.fd = link.socket.native_handle();
  link.ever_connected = true;
  link.peer_address = htonl(peer.address().to_v4().to_uint());
  link.peer_port = htons(peer.port());
  return true;
}

void Engine::StartRead(const std::shared_ptr<Link>& link) {
  if (link->read_armed) return;
  {
    std::lock_guard lock(link->mutex);
    if (!link->connected || link->read_paused) return;
  }
  link->read_armed = true;
  const std::uint64_t generation = link->generation;
  link->socket.async_wait(tcp::socket::wait_read, [this, link, generation](const asio::error_code& error) {
    if (generation != link->generation) return;
    link->read_armed = false;
    if (error) {
      if (error != asio::error::operation_aborted) Lose(link, error.message());
      return;
    }
    ReadReady(link);
  });
}

void Engine::ReadReady(const std::shared_ptr<Link>& link) {
  std::vector<Message> payloads;
  std::string lost;
  bool more = true;
  std::size_t total = 0;
  const int fd = link->socket.native_handle();
  while (more && total < kReadBytesPerWakeup) {
    // The rest of a body under way goes straight into its message; what follows
    // it into the shared scratch area. Around large messages only up to the next
    // header: another large one likely follows, and its body too should go
    // straight into its own message rather than through the scratch area.
    const std::span<std::uint8_t> body = link->reader.BodySpace();
    std::size_t scratch = read_buffer_.size();
    if (link->reader.recent_length() >= kDirectReadMin)
      scratch = body.empty() ? kFrameHeaderSize - link->reader.pending_bytes() : kFrameHeaderSize;
    iovec parts[2] = {{body.data(), body.size()}, {read_buffer_.data(), scratch}};
    iovec* first = body.empty() ? parts + 1 : parts;
    const int count = body.empty() ? 1 : 2;
    const std::size_t asked = body.size() + scratch;
    const ssize_t got = ::readv(fd, first, count);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) lost = std::strerror(errno);
      break;
    }
    if (got == 0) {
      lost = "closed by peer";
      break;
    }
    const auto size = static_cast<std::size_t>(got);
    total += size;
    more = size == asked;  // a short read emptied the socket
    const std::size_t direct = std::min(size, body.size());
    link->reader.BodyFilled(direct, payloads);
    if (link->reader.Feed(read_buffer_.data(), size - direct, payloads) == FrameReader::Status::kOversize) {
      lost = "frame of " + std::to_string(link->reader.oversize_length()) + " bytes refused, the cap is " +
             std::to_string(settings_.max_frame);
      break;
    }
    if (!Receive(link, payloads)) {
      more = false;
      break;
    }
  }
  if (!payloads.empty()) Receive(link, payloads);
  // Once per wake-up: the notice thread then takes a whole batch at a time.
  if (total != 0) NotifyReceived(link);
  if (!lost.empty()) {
    Lose(link, lost);
    return;
  }
  StartRead(link);
}

// Queues what the bytes completed. False when the link should stop reading.
bool Engine::Receive(const std::shared_ptr<Link>& link, std::vector<Message>& payloads) {
  std::lock_guard lock(link->mutex);
  if (link->closed || link->stopped) {
    payloads.clear();
    return false;
  }
  for (Message& payload : payloads) link->AddReceived(std::move(payload));
  payloads.clear();
  if (HoldsTooMuch(*link)) link->read_paused = true;
  return !link->read_paused;
}

// New bytes arrived: the receiver hears while messages wait, also when the
// bytes completed none.
void Engine::NotifyReceived(const std::shared_ptr<Link>& link) {
  bool post = false;
  {
    std::lock_guard lock(link->mutex);
    QueueReceiveNotice(link, post);
  }
  if (post) {
    notices_.Post({link->kind == LinkKind::kServer ? CORRA_SERVER_EVENT_RECEIVE : CORRA_CLIENT_EVENT_RECEIVE,
                   link});
  }
}

bool Engine::HoldsTooMuch(const Link& link) const {
  if (link.in_bytes >= settings_.queue_limit) return true;
  return budget_->Full() && link.in_bytes >= budget_->Share();
}

void Engine::QueueReceiveNotice(const std::shared_ptr<Link>& link, bool& post) {
  if (link->in_queue.empty() || link->receive_notice_queued || link->closed || link->stopped) return;
  link->receive_notice_queued = true;
  post = true;
}

// A receiver may let notices pass without picking: every link still holding
// messages hears again, and one that stopped reading for the process limit reads
// again once it may.
void Engine::Renotify() {
  std::vector<std::shared_ptr<Link>> links;
  {
    std::shared_lock lock(registry_mutex_);
    links.reserve(links_.size());
    for (auto& [handle, link] : links_) links.push_back(link);
  }
  for (const auto& link : links) {
    bool post = false;
    bool resume = false;
    {
      std::lock_guard lock(link->mutex);
      QueueReceiveNotice(link, post);
      if (link->read_paused && link->connected && !HoldsTooMuch(*link)) {
        link->read_paused = false;
        resume = true;
      }
    }
    if (post) {
      notices_.Post({link->kind == LinkKind::kServer ? CORRA_SERVER_EVENT_RECEIVE : CORRA_CLIENT_EVENT_RECEIVE,
                     link});
    }
    if (resume) StartRead(link);
  }
  ArmRenotify();
}

void Engine::ArmRenotify() {
  if (stopping_) return;
  renotify_timer_.expires_after(settings_.renotify_interval);
  renotify_timer_.async_wait([this](const asio::error_code& error) {
    if (!error && !stopping_) Renotify();
  });
}

void Engine::Lose(const std::shared_ptr<Link>& link, const std::string& why) {
  ++link->generation;
  link->read_armed = false;
  bool was_connected = false;
  bool stopped = false;
  bool already_closed = false;
  {
    std::lock_guard lock(link->mutex);
    was_connected = link->connected;
    link->Disconnect();
    link->DropOutgoing();
    link->flush_pending = false;
    stopped = link->stopped;
    if (link->kind == LinkKind::kServer) {
      already_closed = link->closed;
      link->closed = true;
    }
  }
  asio::error_code ignored;
  link->socket.close(ignored);
  link->timer.cancel();
  link->reader = NewReader();
  if (already_closed) return;
  if (link->kind == LinkKind::kServer) {
    if (auto listener = link->listener.lock()) listener->links.erase(link->handle);
    LogLine("link %llu closed: %s", Id(link->handle), why.c_str());
    notices_.Post({CORRA_SERVER_EVENT_DISCONNECT, link});
    return;
  }
  if (stopped) return;
  if (was_connected) notices_.Post({CORRA_CLIENT_EVENT_DISCONNECT, link});
  RetryLater(link, "connection lost: " + why);
}

std::int32_t Engine::Send(CorraHandle handle, Want want, const void* data, std::uint32_t length) {
  if (data == nullptr || length == 0) return CORRA_E_ARGUMENT;
  if (length > settings_.max_frame) return CORRA_E_TOO_LARGE;
  const auto link = FindLink(handle, want);
  if (!link) return CORRA_E_HANDLE;
  const std::uint64_t cost = FrameCost(length);
  const bool direct = length >= kDirectWriteMin;
  Message frame;
  if (!direct) frame = MakeFrame(data, length);  // copied outside the lock
  bool post = false;
  {
    std::lock_guard lock(link->mutex);
    if (!link->connected) return CORRA_E_OFFLINE;
    // An empty queue takes any message the cap allows.
    if (link->out_bytes != 0 && link->out_bytes + cost > settings_.queue_limit) return CORRA_E_QUEUE_FULL;
    if (!budget_->TryTake(cost)) return CORRA_E_QUEUE_FULL;
    std::size_t written = 0;
    if (direct) {
      // The caller's thread writes what waits and then this frame, header and body
      // in one gathered write from the caller's buffer; only what the socket does
      // not take now is copied.
      // A failed write leaves the frame queued: the loop's flush meets the error
      // and closes the link.
      int error = 0;
      const bool failed = !link->out_queue.empty() && WriteQueued(*link, error) == WriteResult::kFailed;
      if (link->out_queue.empty() && !failed) {
        std::uint8_t header[kFrameHeaderSize];
        EncodeFrameHeader(length, header);
        iovec parts[2] = {{header, sizeof header}, {const_cast<void*>(data), length}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = 2;
        ssize_t wrote = 0;
        do {
          wrote = ::sendmsg(link->fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (wrote < 0 && errno == EINTR);
        if (wrote > 0) written = static_cast<std::size_t>(wrote);
      }
      if (written == kFrameHeaderSize + length) {
        budget_->Give(cost);
        return CORRA_OK;
      }
      frame = pool_.Take(kFrameHeaderSize + length - written);
      std::uint8_t* out = frame.data();
      for (std::size_t at = written; at < kFrameHeaderSize; ++at) *out++ = static_cast<std::uint8_t>(length >> (8 * at));
      const std::size_t body_done = written > kFrameHeaderSize ? written - kFrameHeaderSize : 0;
      std::memcpy(out, static_cast<const std::uint8_t*>(data) + body_done, length - body_done);
    }
    link->AddOutgoing({std::move(frame), cost});
    if (!link->flush_pending) {
      link->flush_pending = true;
      post = true;
    }
  }
  if (post) PostFlush(link);
  return CORRA_OK;
}

// A flush that runs after the connection changed finds the link offline, or
// writes what the new connection queued: either way no harm.
void Engine::PostFlush(const std::shared_ptr<Link>& link) {
  asio::post(io_, [this, link] { Flush(link); });
}

// The loop's part of writing: what senders left queued, then a wait until the
// socket takes more.
void Engine::Flush(const std::shared_ptr<Link>& link) {
  if (stopping_) return;
  int error = 0;
  WriteResult result = WriteResult::kAll;
  {
    std::lock_guard lock(link->mutex);
    if (!link->connected) {
      link->flush_pending = false;
      return;
    }
    result = WriteQueued(*link, error);
    if (result == WriteResult::kAll) {
      link->flush_pending = false;
      return;
    }
    link->flush_pending = result == WriteResult::kBlocked;
  }
  if (result == WriteResult::kFailed) {
    Lose(link, std::strerror(error));
    return;
  }
  const std::uint64_t generation = link->generation;
  link->socket.async_wait(tcp::socket::wait_write, [this, link, generation](const asio::error_code& wait_error) {
    if (generation != link->generation) return;
    if (wait_error) {
      if (wait_error != asio::error::operation_aborted) Lose(link, wait_error.message());
      return;
    }
    Flush(link);
  });
}

std::int32_t Engine::Pick(CorraHandle handle, Want want, void* buffer, std::uint32_t* length) {
  if (length == nullptr) return CORRA_E_ARGUMENT;
  const auto link = FindLink(handle, want);
  if (!link) return CORRA_E_HANDLE;
  bool resume = false;
  Message first;
  {
    std::lock_guard lock(link->mutex);
    if (link->in_queue.empty()) {
      *length = 0;
      return 0;
    }
    const Message& next = link->in_queue.front();
    // Too small: the length tells what the message needs; it stays first in line.
    if (next.size() > *length) {
      *length = static_cast<std::uint32_t>(next.size());
      return 0;
    }
    if (buffer == nullptr && !next.empty()) return CORRA_E_ARGUMENT;
    first = link->TakeFirstReceived();
    ++link->picked;
    // Below the limit again: the peer may send on at once.
    if (link->read_paused && !HoldsTooMuch(*link)) {
      link->read_paused = false;
      resume = link->connected;
    }
  }
  if (resume) asio::post(io_, [this, link] { StartRead(link); });
  if (!first.empty()) std::memcpy(buffer, first.data(), first.size());  // outside the lock: the loop goes on
  *length = static_cast<std::uint32_t>(first.size());
  pool_.Give(std::move(first));
  return CORRA_OK;
}

std::int32_t Engine::LinkInfo(CorraHandle handle, void* record) {
  if (record == nullptr) return CORRA_E_ARGUMENT;
  auto* bytes = static_cast<std::uint8_t*>(record);
  const std::int32_t size = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                                      (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                                      (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                                      (static_cast<std::uint32_t>(bytes[3]) << 24));
  if (size < CORRA_LINK_INFO_PORT_OFFSET + 2) return CORRA_E_ARGUMENT;
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  if (const auto link = FindLink(handle, Want::kAny)) {
    std::lock_guard lock(link->mutex);
    if (!link->ever_connected) return CORRA_E_OFFLINE;
    address = link->peer_address;
    port = link->peer_port;
  } else {
    std::shared_lock lock(registry_mutex_);
    const auto found = servers_.find(handle);
    if (found == servers_.end()) return CORRA_E_HANDLE;
    address = found->second->address;
    port = found->second->port;
  }
  // Both already in network byte order: the first octet lands first.
  std::memcpy(bytes + CORRA_LINK_INFO_ADDR_OFFSET, &address, sizeof address);
  std::memcpy(bytes + CORRA_LINK_INFO_PORT_OFFSET, &port, sizeof port);
  return CORRA_OK;
}

std::int32_t Engine::QueueSize(CorraHandle handle) {
  const auto link = FindLink(handle, Want::kAny);
  if (!link) return CORRA_E_HANDLE;
  std::lock_guard lock(link->mutex);
  return static_cast<std::int32_t>(std::min<std::size_t>(link->in_queue.size(), INT32_MAX));
}

// ---- notices ---------------------------------------------------------------

void Engine::Deliver(const Notice& notice, CorraNotifyFunction callback) {
  Link& link = *notice.link;
  const bool receive =
      notice.event == CORRA_SERVER_EVENT_RECEIVE || notice.event == CORRA_CLIENT_EVENT_RECEIVE;
  std::uint64_t picked_before = 0;
  {
    std::lock_guard lock(link.mutex);
    if (link.stopped) return;
    if (receive) {
      // Cleared first: data arriving during the callback raises a new notice.
      link.receive_notice_queued = false;
      picked_before = link.picked;
    }
  }
  if (callback != nullptr) {
    try {
      callback(notice.event, link.handle);
    } catch (...) {
      LogLine("notification function failed on event %d, link %llu", notice.event, Id(link.handle));
    }
  }
  if (notice.event == CORRA_SERVER_EVENT_DISCONNECT) {
    std::unique_lock lock(registry_mutex_);
    const auto found = links_.find(link.handle);
    if (found != links_.end() && found->second == notice.link) links_.erase(found);
    return;
  }
  if (!receive) return;
  // A callback that picked some but left the rest (it stops after one large
  // message, say) hears again at once; one that picked nothing hears again when
  // new bytes arrive or on the next renotify round.
  bool again = false;
  {
    std::lock_guard lock(link.mutex);
    if (!link.in_queue.empty() && link.picked != picked_before && !link.receive_notice_queued &&
        !link.closed && !link.stopped) {
      link.receive_notice_queued = true;
      again = true;
    }
  }
  try {
    if (again) notices_.Post({notice.event, notice.link});
  } catch (...) {
    LogLine("link %llu: receive notice lost", Id(link.handle));
  }
}

}  // namespace qardoa::corra
