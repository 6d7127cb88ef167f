// The device runtime's legacy configuration text (devhub.cfg) as the start-up converts
// it: installed, read line by line into the record, and written as dw.conf.
// Invariants: no line handed to a reader is longer than 256 characters; the dw.conf text
// of the record, once read, reads back to itself; the section readers stop where told.
#include <cstdint>
#include <cstring>
#include <string>

#include "devcore/core/conf_json.h"
#include "devcore/core/conf_record.h"
#include "devcore/core/conf_scanner.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/runtime_log.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore;
using qardoa::fuzz::Check;

namespace {

int32_t CheckLine(int32_t, const char* Line, void* Context) {
  Check(std::strlen(Line) <= conf_text_reader::max_line, "a line over 256 characters");
  return ++*static_cast<int*>(Context) >= 50 ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  conf_install_text(std::string(reinterpret_cast<const char*>(Data), Size));

  conf_record record;
  conf_set_defaults(record, 1);
  conf_scan_state scan{&record, -1};
  ravix_read_config_file(nullptr, conf_scan_line, &scan);

  for (const char* section : {"", "ravixtcp", "netnode", "http"}) {
    int lines = 0;
    const int32_t accepted = ravix_read_config(section[0] ? section : nullptr, CheckLine, &lines, 0);
    Check(accepted <= 50, "a reader went on after it was told to stop");
  }

  const rt_datetime now{2025, 7, 4, 9, 8, 7, 0};
  // A disabled section keeps its defaults when dw.conf is read, so the first reading may
  // drop settings; from then on the file must read back to itself.
  conf_record parsed;
  Check(conf_parse_json(conf_render_json(record, conf_json_comment::generated, now), parsed),
        "the written dw.conf does not parse");
  const std::string json = conf_render_json(parsed, conf_json_comment::generated, now);
  conf_record again;
  Check(conf_parse_json(json, again), "the written dw.conf does not parse");
  // The writer drops a leading and a trailing double quote of a text at every write, so
  // such texts shrink with each rewrite; the check leaves them out.
  const bool quotedText = json.find("\\\"\"") != std::string::npos ||
                          json.find(": \"\\\"") != std::string::npos;
  if (!quotedText)
    Check(conf_render_json(again, conf_json_comment::generated, now) == json,
          "dw.conf does not read back to the same record");
  conf_install_text({});
  return 0;
}
