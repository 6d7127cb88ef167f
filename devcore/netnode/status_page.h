#pragma once

#include <cstdint>
#include <string>

// The status web page: plain HTTP/1.0 on the port of the "http" key, one
// connection at a time, one request per connection, three fixed answers, so
// that a browser or a probe sees the plug-in is alive.
namespace qardoa::devcore::netnode {

// How long a connection may take to send its request.
constexpr int status_read_limit_ms = 1000;
constexpr int status_line_limit = 255;

// 0 when the page's server listens on the port, else -1 (logged). A server
// already running stays as it is.
int32_t start_status_page(int32_t port);
// Stops the accept thread and closes the socket; nothing when not running.
void stop_status_page();
bool status_page_running();

// The path of a request line: from its fifth character, one "/" skipped,
// up to the first blank.
std::string request_path(const std::string& line);
// The whole answer to a path: status line, headers, body.
std::string status_answer(const std::string& path);

}  // namespace qardoa::devcore::netnode
