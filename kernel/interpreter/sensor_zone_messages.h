// The sensor and technological zone messages (codes 293 to 315): thermometers and
// hygrometers, humidity and temperature against their norm, loop faults of a zone,
// technological zones, access readers, the two-wire device line and a power supply. The
// handlers are in message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The text of a humidity or temperature event: the reading with its unit separator ("% "
// or "C ") before AddInfo, "Нет данных " before it when the sensor gave no value (0x7FFF),
// or AddInfo alone for a raw value of 0.
std::string SensorReadingText(std::uint16_t Raw, const char* Separator, const std::string& AddInfo);

}  // namespace qardoa::krn
