// The door and pass request messages of access-control devices (codes 100 to 107): door
// impulses and states only write their event and an access-control log line; a pass request
// finds the reader, its access zone, the key and its owner (a person or a car), writes the
// presentation event, shows the owner's photo and leaves the decision to IsPassAdmitted.
// The handlers are in message_handlers.h; the key-holder lookups here serve the pass
// messages as well.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qardoa::krn {

struct TMHFrame;

// A door message and the event it writes.
struct TDoorMessage {
  std::int32_t Code;
  std::int32_t EventCode;
};

// The rows of codes 100 to 106, by code.
std::span<const TDoorMessage> DoorMessages() noexcept;

// A key holder as the photo notice shows him.
struct TPassPerson {
  std::int32_t Id = -1;
  std::int32_t PhotoId = -1;
  std::string Name;  // the surname and the initials, without dots
  std::string Duty;
  std::string PassportSer;
  std::string PassportNum;
  std::string PassportAgency;
  std::string PassportDate;
};

// The key holder of the id from the key-holder cache with his duty label and passport;
// false when he is not cached.
bool LookUpPassPerson(TMHFrame& F, std::int32_t PersonId, TPassPerson& Person);

// A key code as at least MinDigits upper-case hexadecimal digits.
std::string PassKeyHex(std::int64_t Code, int MinDigits);

}  // namespace qardoa::krn
