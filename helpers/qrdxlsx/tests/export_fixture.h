// The kernel's side of an export, for the tests: a failure list that hands out its entries
// through the consumer record, sinks that record what they receive, and reference counts
// that show the library let go of every object.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "framework/text/utf8_chars.h"
#include "helpers/include/qrdxlsx_abi.h"

namespace qardoa::helpers::testing {

inline qrdxlsx_char* NewText(const std::string& Utf8) {
  const std::u16string wide = Utf8ToUtf16(Utf8);
  auto* text = static_cast<qrdxlsx_char*>(std::malloc((wide.size() + 1) * sizeof(qrdxlsx_char)));
  std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(qrdxlsx_char));
  return text;
}

struct TFailure {
  std::string Device, Date, Object, Address;
};

class TFailureList {
 public:
  explicit TFailureList(std::vector<TFailure> Failures) : fFailures(std::move(Failures)) {}

  TExportConsumerFailure Record() {
    return {this, [](void* C) { ++static_cast<TFailureList*>(C)->fRefs; },
            [](void* C) { --static_cast<TFailureList*>(C)->fRefs; }, &Next};
  }
  int Calls() const { return fCalls; }
  int Refs() const { return fRefs; }

 private:
  static bool Next(void* Context, qrdxlsx_char** aDevice, qrdxlsx_char** aDate,
                   qrdxlsx_char** aObject, qrdxlsx_char** aAddress) {
    auto* self = static_cast<TFailureList*>(Context);
    const std::size_t index = static_cast<std::size_t>(self->fCalls++);
    if (index >= self->fFailures.size()) return false;
    const TFailure& f = self->fFailures[index];
    // An empty text is handed out as null, the way the C side says "nothing".
    *aDevice = f.Device.empty() ? nullptr : NewText(f.Device);
    *aDate = NewText(f.Date);
    *aObject = NewText(f.Object);
    *aAddress = NewText(f.Address);
    return true;
  }

  std::vector<TFailure> fFailures;
  std::atomic<int> fCalls{0};
  std::atomic<int> fRefs{0};
};

struct TInfoMessage {
  std::string Category, Message;
  TExportLogLevel Level;
};
struct TErrMessage {
  std::string Message, Place;
};

class TLogRecorder {
 public:
  TExportLogInfo InfoRecord() {
    return {this, &AddRef, &Release,
            [](void* C, const qrdxlsx_char* Category, const qrdxlsx_char* Message,
               TExportLogLevel Level) {
              auto* self = static_cast<TLogRecorder*>(C);
              std::lock_guard lock(self->fLock);
              self->Info.push_back({Utf16ToUtf8(Category), Utf16ToUtf8(Message), Level});
            }};
  }
  TExportLogErr ErrRecord() {
    return {this, &AddRef, &Release,
            [](void* C, const qrdxlsx_char* Message, const qrdxlsx_char* Place) {
              auto* self = static_cast<TLogRecorder*>(C);
              std::lock_guard lock(self->fLock);
              self->Errors.push_back({Utf16ToUtf8(Message), Utf16ToUtf8(Place)});
            }};
  }
  int Refs() const { return fRefs; }
  // The FILE messages, in order.
  std::vector<std::string> FileMessages() const {
    std::vector<std::string> texts;
    for (const TInfoMessage& m : Info)
      if (m.Category == "FILE") texts.push_back(m.Message);
    return texts;
  }
  std::string Result() const { return Info.empty() ? "" : Info.back().Category + " " + Info.back().Message; }

  std::vector<TInfoMessage> Info;
  std::vector<TErrMessage> Errors;

 private:
  static void AddRef(void* C) { ++static_cast<TLogRecorder*>(C)->fRefs; }
  static void Release(void* C) { --static_cast<TLogRecorder*>(C)->fRefs; }
  std::mutex fLock;
  std::atomic<int> fRefs{0};
};

}  // namespace qardoa::helpers::testing
