// The stored form of an operator's password: the program's own reversible scrambler.
// Each character becomes a pair of printable characters (code above 32, never an
// apostrophe, so the text fits into SQL and configuration files unchanged): the first
// drawn at random, the second shifted from the password's character by an amount that
// the first and the scrambler's key decide. Other programs store and read this form, so
// the pairing rule and the default key stay as they are; the key is a setting.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exceptions.h"

namespace qardoa {

class EUserPassEncodeException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EUserPassEncodeException)
  using Exception::Exception;
};

// The key every program of the system uses unless configured otherwise.
inline constexpr std::uint32_t DefaultUserPassKey = 0x5A3C;

// The scrambler's key of this process; DefaultUserPassKey until set.
std::uint32_t UserPassKey();
void SetUserPassKey(std::uint32_t Value);

// The stored form of Password (UTF-8), twice as many characters. Raises
// EUserPassEncodeException for a character that no pair can carry (control characters,
// for one) or when the result keeps failing its check; the message never holds any part
// of the password.
std::string EncodeUserPass(const std::string& Password);
// The password of a stored form; a trailing odd character is ignored.
std::string DecodeUserPass(const std::string& Stored);

}  // namespace qardoa
