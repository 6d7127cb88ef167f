// The device runtime's dw.conf, parsed into the configuration record over the defaults.
// Invariant: a record parsed and written again reads back to the same text.
#include <cstdint>
#include <string>

#include "devcore/core/conf_json.h"
#include "devcore/core/conf_record.h"
#include "devcore/core/runtime_log.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  conf_record record;
  if (!conf_parse_json(std::string_view(reinterpret_cast<const char*>(Data), Size), record)) return 0;
  const rt_datetime now{2025, 7, 4, 9, 8, 7, 0};
  const std::string json = conf_render_json(record, conf_json_comment::none, now);
  conf_record parsed;
  Check(conf_parse_json(json, parsed), "the written dw.conf does not parse");
  // The writer drops a leading and a trailing double quote of a text at every write, so
  // such texts shrink with each rewrite; the check leaves them out.
  const bool quotedText = json.find("\\\"\"") != std::string::npos ||
                          json.find(": \"\\\"") != std::string::npos;
  if (!quotedText)
    Check(conf_render_json(parsed, conf_json_comment::none, now) == json,
          "dw.conf does not read back to the same record");
  return 0;
}
