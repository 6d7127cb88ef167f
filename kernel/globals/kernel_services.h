// Small services several kernel subsystems share: phone-number checks, the default
// secret, alarm-pot counters, counted and special event codes, the device files folder,
// the normalisation of SMS texts, video-camera links and the transfer trace logs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// Digits with at most one "+" and nothing else but "#" and "*": an 11-digit number with
// 8 (or +7) in Russian mode, 2..18 digits (11..18 after a "+") otherwise; a service code
// of two or more "#"/"*" and digits only with AllowService.
bool IsValidPhoneNumber(std::string_view Text, bool Russian, bool AllowService);

// The default secret: 32 hexadecimal characters from the kernel settings; none until set.
void SetDefaultSecret(std::string_view Secret);
// Text, unless it is "0" or not 32 characters long: then the configured default secret;
// empty, logged, when no valid default is configured (the caller then fails).
std::string SecretOrDefault(std::string_view Text);

// The alarm pot and its mask for a card's flag words.
void CalcStateCounters(std::uint32_t Flags1, std::uint32_t Flags2, std::int32_t& PotNum,
                       std::uint32_t& PotMask, bool WithExtra);

// While walking a list of events: whether the event counts (Counter then grows), or is the
// event 49 of class 7 that follows counted ones.
bool IsCountedEventCode(std::int32_t EventClass, std::int32_t Code, std::int32_t& Counter);
bool IsCountedEventCode2(std::int32_t EventClass, std::int32_t Code, std::int32_t& Counter);
// 301, 591, 610, 614 and 837.
bool IsSpecialEventCode(std::int32_t Code) noexcept;

// "DevFiles", with "/" and the id in six digits when Id is above 0.
std::string DevFilesFolder(std::int32_t Id);

// Normalises a device's SMS text in place; unchanged when that fails (logged).
void PrepareMSG(std::string& Text);

// The camera link from its template: the scheme ("rtsp://" unless http or https), the
// address and port in place of "[ip]" and "[port]", the user and password in place of
// "[user]" and "[pass]", or after the scheme when the template names neither and has no
// "@". Placeholders are found without regard to case.
std::string BuildVideoCamUrl(std::string& Link, std::string_view Template,
                             std::string_view User, std::string_view Password,
                             std::string_view Ip, std::string_view Port);

// The transfer trace switch; off until the kernel settings turn it on.
extern std::atomic<bool> KrnLogTransfer;
// One line "[<id>] " + indent + Text into the log "i_TransferServer" or "i_TransferClient".
void i_TransferServer(std::uint64_t Id, std::string_view Text, std::int32_t Depth);
void i_TransferClient(std::uint64_t Id, std::string_view Text, std::int32_t Depth);

}  // namespace qardoa::krn
