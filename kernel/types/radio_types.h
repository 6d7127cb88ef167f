// Names of the communication devices of the receiving side (receivers, retransmitters,
// boards, converters, bases, ports), of the receiving-station systems a device reports,
// and of the Sarnix radio system's device codes and line-board faults, with the mappings
// between Sarnix device codes and the kernel's model codes. All pure.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// Empty for a subtype without a name (8, 13, 37 and every unlisted one).
std::string KrnComDevTypeToStr(std::int32_t Subtype);
// Systems 1..25; empty for 0 and above 25.
std::string KrnStationSystemToStr(std::int32_t System);
// "неизвестно" for a code without a name.
std::string KrnSarnixCodeToDeviceStr(std::uint8_t Code);
// "Неисправность #<code>" for a code without text.
std::string KrnSarnixFaultToStr(std::int32_t Code);

// Not inverse to each other: several models share a device code.
// The kernel model of a Sarnix device code; -1 for a code without one.
std::int32_t KrnSarnixCodeToModel(std::int32_t Code) noexcept;
// The Sarnix device code of a kernel model; 0 for a model without one.
std::int32_t KrnModelToSarnixCode(std::int32_t Model) noexcept;

}  // namespace qardoa::krn
