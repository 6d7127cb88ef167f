// The kernel's names for the stored form of user and database passwords. The form is the
// framework's one reversible scrambler (two printable characters per character, never an
// apostrophe, random choice from the system's random source); the kernel keeps no
// scrambler of its own.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "framework/kernelsvc/user_pass.h"

namespace qardoa::krn {

// The stored form of a password; raises EUserPassEncodeException, whose message never
// holds any part of the password.
using qardoa::EncodeUserPass;

// The password of a stored form (a final single character is ignored).
std::string HexStrToRawStr(std::string_view Text);
// The same on the bytes of a stored form, as the database password arrives at start-up.
std::string DecodeUserPassBytes(std::span<const std::uint8_t> Bytes);

// The request handler's operation of this group that does nothing; always false.
bool NoOpAnswerFalse() noexcept;

}  // namespace qardoa::krn
