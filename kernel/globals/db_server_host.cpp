#include "kernel/globals/db_server_host.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>

namespace qardoa::krn {

std::atomic<std::int64_t> SqlStatementCount{0};

namespace {

std::mutex DbServerHostLock;
std::string DbServerAddressText;
std::string DbServerNameText;

}  // namespace

std::string ResolveIPv4ToHostText(const std::string& Address) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  if (::inet_pton(AF_INET, Address.c_str(), &socketAddress.sin_addr) != 1) return {};
  char host[NI_MAXHOST] = {};
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress, host,
                    sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
    return {};
  return host;
}

std::string GetDbServerAddress() {
  std::lock_guard lock(DbServerHostLock);
  return DbServerAddressText;
}

std::string GetDbServerName() {
  std::lock_guard lock(DbServerHostLock);
  return DbServerNameText;
}

void SetDbServerHost(const std::string& Server) {
  std::string address;
  std::string name;
  if (IsDottedIPv4(Server)) {
    address = Server;
    name = ResolveIPv4ToHostText(Server);
  } else {
    name = Server;
    std::string scratch;
    address = ResolveHostToIPv4Text(scratch, Server);
  }
  std::lock_guard lock(DbServerHostLock);
  DbServerAddressText = std::move(address);
  DbServerNameText = std::move(name);
}

}  // namespace qardoa::krn
