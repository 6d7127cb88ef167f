#pragma once

#include <cstdio>
#include <string>

namespace qardoa::devcore {

// Creates or truncates a file that only the owner may read and write (mode
// 0600, also when it existed with wider rights) and opens it for writing.
// Files holding secrets in clear (dw.conf with the transport key, plug-in
// profiles) are written through it. nullptr on failure, errno set.
std::FILE* open_private_file(const std::string& path);

}  // namespace qardoa::devcore
