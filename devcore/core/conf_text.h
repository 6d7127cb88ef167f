#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The configuration text: lines in the legacy format, read by the host, the
// transports and the plug-ins through the ravix_read_config functions.
extern "C" {
// Line number (every line of the text from 1), the line without its end, the
// caller's context; 0 to go on, non-zero to stop.
typedef int32_t (*ravix_config_callback)(int32_t line_number, const char* line, void* context);

// Flags of ravix_read_config.
enum { RAVIX_CONF_WHOLE_TEXT = 8, RAVIX_CONF_SECTION_ONLY = 16 };

// Lines of every occurrence of the section (no name: the lines before the
// first header); the count accepted, or -2 when the section does not occur.
int32_t ravix_read_config_section(const char* section, ravix_config_callback callback,
                                  void* context);
// Every line, headers included; the count accepted before a stop.
int32_t ravix_read_config_file(const char* name, ravix_config_callback callback, void* context);
// Flag 16: section only; flag 8: whole text only; else the section, and the
// whole text when the section does not occur.
int32_t ravix_read_config(const char* section, ravix_config_callback callback, void* context,
                          int32_t flags);
}

namespace qardoa::devcore {

// Lines of a text: LF, CR, CR LF and LF CR each end one line; a NUL or the end
// ends the text; a line over 256 characters comes in pieces of 256.
class conf_text_reader {
 public:
  static constexpr std::size_t max_line = 256;

  explicit conf_text_reader(std::string_view text) : text_(text) {}
  bool read_line(std::string& line);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The text the readers serve, installed once at start-up.
void conf_install_text(std::string text);
const std::string& conf_installed_text();

}  // namespace qardoa::devcore
