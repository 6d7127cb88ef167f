#pragma once
// The library's own log, off until EnableLog: connects, disconnects and refused
// frames, one line each.

namespace qardoa::corra {

// name empty or null: standard error; otherwise a file opened for appending.
bool EnableTransportLog(const char* name);
void DisableTransportLog();

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qardoa::corra
