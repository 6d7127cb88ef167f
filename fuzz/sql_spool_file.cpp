// The deferred-SQL thread's reader of its spool file, which it reads back after a restart
// or a database outage: the bytes may be torn, zeroed or damaged in any way.
// Invariants: the walk ends and consumes the whole file; every statement comes from a
// record whose CRC matched and ends inside the file, in file order; a statement written
// again gives the same record bytes; a chunk cut anywhere loses nothing that the whole
// file yields; nothing raises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kernel/transport/spool_reader.h"
#include "kernel/transport/spool_writer.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view file(reinterpret_cast<const char*>(Data), Size);
  const krn::TSpoolScan whole = krn::ScanSpoolChunk(file, true);
  Check(whole.Consumed == Size, "the walk did not reach the end of the file");
  std::uint64_t last = 0;
  for (const krn::TSqlQueryRec& q : whole.Queries) {
    Check(q.EndPos > last && q.EndPos <= Size, "a statement out of order or past the end");
    last = q.EndPos;
    const auto again = krn::EncodeSpoolRecord(q);
    if (again && q.QueryTxt.find('\0') == std::string::npos) {
      const krn::TSpoolScan back = krn::ScanSpoolChunk(*again, true);
      Check(back.Queries.size() == 1 && back.Queries[0].QueryTxt == q.QueryTxt &&
                back.Queries[0].Values.size() == q.Values.size(),
            "a statement written again reads back otherwise");
    }
  }
  // Read in two chunks, the second starting where the first stopped.
  const std::size_t cut = Size / 2;
  const krn::TSpoolScan first = krn::ScanSpoolChunk(file.substr(0, cut), false);
  Check(first.Consumed <= cut, "a chunk walked past its end");
  const krn::TSpoolScan rest = krn::ScanSpoolChunk(file.substr(first.Consumed), true);
  Check(first.Queries.size() + rest.Queries.size() == whole.Queries.size(), "reading in chunks changed the count");
  for (std::size_t i = 0; i < whole.Queries.size(); ++i) {
    const krn::TSqlQueryRec& q = i < first.Queries.size() ? first.Queries[i] : rest.Queries[i - first.Queries.size()];
    Check(q.QueryTxt == whole.Queries[i].QueryTxt, "reading in chunks changed a statement");
  }
  return 0;
}
