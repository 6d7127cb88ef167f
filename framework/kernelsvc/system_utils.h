// The operating-system routines the kernel shares, beyond those of every framework
// program (framework/system/system_utils.h): the kernel's names for them, reverse lookup of
// a remote host's name, folder sizes and the type of an image from its first bytes.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/system/system_utils.h"

namespace qardoa {

enum TImageType : std::uint8_t { itUnknown, itGif, itBmp, itPng, itJpg };

struct HImageType {
  // "gif", "bmp", "png", "jpg"; empty for itUnknown.
  static std::string GetExtension(TImageType Value);
};

// The same routines under the kernel's names.
inline std::vector<std::string> GetLocalIps(TIPVersion Version) {
  return GetLocalAddresses(Version);
}
inline bool IsLocalHost(const std::string& Host, const std::string& HostName,
                        const std::vector<std::string>& LocalIps, bool EmptyIsLocal) {
  return IsLocalAddress(Host, HostName, LocalIps, EmptyIsLocal);
}
inline bool TryStrToIPv4(std::string_view Text, std::int64_t& Address) {
  return TryTextToIPv4(Text, Address);
}
inline bool FreeLibraryHandle(void* Handle) { return ReleaseLibrary(Handle); }

// This computer's name for a local address; else the name the host database gives the
// address; else the NetBIOS name "nmblookup -A" reports (behind "timeout <Timeout>" when
// Timeout, in seconds, is not 0); else empty.
std::string GetRemoteHostName(const std::string& Address, std::uint32_t Timeout);

// Sum of the sizes of all files below Folder; 0 when it does not exist.
std::int64_t GetDirSize(const std::string& Folder);

// The type by the first four bytes of the stream; its position is kept.
TImageType DetectImageType(std::istream& Stream);

}  // namespace qardoa
