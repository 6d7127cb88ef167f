#include "framework/compress/compressors.h"

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "framework/base/format.h"
#include "framework/compress/synlz.h"

namespace qardoa {
namespace {

constexpr std::size_t kBlock = 1024 * 1024;  // stream copies go in blocks of 1 MiB

// Bytes from the stream's position to its end; -1 when the stream cannot tell.
std::int64_t Remaining(std::istream& s) {
  const auto pos = s.tellg();
  if (pos < 0) return -1;
  s.seekg(0, std::ios::end);
  const auto end = s.tellg();
  s.seekg(pos);
  if (end < 0) return -1;
  return static_cast<std::int64_t>(end - pos);
}

std::int64_t TotalSize(std::istream& s) {
  const auto pos = s.tellg();
  if (pos < 0) return -1;
  s.seekg(0, std::ios::end);
  const auto end = s.tellg();
  s.seekg(pos);
  return static_cast<std::int64_t>(end);
}

std::size_t ReadSome(std::istream& s, void* buf, std::size_t n) {
  s.read(static_cast<char*>(buf), static_cast<std::streamsize>(n));
  const auto got = static_cast<std::size_t>(s.gcount());
  if (!s) s.clear(s.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
  return got;
}

void WriteAll(std::ostream& d, const void* buf, std::size_t n) {
  if (n == 0) return;
  d.write(static_cast<const char*>(buf), static_cast<std::streamsize>(n));
  if (!d) throw EStreamWriteError("Stream write error");
}

void PutInt32(std::ostream& d, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                             static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  WriteAll(d, b, 4);
}

bool GetInt32(std::istream& s, std::int32_t& v) {
  std::uint8_t b[4];
  if (ReadSome(s, b, 4) != 4) return false;
  v = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                (static_cast<std::uint32_t>(b[2]) << 16) |
                                (static_cast<std::uint32_t>(b[3]) << 24));
  return true;
}

struct TDeflateEnd {
  void operator()(z_stream* z) const { deflateEnd(z); }
};
struct TInflateEnd {
  void operator()(z_stream* z) const { inflateEnd(z); }
};

// Deflates exactly Count bytes of Source into Dest as one zlib stream.
void DeflateCopy(std::istream& Source, std::ostream& Dest, std::uint64_t Count) {
  z_stream zs{};
  if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) throw EStreamWriteError("deflateInit failed");
  std::unique_ptr<z_stream, TDeflateEnd> guard(&zs);
  std::vector<std::uint8_t> in(static_cast<std::size_t>(std::min<std::uint64_t>(Count, kBlock)));
  std::vector<std::uint8_t> out(kBlock);
  std::uint64_t left = Count;
  int flush = Z_NO_FLUSH;
  do {
    if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
      if (want > 0 && ReadSome(Source, in.data(), want) != want) throw EStreamReadError("Stream read error");
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(want);
      left -= want;
      if (left == 0) flush = Z_FINISH;
    }
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, flush);
    if (rc == Z_STREAM_ERROR) throw EStreamWriteError("deflate failed");
    WriteAll(Dest, out.data(), out.size() - zs.avail_out);
    if (rc == Z_STREAM_END) break;
  } while (true);
}

// Inflates exactly Count bytes from the zlib stream at Source's position into Dest.
// Bytes behind the end of the data are left alone.
void InflateCopy(std::istream& Source, std::ostream& Dest, std::uint64_t Count) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EDecompressionError("inflateInit failed");
  std::unique_ptr<z_stream, TInflateEnd> guard(&zs);
  std::vector<std::uint8_t> in(kBlock);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::min<std::uint64_t>(Count, kBlock)));
  std::uint64_t left = Count;
  while (left > 0) {
    if (zs.avail_in == 0) {
      const std::size_t got = ReadSome(Source, in.data(), in.size());
      if (got == 0) throw EStreamReadError("Stream read error");
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(got);
    }
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(std::min<std::uint64_t>(left, out.size()));
    const uInt before = zs.avail_out;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
      throw EDecompressionError(zs.msg ? zs.msg : "zlib stream damaged");
    const std::size_t produced = before - zs.avail_out;
    WriteAll(Dest, out.data(), produced);
    left -= produced;
    if (rc == Z_STREAM_END && left > 0) throw EStreamReadError("Stream read error");
  }
}

// ---- ZIP archive reading through minizip over a std::istream ----

voidpf ZCALLBACK ZipOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ZipRead(voidpf, voidpf stream, void* buf, uLong size) {
  return static_cast<uLong>(ReadSome(*static_cast<std::istream*>(stream), buf, size));
}

uLong ZCALLBACK ZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK ZipTell(voidpf, voidpf stream) {
  const auto pos = static_cast<std::istream*>(stream)->tellg();
  return pos < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(pos);
}

long ZCALLBACK ZipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& s = *static_cast<std::istream*>(stream);
  std::ios::seekdir dir = std::ios::beg;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) dir = std::ios::cur;
  if (origin == ZLIB_FILEFUNC_SEEK_END) dir = std::ios::end;
  s.clear();
  s.seekg(static_cast<std::streamoff>(offset), dir);
  return s ? 0 : -1;
}

int ZCALLBACK ZipClose(voidpf, voidpf) { return 0; }
int ZCALLBACK ZipError(voidpf, voidpf) { return 0; }

struct TUnzClose {
  void operator()(void* z) const { unzClose(z); }
};

void UnzipFirstEntry(std::istream& Source, std::ostream& Dest) {
  zlib_filefunc64_def io{};
  io.zopen64_file = ZipOpen;
  io.zread_file = ZipRead;
  io.zwrite_file = ZipWrite;
  io.ztell64_file = ZipTell;
  io.zseek64_file = ZipSeek;
  io.zclose_file = ZipClose;
  io.zerror_file = ZipError;
  io.opaque = &Source;
  std::unique_ptr<void, TUnzClose> zip(unzOpen2_64("stream", &io));
  if (!zip) throw EDecompressionError("Invalid ZIP archive");
  if (unzGoToFirstFile(zip.get()) != UNZ_OK || unzOpenCurrentFile(zip.get()) != UNZ_OK)
    throw EDecompressionError("Invalid ZIP archive");
  std::vector<std::uint8_t> buf(kBlock);
  for (;;) {
    const int got = unzReadCurrentFile(zip.get(), buf.data(), static_cast<unsigned>(buf.size()));
    if (got < 0) {
      unzCloseCurrentFile(zip.get());
      throw EDecompressionError("ZIP entry damaged");
    }
    if (got == 0) break;
    WriteAll(Dest, buf.data(), static_cast<std::size_t>(got));
  }
  if (unzCloseCurrentFile(zip.get()) != UNZ_OK) throw EDecompressionError("ZIP entry damaged (CRC)");
}

bool CompressSynLz(std::istream& Source, std::ostream& Dest) {
  const std::int64_t n = Remaining(Source);
  if (n < 0) throw EStreamReadError("Stream read error");
  if (n > std::numeric_limits<std::int32_t>::max() / 2) throw EStreamWriteError("SynLZ source too large");
  std::vector<std::uint8_t> src(static_cast<std::size_t>(n));
  if (ReadSome(Source, src.data(), src.size()) != src.size()) throw EStreamReadError("Stream read error");
  std::vector<std::uint8_t> block(synlz::CompressBound(src.size()));
  const std::size_t len = synlz::Compress1(src.data(), src.size(), block.data());
  PutInt32(Dest, static_cast<std::int32_t>(len));
  WriteAll(Dest, block.data(), len);
  return true;
}

bool DecompressSynLz(std::istream& Source, std::ostream& Dest) {
  Source.clear();
  Source.seekg(0);
  const std::int64_t avail = Remaining(Source);
  std::int32_t len = 0;
  if (avail < 4 || !GetInt32(Source, len)) throw ESynLzError("SynLZ block damaged: no length");
  if (len < 0 || len > avail - 4) throw ESynLzError("SynLZ block damaged: shorter than its length");
  std::vector<std::uint8_t> block(static_cast<std::size_t>(len));
  if (ReadSome(Source, block.data(), block.size()) != block.size())
    throw ESynLzError("SynLZ block damaged: shorter than its length");
  const auto data = synlz::Decompress1(block.data(), block.size());
  WriteAll(Dest, data.data(), data.size());
  return true;
}

}  // namespace

std::string HCompressor::ToString(TCompressor Value) {
  switch (Value) {
    case cQrdgz: return "qrdgz";
    case cZip: return "zip";
    case cSynLz: return "lz";
  }
  return {};
}

std::string HDatasizeUnit::ToString(TDatasizeUnit Value) {
  static const char* const kNames[] = {"B", "KB", "MB", "GB", "TB"};
  if (Value < duB || Value > duTB) throw Exception(Format("DatasizeUnit = %d", static_cast<std::int32_t>(Value)));
  return kNames[Value];
}

void TZipEventDispatcher::Notify(std::uint64_t Position, std::uint64_t Total) const {
  if (!OnProgress) return;
  const std::uint64_t percent = Total == 0 ? 100 : Position * 100 / Total;
  OnProgress(fFilename, static_cast<std::int32_t>(percent));
}

bool CompressStream(std::istream& Source, std::ostream& Dest, TCompressor Kind) {
  switch (Kind) {
    case cQrdgz: {
      const std::int64_t n = TotalSize(Source);
      if (n <= 0) return false;
      if (n > std::numeric_limits<std::int32_t>::max()) throw EStreamWriteError("Source too large for qrdgz");
      // The size field counts the whole source: a source read from elsewhere than its
      // start could not deliver it, and the file would be broken.
      if (Remaining(Source) < n) throw EStreamReadError("Stream read error");
      PutInt32(Dest, static_cast<std::int32_t>(n));
      DeflateCopy(Source, Dest, static_cast<std::uint64_t>(n));
      return true;
    }
    case cZip: {
      const std::int64_t n = TotalSize(Source);
      if (n <= 0) return false;
      const std::int64_t left = Remaining(Source);
      DeflateCopy(Source, Dest, static_cast<std::uint64_t>(std::max<std::int64_t>(left, 0)));
      return true;
    }
    case cSynLz:
      return CompressSynLz(Source, Dest);
  }
  throw ECompressorNotFound(Kind);
}

bool DecompressStream(std::istream& Source, std::ostream& Dest, TCompressor Kind) {
  switch (Kind) {
    case cQrdgz: {
      if (TotalSize(Source) <= 0) return false;
      std::int32_t n = 0;
      if (!GetInt32(Source, n) || n < 0) throw EStreamReadError("Stream read error");
      InflateCopy(Source, Dest, static_cast<std::uint64_t>(n));
      return true;
    }
    case cZip:
      if (TotalSize(Source) <= 0) return false;
      UnzipFirstEntry(Source, Dest);
      return true;
    case cSynLz:
      return DecompressSynLz(Source, Dest);
  }
  throw ECompressorNotFound(Kind);
}

namespace {

struct TZipClose {
  std::string comment;
  void operator()(void* z) const { zipClose(z, comment.c_str()); }
};

zip_fileinfo NowFileInfo() {
  zip_fileinfo zi{};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  zi.tmz_date.tm_sec = static_cast<uInt>(tm.tm_sec);
  zi.tmz_date.tm_min = static_cast<uInt>(tm.tm_min);
  zi.tmz_date.tm_hour = static_cast<uInt>(tm.tm_hour);
  zi.tmz_date.tm_mday = static_cast<uInt>(tm.tm_mday);
  zi.tmz_date.tm_mon = static_cast<uInt>(tm.tm_mon);
  zi.tmz_date.tm_year = static_cast<uInt>(tm.tm_year + 1900);
  return zi;
}

void WriteZip(std::istream& Source, const std::string& Archive, const std::string& EntryName,
              const std::string& Comment, const TZipProgress& Progress) {
  const std::int64_t size = std::max<std::int64_t>(Remaining(Source), 0);
  const int zip64 = static_cast<std::uint64_t>(size) >= 0xFFFFFFFFull ? 1 : 0;
  void* raw = zipOpen64(Archive.c_str(), APPEND_STATUS_CREATE);
  if (!raw) throw EStreamWriteError(Format("Failed to create \"%s\"", Archive));
  std::unique_ptr<void, TZipClose> zip(raw, TZipClose{Comment});
  const zip_fileinfo zi = NowFileInfo();
  if (zipOpenNewFileInZip3_64(zip.get(), EntryName.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                              zip64) != ZIP_OK)
    throw EStreamWriteError(Format("Failed to write \"%s\"", Archive));
  const TZipEventDispatcher dispatcher(Archive, Progress);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(size, 1), kBlock)));
  std::uint64_t done = 0;
  while (done < static_cast<std::uint64_t>(size)) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), size - done));
    if (ReadSome(Source, buf.data(), want) != want) throw EStreamReadError("Stream read error");
    if (zipWriteInFileInZip(zip.get(), buf.data(), static_cast<unsigned>(want)) != ZIP_OK)
      throw EStreamWriteError(Format("Failed to write \"%s\"", Archive));
    done += want;
    dispatcher.Notify(done, static_cast<std::uint64_t>(size));
  }
  if (size == 0) dispatcher.Notify(0, 0);
  if (zipCloseFileInZip(zip.get()) != ZIP_OK) throw EStreamWriteError(Format("Failed to write \"%s\"", Archive));
  void* z = zip.release();
  if (zipClose(z, Comment.c_str()) != ZIP_OK) throw EStreamWriteError(Format("Failed to write \"%s\"", Archive));
}

}  // namespace

bool CompressToFile(std::istream& Source, const std::string& FileName, const std::string& Comment,
                    const TZipProgress& Progress, TCompressor Kind) {
  if (Kind != cZip) throw ECompressorNotFound(Kind);
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(FileName, ec)))
    throw EFileAlreadyExistsException(FileName);
  const std::string archive = FileName + ".zip";
  const std::string entry = std::filesystem::path(FileName).filename().string();
  try {
    WriteZip(Source, archive, entry, Comment, Progress);
  } catch (...) {
    // A half-written archive would pass for a backup.
    std::filesystem::remove(archive, ec);
    throw;
  }
  return true;
}

std::int64_t DatasizeToBytes(std::uint16_t Value, TDatasizeUnit Unit) {
  if (Unit < duB || Unit > duTB) throw Exception(Format("DatasizeUnit = %d", static_cast<std::int32_t>(Unit)));
  return static_cast<std::int64_t>(Value) << (10 * static_cast<int>(Unit));
}

double DatasizeFromBytes(std::int64_t Bytes, TDatasizeUnit Unit) {
  if (Unit < duB || Unit > duTB) throw Exception(Format("DatasizeUnit = %d", static_cast<std::int32_t>(Unit)));
  double v = static_cast<double>(Bytes);
  for (int i = 0; i < static_cast<int>(Unit); ++i) v /= 1024;
  return v;
}

void DatasizeFit(std::int64_t Bytes, double& Value, TDatasizeUnit& Unit, TDatasizeUnit MaxUnit) {
  Unit = duB;
  Value = static_cast<double>(Bytes);
  while (Unit < MaxUnit && Value > 1024) {
    Unit = static_cast<TDatasizeUnit>(Unit + 1);
    Value = DatasizeFromBytes(Bytes, Unit);
  }
}

std::string DatasizeToStr(std::int64_t Bytes, TDatasizeUnit MaxUnit) {
  double value = 0;
  TDatasizeUnit unit = duB;
  DatasizeFit(Bytes, value, unit, MaxUnit);
  return Format("%.1f%s", value, HDatasizeUnit::ToString(unit));
}

}  // namespace qardoa
