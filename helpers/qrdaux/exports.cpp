// The C exports of qrdaux.so. No exception leaves them: a failure is an answer.
#include <limits>
#include <type_traits>
#include <string>
#include <vector>

#include "helpers/include/qrdaux_abi.h"
#include "helpers/qrdaux/c_heap.h"
#include "helpers/qrdaux/elog_file.h"
#include "helpers/qrdaux/oem866.h"

namespace qardoa::helpers {
namespace {

// The header text split into lines: CR LF counts as LF, a lone CR stays in its line.
std::vector<std::u16string> HeaderLines(const void* Header, std::int32_t Size) {
  std::vector<std::u16string> lines;
  if (Size <= 0) return lines;
  std::u16string text =
      OEM866::Instance().decode(static_cast<const std::uint8_t*>(Header), static_cast<std::size_t>(Size));
  std::u16string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    if (text[i] == u'\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += text[i];
    }
  }
  lines.push_back(std::move(line));
  return lines;
}

std::int32_t Prepare(std::int64_t Time, const void* Header, std::int32_t HeaderSize,
                     const void* Records, std::int32_t RecordsSize, void** Result,
                     std::int32_t* ResultSize, std::int32_t Reserve) {
  if (!Records || !Result || !ResultSize || (!Header && HeaderSize > 0)) return -1;
  if (Time > std::numeric_limits<std::int64_t>::max() / 1000 ||
      Time < std::numeric_limits<std::int64_t>::min() / 1000)
    return -1;
  const ElogFile file(DateTime(Time * 1000), HeaderLines(Header, HeaderSize));
  ElogReader reader(static_cast<const std::uint8_t*>(Records), RecordsSize);
  const std::string journal = file.build(reader);
  const std::int64_t reserve = Reserve > 0 ? Reserve : 0;
  const std::int64_t total = reserve + static_cast<std::int64_t>(journal.size());
  if (total > std::numeric_limits<std::int32_t>::max()) return -1;
  const CHeap& heap = CHeap::Instance();
  auto* block = static_cast<std::uint8_t*>(heap.allocate(total));
  if (!block) return -1;
  try {
    heap.copy(journal, block + reserve);
  } catch (...) {
    heap.release(block);
    return -1;
  }
  *Result = block;
  *ResultSize = static_cast<std::int32_t>(total);
  return 0;
}

}  // namespace
}  // namespace qardoa::helpers

#define QRDAUX_EXPORT extern "C" __attribute__((visibility("default")))

QRDAUX_EXPORT int32_t ElogPrepare(int64_t time, const void* header, int32_t headerSize, const void* records,
                    int32_t recordsSize, void** result, int32_t* resultSize, int32_t reserve) {
  try {
    return qardoa::helpers::Prepare(time, header, headerSize, records, recordsSize, result,
                                    resultSize, reserve);
  } catch (...) {
    return -1;
  }
}

QRDAUX_EXPORT int32_t ElogValidate(const void* data, int32_t size) {
  if (size < 0 || (!data && size > 0)) return 0;
  try {
    const std::string bytes(size > 0 ? static_cast<const char*>(data) : "",
                            static_cast<std::size_t>(size));
    return qardoa::helpers::ElogFile::validate(bytes) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

QRDAUX_EXPORT void FreePtr(void* ptr) { qardoa::helpers::CHeap::Instance().release(ptr); }

QRDAUX_EXPORT int32_t GetDLLVersion(void) { return QRDAUX_VERSION; }

static_assert(std::is_same_v<decltype(&ElogPrepare), qrdaux_ElogPrepare>);
static_assert(std::is_same_v<decltype(&ElogValidate), qrdaux_ElogValidate>);
static_assert(std::is_same_v<decltype(&FreePtr), qrdaux_FreePtr>);
static_assert(std::is_same_v<decltype(&GetDLLVersion), qrdaux_GetDLLVersion>);
