// Upload of report and export files by FTP.
#pragma once

#include <cstdint>
#include <string_view>

namespace qardoa::krn {

// Logs in to Host:Port as User, changes to RemoteFolder (none when empty) and stores the
// Size bytes at Data as FileName, replacing a file of that name. False, with a line in the
// error log, on any failure; a folder, file or host name holding CR, LF or NUL (which
// would add FTP commands) is refused before connecting. The credentials reach the client
// library as options, so no URL or log line ever holds them.
bool Send_FtpData(std::string_view Host, std::string_view User, std::string_view Password,
                  std::string_view RemoteFolder, std::string_view FileName, std::int32_t Port,
                  const void* Data, std::int64_t Size);

}  // namespace qardoa::krn
