// This computer and the network: host names, the local IPv4 addresses from "ip address",
// a reachability test by ping, and memory figures from /proc. Commands run through the
// framework's command runner; none takes text from outside but Ping's host, which must be a
// dotted IPv4 address or a plain host name. No routine raises.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa::krn {

// The kernel setting UseOnlyOwnHw, copied by the start: only the branch of this kernel's
// computer object is its own equipment.
extern std::atomic<bool> KrnUseOnlyOwnHw;
// The kernel computer's own IPv4 address (first octet in the lowest byte), found at start;
// 0 until then.
extern std::atomic<std::uint32_t> KrnThisAddress;

// This computer's host name (at most 255 characters); empty when it cannot be read.
std::string GetHostNameStr();
// The first IPv4 address HostName resolves to as "%d.%d.%d.%d"; empty when it does not.
std::string GetHostAddressText(const std::string& HostName);
// The computer name of a dotted IPv4 address by reverse lookup; empty when none is found
// or the text is no address. May wait as long as the name service does.
std::string NameToIPAddress(const std::string& Address);

// The first address of a "scope global" inet line of "ip address", first octet in the
// lowest byte; 0 when the command fails or no line has one.
std::uint32_t GetLocalIPAddress();
// Every IPv4 address of the "inet" lines of "ip address", loop-back included, in order.
void GetLocalIPAddresses(std::vector<std::string>& Addresses);
// The same scans over an output already read.
std::uint32_t LocalIPAddressOf(const std::string& Output);
std::vector<std::string> LocalIPAddressesOf(const std::string& Output);

// A host Ping accepts: a dotted IPv4 address, or a name of letters, digits, "." and "-"
// that does not start with "-".
bool PingHostAccepted(std::string_view Host);
// Runs "ping -c 1 -W <TimeoutSec> <Host>": true when its output (into Output) reports one
// packet sent, one received and 0% loss. Without output, or for a host not accepted,
// Output is "Command \"<command>\" failed." and the answer false.
bool Ping(const std::string& Host, std::string& Output, std::int32_t TimeoutSec);
// Whether a ping output matches "1\D*1\D*0%".
bool PingOutputReplied(const std::string& Output);

// For each key in order, the line of Source that starts with it: odd ones after four
// blanks, even ones after ",   " and followed by CR LF, so two keys share a line. A key that
// does not occur is skipped.
std::string BuildMemoryText(const std::string& Source, std::span<const std::string_view> Keys);
// The memory text of /proc/meminfo (MemTotal, MemFree, MemAvailable, Slab, VmallocTotal,
// VmallocUsed, VmallocChunk, SwapTotal, SwapFree); empty without output. Spare := 0.
void GetMemoryInfo(std::string& Text, std::int64_t* Spare = nullptr);
// The same for this process's /proc/<pid>/status (Name, State, VmPeak, VmSize, VmHWM,
// VmRSS).
void GetProcessMemInfo(std::string& Text);

}  // namespace qardoa::krn
