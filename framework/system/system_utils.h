// Small operating-system routines of every framework program: disk facts of a folder,
// free-space checks, unique file names, host name and local addresses, whether a host
// names this computer, IPv4 text, folder walking, path normalisation, opening a file with
// retries, library versions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/system/wait_result.h"

namespace qardoa {

// Disk usage of the file system that holds a path.
struct TPathinfo {
  std::string fName;
  std::string fPath;
  TDateTime fTimestamp = 0;
  std::int64_t fFreeSpace = -1;
  std::int64_t fTotalSpace = -1;
  std::string fHostName;
  std::string fDrive;       // mount point
  std::string fVolume;      // device or file-system source
  std::string fFileSystem;  // file-system type

  // Asks "df" for APath, or for its nearest existing parent; never raises (the sizes stay
  // -1 when nothing answered). With Recurse false and APath "/", only "/" is tried.
  static TPathinfo Create(const std::string& APath, const std::string& AName, bool Recurse);
};
using TPathinfoArray = std::vector<TPathinfo>;

struct TLibVer {
  std::uint16_t fMajor = 0;
  std::uint16_t fMinor = 0;
  std::uint16_t fRevision = 0;
  std::uint16_t fBuild = 0;

  static TLibVer Create(std::uint16_t aMajor, std::uint16_t aMinor, std::uint16_t aRevision,
                        std::uint16_t aBuild);
  // Major in bits 24-31, minor 16-23, revision 8-15, build 0-7.
  static TLibVer Create(std::uint32_t aVersion);
  // Negative when this version is lower, positive when higher, 0 when equal.
  std::int32_t CompareVersion(const TLibVer& aOtherVer) const;
  // "%d.%d.%d.%d"
  std::string VersionToString() const;
};

enum class TIPVersion : std::uint8_t { ipv4 };

// Placed around calls into loaded libraries; does nothing here.
struct TConsoleIsolationContext {
  bool fActive = false;
};

// The name itself when such a file exists, else "/bin/" or "/sbin/" + name when that
// exists, else the bare name.
std::string FindSystemTool(const std::string& Name);
// The host name (one character per byte), empty when it cannot be read.
std::string GetHostName();
// Size of the file (links followed), -1 when it does not exist.
std::int64_t FileSizeOrNone(const std::string& Path);
// Bytes available to ordinary users on Path's file system; raises ESystemException.
std::int64_t DiskFreeSpace(const std::string& Path);
// Raises EInsufficientDiskSpaceException when fewer than Needed bytes are free.
void CheckDiskFreeSpace(const std::string& Path, std::int64_t Needed);
// Folder + Name + 32 upper-case hex digits of a new GUID, not naming an existing file.
std::string UniqueGuidFileName(const std::string& Name, const std::string& Folder);
// Prefix + a random "xxxxxxxx.xxx" name, not naming an existing file.
std::string UniqueRandomFileName(const std::string& Prefix);
// A free name beside the file: its folder, its name + "~", a GUID.
std::string UniqueSiblingFileName(const std::string& Path);
// IPv4 addresses of the interfaces, loopback and no-ARP ones left out, in system order.
std::vector<std::string> GetLocalAddresses(TIPVersion Version);
// The first of GetLocalAddresses, or Default.
std::string GetLocalIp(TIPVersion Version, const std::string& Default);
// Host (trimmed) is local when empty and EmptyIsLocal, a loopback name or address, the
// host name in any letter case, or one of Addresses.
bool IsLocalAddress(const std::string& Host, const std::string& HostName,
                    const std::vector<std::string>& Addresses, bool EmptyIsLocal);
bool IsLocalHost(const std::string& Host, bool EmptyIsLocal);

// Offers every file of Folder (and of its sub-folders when Recursive) to Predicate as a
// full path; a false answer ends the walk quietly. Nothing happens for a missing folder.
using TFilePredicate = std::function<bool(const std::string& FileName)>;
void GetFileList(const std::string& Folder, const TFilePredicate& Predicate, bool Recursive);

// "\" becomes "/", doubled "/" collapse; with Trailing a final "/" is added when missing.
std::string NormalizePath(const std::string& Path, bool Trailing);

struct TFileCloser {
  void operator()(std::FILE* File) const noexcept { std::fclose(File); }
};
using TFileStream = std::unique_ptr<std::FILE, TFileCloser>;
// One attempt to open a file: the stream, or none with errno set.
using TFileOpener = std::function<std::FILE*(const std::string& FileName, const char* Mode)>;

// Opens FileName with the fopen Mode, trying again after Delay ms up to Retries times;
// a missing file gives none at once. When every attempt failed: raises the last error
// (EOSError) with Raise, else none.
TFileStream OpenFileStreamRetry(const std::string& FileName, std::uint32_t Retries,
                                const char* Mode, std::uint32_t Delay, bool Raise);
TFileStream OpenFileStreamRetry(const std::string& FileName, std::uint32_t Retries,
                                const char* Mode, std::uint32_t Delay, bool Raise,
                                const TFileOpener& Opener);

// Creates Folder with its parents (mode 0775); raises EOSError with " (<folder>)" added.
void ForceDirectoriesOrRaise(const std::string& Folder);
bool IsByteValue(std::uint32_t Value, std::uint8_t& Byte);
// A dotted quad inside Text with exactly four numbers: the first in the lowest byte.
bool TryTextToIPv4(std::string_view Text, std::int64_t& Address);
// dlclose; true also for a null handle.
bool ReleaseLibrary(void* Handle);

}  // namespace qardoa
