// Small questions about paths that many modules ask. The checks follow symbolic links.
#pragma once

#include <string>
#include <string_view>

namespace qardoa {

// Something (a file, a folder, a device...) is at Path.
bool PathExists(const std::string& Path);
// A folder is at Path.
bool DirectoryExists(const std::string& Path);
// Something that is not a folder is at Path.
bool FileExists(const std::string& Path);

// The folder of Path without a trailing "/": "/" for the root, "." for a bare name.
std::string FolderOf(const std::string& Path);
// What follows the last "/" of Path (all of it when there is none).
std::string FileNameOf(const std::string& Path);

// Equal apart from the letter case of ASCII letters.
bool SameTextAscii(std::string_view A, std::string_view B);

}  // namespace qardoa
