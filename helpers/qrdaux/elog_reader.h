// The device's event log read backwards: one buffer of code page 866 lines separated by
// LF, oldest first, read in place from its end so that the newest record comes first. Each
// line is taken apart into the id of its "(HEX) " prefix and the record text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/base/exceptions.h"

namespace qardoa::helpers {

// next() on a reader with nothing left.
class ENoSuchElement : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ENoSuchElement)
  using Exception::Exception;
};

// A record id whose hexadecimal digits exceed 7FFFFFFF.
class ERecordIdOutOfRange : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ERecordIdOutOfRange)
  using Exception::Exception;
};

struct ElogLine {
  std::int32_t id = 0;
  std::u16string msg;

  bool operator==(const ElogLine&) const = default;
  // 31 * id + the text's hash (hash * 31 + unit over its UTF-16 units), wrapping.
  std::int32_t hashCode() const;
  // "ElogLine(id=…, msg=…)" in UTF-8.
  std::string toString() const;
};

// The leftmost "(HEX) text" in Text: HEX of uppercase A-F and digits, text running to the
// first line terminator. None when there is no such place; raises ERecordIdOutOfRange when
// the id does not fit.
bool MatchRecord(std::u16string_view Text, ElogLine& Line);

class ElogReader {
 public:
  // Size 0 or less gives a reader with no lines. The buffer stays the caller's and must
  // not change while the reader is used.
  ElogReader(const std::uint8_t* Address, std::int32_t Size);

  bool hasNext() const { return fRemaining > 0; }
  // Raises ENoSuchElement when nothing is left, ERecordIdOutOfRange for an id that does
  // not fit (the reader has then moved past that line).
  ElogLine next();
  void decCursor() {
    --fCursor;
    --fRemaining;
  }

  const std::uint8_t* cursor() const { return fCursor; }
  std::int32_t remaining() const { return fRemaining; }
  // Moves the position within the buffer (cursor and remaining stay in step); a position
  // outside it is refused with false.
  bool setCursor(const std::uint8_t* Cursor);
  bool setRemaining(std::int32_t Remaining);

 private:
  const std::uint8_t* fStart;
  std::int32_t fSize;
  const std::uint8_t* fCursor;
  std::int32_t fRemaining;
};

class ElogData {
 public:
  explicit ElogData(ElogReader& Reader) : fReader(Reader) {}
  void forEachLine(const std::function<void(const ElogLine&)>& Action);

 private:
  ElogReader& fReader;
};

}  // namespace qardoa::helpers
