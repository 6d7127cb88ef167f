#pragma once

#include <string>
#include <string_view>

#include "devcore/core/conf_record.h"
#include "devcore/core/rt_clock.h"

// "dw.conf": the JSON form of the configuration record.
namespace qardoa::devcore {

// The comment a written file starts with.
enum class conf_json_comment {
  none = 0,       // rewrite of an older file
  generated = 1,  // "Generated automatically …", converted from devhub.cfg
  defaults = 2,   // "default config"
};

// Fills the record from a JSON document over the mode-1 defaults. false when
// the document is not valid JSON or not an object (the record is then undefined).
bool conf_parse_json(std::string_view document, conf_record& record);

// The file text: members one per line, indented by depth, strings escaped.
std::string conf_render_json(const conf_record& record, conf_json_comment comment,
                             const rt_datetime& now);

// Creates or truncates path (mode 0600) with the record; 0, or -1 when the
// file cannot be written (a partial file is removed).
int conf_write_json(const std::string& path, const conf_record& record, conf_json_comment comment);

// Reads path into the record and, on success, installs its configuration
// text and upgrades an older file; 0, or -1 with nothing changed on disk.
int conf_read_json(const std::string& path, conf_record& record);

// Rewrites a file without "CFVER" 3 through path.tmp, keeping the old one as
// path.bak. A failed write leaves path as it was.
int conf_upgrade_file(const std::string& path, const conf_record& record);

}  // namespace qardoa::devcore
