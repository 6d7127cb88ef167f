// One-day pass words: a word drawn from the editable list "password.txt" in the kernel's
// working folder, which the first draw creates from the built-in words.
#pragma once

#include <string>
#include <string_view>

namespace qardoa::krn {

// The word answered when no word can be drawn; a setting, "Gfwzuo" until it is set.
std::string GetRandomPasswordFallback();
void SetRandomPasswordFallback(std::string_view Word);

// A word drawn uniformly from the system's random source out of the list in the working
// folder; a missing list is first written there (owner-only, replaced atomically). Any
// failure is logged and answers the fallback word.
std::string GetRandomPassword();
// The same with the list in Folder.
std::string GetRandomPasswordIn(const std::string& Folder);

}  // namespace qardoa::krn
