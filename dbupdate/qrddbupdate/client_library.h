// Where the Firebird client library of a connection is looked for.
#pragma once

#include <string>

namespace qardoa::dbup {

// The client library's file name.
inline constexpr const char* kClientLibraryName = "libfbclient.so";

// The folder holding the client library for a given folder: the folder itself when it holds
// the library, else the folder with its first "bin" turned into "lib" when the folder has
// "/bin/" and that one holds it; empty when the folder is empty, no directory, or neither
// holds it (the client is then found by its bare name). The folder is joined to the file name
// as it is, so only a folder given with its trailing "/" can match.
std::string FindClientLibraryFolder(const std::string& Folder);

}  // namespace qardoa::dbup
