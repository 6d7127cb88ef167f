// Small questions about paths that many modules ask. The checks follow symbolic links.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qardoa {

// Something (a file, a folder, a device...) is at Path.
bool PathExists(const std::string& Path);
// A folder is at Path.
bool DirectoryExists(const std::string& Path);
// Something that is not a folder is at Path.
bool FileExists(const std::string& Path);

// Creates Folder and its missing parents (mkdir -p), new ones with Mode. True when a
// folder is there afterwards; otherwise errno says why.
bool ForceDirectories(const std::string& Folder, mode_t Mode = 0775);

// The folder of Path without a trailing "/": "/" for the root, "." for a bare name.
std::string FolderOf(const std::string& Path);
// What follows the last "/" of Path (all of it when there is none).
std::string FileNameOf(const std::string& Path);

}  // namespace qardoa
