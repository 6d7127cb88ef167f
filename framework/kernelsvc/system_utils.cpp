#include "framework/kernelsvc/system_utils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include "framework/system/terminal.h"
#include "framework/text/regex.h"

namespace qardoa {

namespace {

constexpr std::uint32_t NmblookupLimit = 60000;

std::string ReverseLookup(const std::string& Address) {
  sockaddr_in addr {};
  addr.sin_family = AF_INET;
  if (::inet_pton(AF_INET, Address.c_str(), &addr.sin_addr) != 1) return {};
  char host[NI_MAXHOST] = {};
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&addr), sizeof addr, host, sizeof host,
                    nullptr, 0, NI_NAMEREQD) != 0)
    return {};
  return host;
}

std::string NetbiosName(const std::string& Address, std::uint32_t Timeout) {
  static const TRegex active(R"(([\w_-]+)\s+\<00\>\ \-\s+\w\ \<ACTIVE\>)", true);
  const std::string program =
      Timeout != 0 ? "timeout " + std::to_string(Timeout) + " nmblookup" : "nmblookup";
  std::string name;
  try {
    RunTerminalCommand(
        program, "-A " + ShellQuote(Address),
        [&](const std::string& Line) {
          if (const auto match = active.Search(Line)) {
            name = (*match)[1];
            return false;
          }
          return true;
        },
        NmblookupLimit);
  } catch (const std::exception&) {  // no answer: no name
  }
  return name;
}

}  // namespace

std::string HImageType::GetExtension(TImageType Value) {
  switch (Value) {
    case itGif:
      return "gif";
    case itBmp:
      return "bmp";
    case itPng:
      return "png";
    case itJpg:
      return "jpg";
    default:
      return {};
  }
}

std::string GetRemoteHostName(const std::string& Address, std::uint32_t Timeout) {
  if (IsLocalHost(Address, false)) return GetHostName();
  std::string name = ReverseLookup(Address);
  if (name.empty()) name = NetbiosName(Address, Timeout);
  return name;
}

std::int64_t GetDirSize(const std::string& Folder) {
  std::int64_t total = 0;
  GetFileList(
      Folder,
      [&total](const std::string& File) {
        const std::int64_t size = FileSizeOrNone(File);
        if (size > 0) total += size;
        return true;
      },
      true);
  return total;
}

TImageType DetectImageType(std::istream& Stream) {
  const auto position = Stream.tellg();
  unsigned char head[4] = {};
  Stream.clear();
  Stream.seekg(0);
  Stream.read(reinterpret_cast<char*>(head), sizeof head);
  const bool full = Stream.gcount() == sizeof head;
  Stream.clear();
  Stream.seekg(position);
  if (!full) return itUnknown;
  if (std::memcmp(head, "GIF", 3) == 0) return itGif;
  if (std::memcmp(head, "BM", 2) == 0) return itBmp;
  if (std::memcmp(head, "\x89PNG", 4) == 0) return itPng;
  if (std::memcmp(head, "\xFF\xD8\xFF\xE0", 4) == 0 ||
      std::memcmp(head, "\xFF\xD8\xFF\xE1", 4) == 0)
    return itJpg;
  return itUnknown;
}

}  // namespace qardoa
