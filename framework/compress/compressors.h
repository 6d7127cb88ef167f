#pragma once

// Stream compressors and binary size units. The formats live beyond the process:
// GPS archives and backup archives are stored in them.
//
// cQrdgz  (size-prefixed zlib):  int32 LE uncompressed size N, then a zlib stream
//                                (RFC 1950, default level) of the N bytes.
// cSynLz  (length-prefixed SynLZ): int32 LE block length L, then one compress1 block.
// cZip    writing: a plain zlib stream; reading: a ZIP archive, its first entry.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "framework/base/exceptions.h"

namespace qardoa {

enum TCompressor : std::int32_t { cQrdgz = 0, cZip = 1, cSynLz = 2 };

enum TDatasizeUnit : std::int32_t { duB = 0, duKB = 1, duMB = 2, duGB = 3, duTB = 4 };

namespace HCompressor {
// "qrdgz", "zip", "lz"; empty for a value that has no text.
std::string ToString(TCompressor Value);
}  // namespace HCompressor

namespace HDatasizeUnit {
// "B" … "TB"; raises "DatasizeUnit = <n>" for a value outside the enumeration.
std::string ToString(TDatasizeUnit Value);
}  // namespace HDatasizeUnit

// A kind of compression that the operation does not support; the message is its text.
class ECompressorNotFound : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ECompressorNotFound)
  explicit ECompressorNotFound(TCompressor CompressorType)
      : Exception(HCompressor::ToString(CompressorType)) {}
};

// A damaged compressed stream or archive (the decompressor's own error).
class EDecompressionError : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EDecompressionError)
  using Exception::Exception;
};

using TZipProgress = std::function<void(const std::string& Filename, std::int32_t Percent)>;

// Forwards the archive writer's progress to a procedure.
class TZipEventDispatcher {
 public:
  TZipEventDispatcher(std::string Filename, TZipProgress Progress)
      : fFilename(std::move(Filename)), OnProgress(std::move(Progress)) {}
  // Position bytes of Total written: OnProgress(archive name, floor(Position * 100 / Total)).
  void Notify(std::uint64_t Position, std::uint64_t Total) const;

  std::string fFilename;
  TZipProgress OnProgress;
};

// Compresses the source from its current position into Dest. cQrdgz and cZip answer
// false for an empty source and write nothing; cSynLz always writes a block.
bool CompressStream(std::istream& Source, std::ostream& Dest, TCompressor Kind);

// Decompresses Source into Dest. cQrdgz and cZip answer false for an empty source.
// Damaged input raises (EDecompressionError, EStreamReadError, ESynLzError); nothing
// is read or written out of bounds, and the memory taken stays within the stated size.
bool DecompressStream(std::istream& Source, std::ostream& Dest, TCompressor Kind);

// Writes the source into the ZIP archive FileName + ".zip" (replaced when present) with
// one deflated entry named after the last component of FileName, and the archive
// comment Comment. Only cZip; raises EFileAlreadyExistsException when FileName exists.
bool CompressToFile(std::istream& Source, const std::string& FileName, const std::string& Comment,
                    const TZipProgress& Progress, TCompressor Kind);

std::int64_t DatasizeToBytes(std::uint16_t Value, TDatasizeUnit Unit);
double DatasizeFromBytes(std::int64_t Bytes, TDatasizeUnit Unit);
void DatasizeFit(std::int64_t Bytes, double& Value, TDatasizeUnit& Unit, TDatasizeUnit MaxUnit);
// "%.1f%s", e.g. "1.5KB".
std::string DatasizeToStr(std::int64_t Bytes, TDatasizeUnit MaxUnit);

}  // namespace qardoa
