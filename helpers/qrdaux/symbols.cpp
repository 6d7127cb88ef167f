// The entry table of libqrdaux_symbols: the library's objects behind opaque handles, for
// C code. No exception leaves an entry; a failing entry answers null, 0 or false.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/text/utf8_chars.h"
#include "helpers/include/qrdaux_abi.h"
#include "helpers/qrdaux/c_heap.h"
#include "helpers/qrdaux/date_time.h"
#include "helpers/qrdaux/elog_file.h"
#include "helpers/qrdaux/elog_hash.h"
#include "helpers/qrdaux/elog_reader.h"
#include "helpers/qrdaux/oem866.h"

// The exports the table lists, defined in exports.cpp (declared with their visibility, which
// the linker would otherwise narrow to hidden).
#define QRDAUX_EXPORT extern "C" __attribute__((visibility("default")))
QRDAUX_EXPORT int32_t ElogPrepare(int64_t time, const void* header, int32_t headerSize,
                                  const void* records, int32_t recordsSize, void** result,
                                  int32_t* resultSize, int32_t reserve);
QRDAUX_EXPORT int32_t ElogValidate(const void* data, int32_t size);
QRDAUX_EXPORT void FreePtr(void* ptr);
QRDAUX_EXPORT int32_t GetDLLVersion(void);

struct qrdaux_type {
  const char* Name;
};

struct qrdaux_object {
  explicit qrdaux_object(const qrdaux_type* Type) : Type(Type) {}
  virtual ~qrdaux_object() = default;
  const qrdaux_type* Type;
};

namespace qardoa::helpers {
namespace {

template <typename Value>
struct Holder final : qrdaux_object {
  Holder(const qrdaux_type* Type, Value V) : qrdaux_object(Type), Item(std::move(V)) {}
  Value Item;
};

struct LineAction {
  qrdaux_line_action Action = nullptr;
  void* Context = nullptr;
};
struct Singleton {};

constexpr qrdaux_type kBoxType{"Box"};
constexpr qrdaux_type kByteArrayType{"ByteArray"};
constexpr qrdaux_type kTextListType{"TextList"};
constexpr qrdaux_type kLineActionType{"LineAction"};
constexpr qrdaux_type kCHeapType{"CHeap"};
constexpr qrdaux_type kDateTimeType{"DateTime"};
constexpr qrdaux_type kElogDataType{"ElogData"};
constexpr qrdaux_type kElogFileCompanionType{"ElogFile.Companion"};
constexpr qrdaux_type kElogFileType{"ElogFile"};
constexpr qrdaux_type kElogHashType{"ElogHash"};
constexpr qrdaux_type kElogLineType{"ElogLine"};
constexpr qrdaux_type kElogReaderType{"ElogReader"};
constexpr qrdaux_type kOEM866Type{"OEM866"};

// A reader with its buffer address; ElogData shares it, so either handle may go first.
using SharedReader = std::shared_ptr<ElogReader>;
struct DataItem {
  SharedReader Reader;
};

template <typename Value>
qrdaux_handle Make(const qrdaux_type& Type, Value V) {
  try {
    return new Holder<Value>(&Type, std::move(V));
  } catch (...) {
    return nullptr;
  }
}

template <typename Value>
Value* ItemOf(qrdaux_handle Handle, const qrdaux_type& Type) {
  if (!Handle || Handle->Type != &Type) return nullptr;
  auto* holder = dynamic_cast<Holder<Value>*>(Handle);
  return holder ? &holder->Item : nullptr;
}

const char* NewString(const std::string& Text) {
  auto* copy = static_cast<char*>(std::malloc(Text.size() + 1));
  if (copy) std::memcpy(copy, Text.c_str(), Text.size() + 1);
  return copy;
}

std::u16string Wide(const char* Text) { return Utf8ToUtf16(Text ? Text : ""); }

template <typename Result, typename Body>
Result Guard(Result Fallback, Body&& Run) {
  try {
    return Run();
  } catch (...) {
    return Fallback;
  }
}

template <typename T>
qrdaux_handle Box(T V) {
  return Make(kBoxType, V);
}
template <typename T>
T Unbox(qrdaux_handle H) {
  const T* v = ItemOf<T>(H, kBoxType);
  return v ? *v : T{};
}

qrdaux_handle BoxChar(uint16_t V) { return Box<char16_t>(static_cast<char16_t>(V)); }
uint16_t UnboxChar(qrdaux_handle H) { return Unbox<char16_t>(H); }

// Run-time services.
void DisposeHandle(qrdaux_handle H) { delete H; }
void DisposeString(const char* Text) { std::free(const_cast<char*>(Text)); }
bool IsInstance(qrdaux_handle H, const qrdaux_type* Type) { return H && Type && H->Type == Type; }

qrdaux_handle ByteArrayCreate(const void* Data, int32_t Size) {
  if (Size < 0 || (!Data && Size > 0)) return nullptr;
  return Guard<qrdaux_handle>(nullptr, [&] {
    return Make(kByteArrayType, std::string(Size > 0 ? static_cast<const char*>(Data) : "",
                                            static_cast<std::size_t>(Size)));
  });
}
int32_t ByteArraySize(qrdaux_handle H) {
  const std::string* b = ItemOf<std::string>(H, kByteArrayType);
  return b ? static_cast<int32_t>(b->size()) : 0;
}
const void* ByteArrayData(qrdaux_handle H) {
  const std::string* b = ItemOf<std::string>(H, kByteArrayType);
  return b ? b->data() : nullptr;
}
qrdaux_handle TextListCreate(const char* const* Texts, int32_t Count) {
  if (Count < 0 || (!Texts && Count > 0)) return nullptr;
  return Guard<qrdaux_handle>(nullptr, [&] {
    std::vector<std::u16string> list;
    for (int32_t i = 0; i < Count; ++i) list.push_back(Wide(Texts[i]));
    return Make(kTextListType, std::move(list));
  });
}
int32_t TextListSize(qrdaux_handle H) {
  const auto* list = ItemOf<std::vector<std::u16string>>(H, kTextListType);
  return list ? static_cast<int32_t>(list->size()) : 0;
}
const char* TextListAt(qrdaux_handle H, int32_t Index) {
  const auto* list = ItemOf<std::vector<std::u16string>>(H, kTextListType);
  if (!list || Index < 0 || static_cast<std::size_t>(Index) >= list->size()) return nullptr;
  return Guard<const char*>(nullptr, [&] { return NewString(Utf16ToUtf8((*list)[Index])); });
}
qrdaux_handle LineActionCreate(qrdaux_line_action Action, void* Context) {
  if (!Action) return nullptr;
  return Make(kLineActionType, LineAction{Action, Context});
}

// CHeap.
const qrdaux_type* CHeapType() { return &kCHeapType; }
qrdaux_handle CHeapInstance() { return Make(kCHeapType, Singleton{}); }
void* CHeapAllocate(qrdaux_handle H, int64_t Size) {
  if (!ItemOf<Singleton>(H, kCHeapType)) return nullptr;
  return CHeap::Instance().allocate(Size);
}
void CHeapCopy(qrdaux_handle H, qrdaux_handle Bytes, void* Destination) {
  const std::string* b = ItemOf<std::string>(Bytes, kByteArrayType);
  if (!ItemOf<Singleton>(H, kCHeapType) || !b || b->empty() || !Destination) return;
  CHeap::Instance().copy(*b, Destination);
}
void CHeapCopyBytes(qrdaux_handle H, const void* Source, void* Destination, int64_t Count) {
  if (!ItemOf<Singleton>(H, kCHeapType) || (Count > 0 && (!Source || !Destination))) return;
  CHeap::Instance().copyBytes(Source, Destination, Count);
}
void CHeapRelease(qrdaux_handle H, void* Block) {
  if (ItemOf<Singleton>(H, kCHeapType)) CHeap::Instance().release(Block);
}

// DateTime.
const qrdaux_type* DateTimeType() { return &kDateTimeType; }
qrdaux_handle DateTimeCreate(int64_t Millis) { return Make(kDateTimeType, DateTime(Millis)); }
int64_t DateTimeMillis(qrdaux_handle H) {
  const DateTime* t = ItemOf<DateTime>(H, kDateTimeType);
  return t ? t->millis() : 0;
}
const char* DateTimeFormat(qrdaux_handle H, const char* Pattern) {
  const DateTime* t = ItemOf<DateTime>(H, kDateTimeType);
  if (!t || !Pattern) return nullptr;
  return Guard<const char*>(nullptr, [&] { return NewString(t->format(Pattern)); });
}
bool DateTimeIsLeapYear(qrdaux_handle H, int32_t Year) {
  return ItemOf<DateTime>(H, kDateTimeType) && DateTime::isLeapYear(Year);
}

// ElogReader.
const qrdaux_type* ElogReaderType() { return &kElogReaderType; }
qrdaux_handle ElogReaderCreate(const void* Address, int32_t Size) {
  if (!Address) return nullptr;
  return Guard<qrdaux_handle>(nullptr, [&] {
    return Make(kElogReaderType, std::make_shared<ElogReader>(
                                     static_cast<const std::uint8_t*>(Address), Size));
  });
}
ElogReader* ReaderOf(qrdaux_handle H) {
  SharedReader* r = ItemOf<SharedReader>(H, kElogReaderType);
  return r ? r->get() : nullptr;
}
const void* ElogReaderCursor(qrdaux_handle H) {
  ElogReader* r = ReaderOf(H);
  return r ? r->cursor() : nullptr;
}
void ElogReaderSetCursor(qrdaux_handle H, const void* Cursor) {
  if (ElogReader* r = ReaderOf(H)) r->setCursor(static_cast<const std::uint8_t*>(Cursor));
}
int32_t ElogReaderRemaining(qrdaux_handle H) {
  ElogReader* r = ReaderOf(H);
  return r ? r->remaining() : 0;
}
void ElogReaderSetRemaining(qrdaux_handle H, int32_t Remaining) {
  if (ElogReader* r = ReaderOf(H)) r->setRemaining(Remaining);
}
bool ElogReaderHasNext(qrdaux_handle H) {
  ElogReader* r = ReaderOf(H);
  return r && r->hasNext();
}
qrdaux_handle ElogReaderNext(qrdaux_handle H) {
  ElogReader* r = ReaderOf(H);
  if (!r) return nullptr;
  return Guard<qrdaux_handle>(nullptr, [&] { return Make(kElogLineType, r->next()); });
}

// ElogData.
const qrdaux_type* ElogDataType() { return &kElogDataType; }
qrdaux_handle ElogDataCreate(qrdaux_handle Reader) {
  SharedReader* r = ItemOf<SharedReader>(Reader, kElogReaderType);
  if (!r) return nullptr;
  return Make(kElogDataType, DataItem{*r});
}
void ElogDataForEachLine(qrdaux_handle H, qrdaux_handle Action) {
  DataItem* d = ItemOf<DataItem>(H, kElogDataType);
  const LineAction* a = ItemOf<LineAction>(Action, kLineActionType);
  if (!d || !a) return;
  try {
    ElogData(*d->Reader).forEachLine([a](const ElogLine& Line) {
      Holder<ElogLine> line(&kElogLineType, Line);
      a->Action(a->Context, &line);
    });
  } catch (...) {
  }
}

// ElogFile and its companion.
const qrdaux_type* ElogFileCompanionType() { return &kElogFileCompanionType; }
qrdaux_handle ElogFileCompanionInstance() { return Make(kElogFileCompanionType, Singleton{}); }
bool ElogFileCompanionValidate(qrdaux_handle H, qrdaux_handle Bytes) {
  const std::string* b = ItemOf<std::string>(Bytes, kByteArrayType);
  if (!ItemOf<Singleton>(H, kElogFileCompanionType) || !b) return false;
  return Guard(false, [&] { return ElogFile::validate(*b); });
}
const qrdaux_type* ElogFileType() { return &kElogFileType; }
qrdaux_handle ElogFileCreate(qrdaux_handle Time, qrdaux_handle Header) {
  const DateTime* t = ItemOf<DateTime>(Time, kDateTimeType);
  const auto* list = ItemOf<std::vector<std::u16string>>(Header, kTextListType);
  if (!t || !list) return nullptr;
  return Guard<qrdaux_handle>(nullptr, [&] { return Make(kElogFileType, ElogFile(*t, *list)); });
}
qrdaux_handle ElogFileHeader(qrdaux_handle H) {
  const ElogFile* f = ItemOf<ElogFile>(H, kElogFileType);
  return f ? Make(kTextListType, f->header()) : nullptr;
}
qrdaux_handle ElogFileTime(qrdaux_handle H) {
  const ElogFile* f = ItemOf<ElogFile>(H, kElogFileType);
  return f ? Make(kDateTimeType, f->time()) : nullptr;
}
qrdaux_handle ElogFileBuild(qrdaux_handle H, qrdaux_handle Reader) {
  const ElogFile* f = ItemOf<ElogFile>(H, kElogFileType);
  ElogReader* r = ReaderOf(Reader);
  if (!f || !r) return nullptr;
  return Guard<qrdaux_handle>(nullptr, [&] { return Make(kByteArrayType, f->build(*r)); });
}

// ElogHash.
const qrdaux_type* ElogHashType() { return &kElogHashType; }
qrdaux_handle ElogHashInstance() { return Make(kElogHashType, Singleton{}); }
qrdaux_handle ElogHashCalc(qrdaux_handle H, qrdaux_handle Bytes) {
  const std::string* b = ItemOf<std::string>(Bytes, kByteArrayType);
  if (!ItemOf<Singleton>(H, kElogHashType) || !b) return nullptr;
  return Guard<qrdaux_handle>(nullptr, [&] {
    const ElogHash::Digest digest = ElogHash::Instance().calc(*b);
    return Make(kByteArrayType, std::string(digest.begin(), digest.end()));
  });
}

// ElogLine.
const qrdaux_type* ElogLineType() { return &kElogLineType; }
qrdaux_handle ElogLineCreate(int32_t Id, const char* Msg) {
  return Guard<qrdaux_handle>(nullptr, [&] { return Make(kElogLineType, ElogLine{Id, Wide(Msg)}); });
}
int32_t ElogLineId(qrdaux_handle H) {
  const ElogLine* l = ItemOf<ElogLine>(H, kElogLineType);
  return l ? l->id : 0;
}
const char* ElogLineMsg(qrdaux_handle H) {
  const ElogLine* l = ItemOf<ElogLine>(H, kElogLineType);
  if (!l) return nullptr;
  return Guard<const char*>(nullptr, [&] { return NewString(Utf16ToUtf8(l->msg)); });
}
qrdaux_handle ElogLineCopy(qrdaux_handle H, int32_t Id, const char* Msg) {
  return ItemOf<ElogLine>(H, kElogLineType) ? ElogLineCreate(Id, Msg) : nullptr;
}
bool ElogLineEquals(qrdaux_handle H, qrdaux_handle Other) {
  const ElogLine* a = ItemOf<ElogLine>(H, kElogLineType);
  const ElogLine* b = ItemOf<ElogLine>(Other, kElogLineType);
  return a && b && *a == *b;
}
int32_t ElogLineHashCode(qrdaux_handle H) {
  const ElogLine* l = ItemOf<ElogLine>(H, kElogLineType);
  return l ? l->hashCode() : 0;
}
const char* ElogLineToString(qrdaux_handle H) {
  const ElogLine* l = ItemOf<ElogLine>(H, kElogLineType);
  if (!l) return nullptr;
  return Guard<const char*>(nullptr, [&] { return NewString(l->toString()); });
}

// OEM866.
const qrdaux_type* OEM866Type() { return &kOEM866Type; }
qrdaux_handle OEM866Instance() { return Make(kOEM866Type, Singleton{}); }
const char* OEM866Decode(qrdaux_handle H, qrdaux_handle Bytes) {
  const std::string* b = ItemOf<std::string>(Bytes, kByteArrayType);
  if (!ItemOf<Singleton>(H, kOEM866Type) || !b) return nullptr;
  return Guard<const char*>(nullptr,
                            [&] { return NewString(Utf16ToUtf8(OEM866::Instance().decode(*b))); });
}
qrdaux_handle OEM866Encode(qrdaux_handle H, const char* Text) {
  if (!ItemOf<Singleton>(H, kOEM866Type) || !Text) return nullptr;
  return Guard<qrdaux_handle>(nullptr,
                              [&] { return Make(kByteArrayType, OEM866::Instance().encode(Wide(Text))); });
}

qrdaux_symbols MakeSymbols() {
  qrdaux_symbols s{};
  s.DisposeHandle = DisposeHandle;
  s.DisposeString = DisposeString;
  s.IsInstance = IsInstance;
  s.BoxInt8 = Box<int8_t>;
  s.UnboxInt8 = Unbox<int8_t>;
  s.BoxInt16 = Box<int16_t>;
  s.UnboxInt16 = Unbox<int16_t>;
  s.BoxInt32 = Box<int32_t>;
  s.UnboxInt32 = Unbox<int32_t>;
  s.BoxInt64 = Box<int64_t>;
  s.UnboxInt64 = Unbox<int64_t>;
  s.BoxUInt8 = Box<uint8_t>;
  s.UnboxUInt8 = Unbox<uint8_t>;
  s.BoxUInt16 = Box<uint16_t>;
  s.UnboxUInt16 = Unbox<uint16_t>;
  s.BoxUInt32 = Box<uint32_t>;
  s.UnboxUInt32 = Unbox<uint32_t>;
  s.BoxUInt64 = Box<uint64_t>;
  s.UnboxUInt64 = Unbox<uint64_t>;
  s.BoxFloat = Box<float>;
  s.UnboxFloat = Unbox<float>;
  s.BoxDouble = Box<double>;
  s.UnboxDouble = Unbox<double>;
  s.BoxChar = BoxChar;
  s.UnboxChar = UnboxChar;
  s.BoxBoolean = Box<bool>;
  s.UnboxBoolean = Unbox<bool>;
  s.ByteArrayCreate = ByteArrayCreate;
  s.ByteArraySize = ByteArraySize;
  s.ByteArrayData = ByteArrayData;
  s.TextListCreate = TextListCreate;
  s.TextListSize = TextListSize;
  s.TextListAt = TextListAt;
  s.LineActionCreate = LineActionCreate;
  s.CHeap = {CHeapType, CHeapInstance, CHeapAllocate, CHeapCopy, CHeapCopyBytes, CHeapRelease};
  s.DateTime = {DateTimeType, DateTimeCreate, DateTimeMillis, DateTimeFormat, DateTimeIsLeapYear};
  s.ElogData = {ElogDataType, ElogDataCreate, ElogDataForEachLine};
  s.ElogFileCompanion = {ElogFileCompanionType, ElogFileCompanionInstance,
                         ElogFileCompanionValidate};
  s.ElogFile = {ElogFileType, ElogFileCreate, ElogFileHeader, ElogFileTime, ElogFileBuild};
  s.ElogHash = {ElogHashType, ElogHashInstance, ElogHashCalc};
  s.ElogLine = {ElogLineType,   ElogLineCreate, ElogLineId,     ElogLineMsg,     ElogLineId,
                ElogLineMsg,    ElogLineCopy,   ElogLineEquals, ElogLineHashCode, ElogLineToString};
  s.ElogReader = {ElogReaderType,      ElogReaderCreate,       ElogReaderCursor,
                  ElogReaderSetCursor, ElogReaderRemaining,    ElogReaderSetRemaining,
                  ElogReaderHasNext,   ElogReaderNext};
  s.OEM866 = {OEM866Type, OEM866Instance, OEM866Decode, OEM866Encode};
  s.exports = {ElogPrepare, ElogValidate, FreePtr, GetDLLVersion};
  return s;
}

}  // namespace
}  // namespace qardoa::helpers

QRDAUX_EXPORT const qrdaux_symbols* libqrdaux_symbols(void) {
  static const qrdaux_symbols symbols = qardoa::helpers::MakeSymbols();
  return &symbols;
}

static_assert(std::is_same_v<decltype(&libqrdaux_symbols), qrdaux_libqrdaux_symbols>);
