// Reading the deferred-SQL spool file (layout in spool_format.h). The bytes are untrusted:
// a record counts only with its signature, a length of at most 65,536 and a matching CRC;
// anything else is damage, read past by searching for the next signature.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "kernel/transport/spool_format.h"

namespace qardoa::krn {

// A statement from the data bytes of a record; nothing when the values are malformed.
std::optional<TSqlQueryRec> DecodeSpoolData(std::string_view Data);

// One walk over a chunk of the file.
struct TSpoolScan {
  // The statements found, in order; EndPos is the offset in the chunk behind each record.
  std::vector<TSqlQueryRec> Queries;
  // Bytes walked; the rest (a record or signature cut by the chunk's end) is to be read
  // again with the next chunk. The whole chunk at the end of the file.
  std::size_t Consumed = 0;
  // The chunk ended inside damaged data (bad signature, CRC or length, a cut record at
  // the end of the file).
  bool Bad = false;
  // Records whose CRC matched but whose values did not decode.
  std::size_t Undecodable = 0;
};

// Walks Chunk from its start. AtEnd: Chunk reaches the end of the file, so nothing is
// left for a next chunk.
TSpoolScan ScanSpoolChunk(std::string_view Chunk, bool AtEnd);

}  // namespace qardoa::krn
