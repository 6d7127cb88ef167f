// The device's event log turned into a sealed journal, and a journal checked against its
// seal. Input: one byte choosing the path (even: build, odd: validate), then for building a
// 16-bit little-endian header length, the header in code page 866 and the log lines, or for
// validating the journal's bytes.
// Invariants: the reader yields lines only from inside its buffer and ends; a journal built
// from any log validates, unless the log carries the seal line's "HASH: " text itself.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "helpers/qrdaux/date_time.h"
#include "helpers/qrdaux/elog_file.h"
#include "helpers/qrdaux/elog_reader.h"
#include "helpers/qrdaux/oem866.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::helpers;
using qardoa::fuzz::Check;

namespace {

std::vector<std::u16string> HeaderLines(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::u16string> lines(1);
  for (char16_t c : OEM866::Instance().decode(Data, Size)) {
    if (c == u'\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

void Walk(const std::uint8_t* Data, std::size_t Size) {
  ElogReader reader(Data, static_cast<std::int32_t>(Size));
  std::size_t lines = 0;
  while (reader.hasNext()) {
    Check(reader.remaining() <= static_cast<std::int32_t>(Size), "the reader past its buffer");
    try {
      reader.next();
    } catch (const ERecordIdOutOfRange&) {
    }
    Check(++lines <= Size + 1, "the reader does not end");
  }
}

void Build(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return;
  const std::size_t headerSize = std::min<std::size_t>(Data[0] | Data[1] << 8, Size - 2);
  const std::uint8_t* records = Data + 2 + headerSize;
  const std::size_t recordsSize = Size - 2 - headerSize;
  Walk(records, recordsSize);
  const ElogFile file(DateTime(1800000000000), HeaderLines(Data + 2, headerSize));
  ElogReader reader(records, static_cast<std::int32_t>(recordsSize));
  std::string journal;
  try {
    journal = file.build(reader);
  } catch (const ERecordIdOutOfRange&) {
    return;
  }
  // Validation takes any line holding "HASH: " and a word for the seal line, so a log or
  // header that carries such text of its own makes a journal that cannot validate.
  std::size_t marks = 0;
  for (std::size_t at = journal.find("HASH: "); at != std::string::npos;
       at = journal.find("HASH: ", at + 1))
    ++marks;
  if (marks == 1) Check(ElogFile::validate(journal), "a built journal does not validate");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  if (Data[0] % 2 == 0) {
    Build(Data + 1, Size - 1);
  } else {
    const std::string bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
    ElogFile::validate(bytes);
  }
  return 0;
}
