#include "framework/text/integers.h"

#include <algorithm>

#include "framework/base/format.h"
#include "framework/text/conversions.h"

namespace qardoa {
namespace {

bool TryStrToInt(std::string_view S, std::int32_t& Value) {
  const std::int32_t a = StrToIntOrDefault(S, 0);
  const std::int32_t b = StrToIntOrDefault(S, 1);
  if (a != b) return false;
  Value = a;
  return true;
}

std::string Hex16(std::uint64_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
  return s;
}

}  // namespace

namespace HIntegers {

void SetLength(TIntegers& A, std::int32_t NewLength) { A.resize(static_cast<std::size_t>(std::max(NewLength, 0))); }

std::int32_t First(const TIntegers& A) {
  if (A.empty()) throw EArgumentOutOfRangeException("First of an empty array");
  return A.front();
}

std::int32_t Last(const TIntegers& A) {
  if (A.empty()) throw EArgumentOutOfRangeException("Last of an empty array");
  return A.back();
}

std::int32_t Append(TIntegers& A, std::int32_t Item) {
  A.push_back(Item);
  return High(A);
}

std::int32_t Append(TIntegers& A, std::span<const std::int32_t> Items) {
  A.insert(A.end(), Items.begin(), Items.end());
  return static_cast<std::int32_t>(Items.size());
}

bool Remove(TIntegers& A, std::int32_t Item, bool ASorted) {
  const std::int32_t i = ASorted ? SortedFind(A, Item) : BruteFind(A, Item);
  if (i < 0) return false;
  A.erase(A.begin() + i);
  return true;
}

void Delete(TIntegers& A, std::int32_t AIndex, std::int32_t ACount) {
  if (AIndex < 0 || AIndex >= Length(A) || ACount <= 0) return;
  const std::int32_t n = std::min(ACount, Length(A) - AIndex);
  A.erase(A.begin() + AIndex, A.begin() + AIndex + n);
}

void Merge(TIntegers& A, std::span<const std::int32_t> Items, const TIntegerPredicate& APredicate) {
  for (std::int32_t v : Items)
    if (APredicate(v)) A.push_back(v);
}

void Parse(TIntegers& A, std::string_view AStr, char ASeparator, bool AIgnoreErrors) {
  if (AStr.empty()) return;
  const std::size_t before = A.size();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = AStr.find(ASeparator, start);
    const std::string_view part = AStr.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::int32_t v = 0;
    if (TryStrToInt(part, v)) {
      A.push_back(v);
    } else if (!AIgnoreErrors) {
      A.resize(before);
      StrToInt(part);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void Parse(TIntegers& A, std::span<const std::string> AValue, bool AIgnoreErrors) {
  A.clear();
  for (const auto& s : AValue) {
    std::int32_t v = 0;
    if (TryStrToInt(s, v)) {
      A.push_back(v);
    } else if (!AIgnoreErrors) {
      StrToInt(s);
    }
  }
}

TIntegers Filter(const TIntegers& A, const TIntegerPredicate& APredicate) {
  TIntegers r;
  for (std::int32_t v : A)
    if (APredicate(v)) r.push_back(v);
  return r;
}

namespace {
std::int32_t SortedFindIn(const TIntegers& A, std::int32_t Count, std::int32_t Item) {
  std::int32_t lo = 0;
  std::int32_t hi = Count - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const std::int32_t v = A[static_cast<std::size_t>(mid)];
    if (v == Item) return mid;
    if (v < Item) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

std::int32_t BruteFindIn(const TIntegers& A, std::int32_t Count, std::int32_t Item) {
  for (std::int32_t i = 0; i < Count; ++i)
    if (A[static_cast<std::size_t>(i)] == Item) return i;
  return -1;
}
}  // namespace

std::int32_t SortedFind(const TIntegers& A, std::int32_t Item) { return SortedFindIn(A, Length(A), Item); }

bool SortedContains(const TIntegers& A, std::int32_t Item) { return SortedFind(A, Item) >= 0; }

void SortedMerge(TIntegers& A, std::span<const std::int32_t> Items) {
  const std::int32_t before = Length(A);
  for (std::int32_t v : Items)
    if (SortedFindIn(A, before, v) < 0) A.push_back(v);
  if (Length(A) != before) Sort(A, false);
}

void SortAndMerge(TIntegers& A, std::span<const std::int32_t> Items) {
  Sort(A, false);
  TIntegers copy(Items.begin(), Items.end());
  Sort(copy, false);
  SortedMerge(A, copy);
}

std::int32_t BruteFind(const TIntegers& A, std::int32_t Item) { return BruteFindIn(A, Length(A), Item); }

bool BruteContains(const TIntegers& A, std::int32_t Item) { return BruteFind(A, Item) >= 0; }

void BruteMerge(TIntegers& A, std::span<const std::int32_t> Items) {
  const std::int32_t before = Length(A);
  for (std::int32_t v : Items)
    if (BruteFindIn(A, before, v) < 0) A.push_back(v);
}

void Sort(TIntegers& A, bool ADistinct) {
  const auto n = static_cast<std::ptrdiff_t>(A.size());
  if (n == 2) {
    if (A[0] > A[1]) std::swap(A[0], A[1]);
  } else if (n > 2) {
    for (std::ptrdiff_t gap = (n - 1) / 2;; gap /= 2) {
      for (std::ptrdiff_t i = 0; i < n - gap; ++i)
        for (std::ptrdiff_t j = i; j >= 0 && A[static_cast<std::size_t>(j)] > A[static_cast<std::size_t>(j + gap)]; j -= gap)
          std::swap(A[static_cast<std::size_t>(j)], A[static_cast<std::size_t>(j + gap)]);
      if (gap <= 1) break;
    }
  }
  if (ADistinct) A.erase(std::unique(A.begin(), A.end()), A.end());
}

void Copy(TIntegers& A, const TIntegers* Source) {
  if (Source == &A) return;
  A = Source ? *Source : TIntegers{};
}

void SetOne(TIntegers& A, std::int32_t Item) { A.assign(1, Item); }

void SetFrom(TIntegers& A, std::span<const std::string> ASource, bool ASort) {
  TIntegers r;
  r.reserve(ASource.size());
  for (const auto& s : ASource) r.push_back(StrToInt(s));
  A = std::move(r);
  if (ASort) Sort(A, false);
}

void SetFrom(TIntegers& A, std::span<const std::int32_t> ASource, std::int32_t ADestIndex,
             std::int32_t ASourceCount) {
  const auto size = static_cast<std::int32_t>(ASource.size());
  std::int32_t n = ASourceCount;
  if (n == -1 || n > size) n = size;
  if (n < 1 || ADestIndex < 0) return;
  const std::size_t end = static_cast<std::size_t>(ADestIndex) + static_cast<std::size_t>(n);
  if (A.size() < end) A.resize(end);
  std::copy_n(ASource.begin(), n, A.begin() + ADestIndex);
}

std::string Join(const TIntegers& A, char ASeparator) { return Join(A, 0, Length(A), ASeparator); }

std::string Join(const TIntegers& A, std::int32_t AIndex, std::int32_t ALength, char ASeparator) {
  std::string r;
  if (AIndex < 0) return r;
  const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(AIndex) + std::max(ALength, 0), Length(A));
  for (std::int64_t i = AIndex; i < end; ++i) {
    if (i > AIndex) r.push_back(ASeparator);
    r += std::to_string(A[static_cast<std::size_t>(i)]);
  }
  return r;
}

bool JoinBlock(const TIntegers& A, std::int32_t& AIndex, std::int32_t AMaxLength, std::string& ABlock,
               char ASeparator) {
  if (AIndex < 0 || AIndex >= Length(A) || AMaxLength < 1) return false;
  const std::int32_t n = std::min(AMaxLength, Length(A) - AIndex);
  ABlock = Join(A, AIndex, n, ASeparator);
  AIndex += n;
  return true;
}

std::string JoinBlock(const TIntegers& A, std::int32_t& AIndex, std::int32_t AMaxLength, char ASeparator) {
  std::string block;
  if (!JoinBlock(A, AIndex, AMaxLength, block, ASeparator)) return {};
  return block;
}

bool IsLinearSeries(const TIntegers& A, std::int32_t& ALow, std::int32_t& AHigh, std::int32_t ARate) {
  if (A.empty()) return false;
  ALow = A.front();
  for (std::size_t i = 0; i < A.size(); ++i)
    if (static_cast<std::int64_t>(A[i]) != static_cast<std::int64_t>(ALow) + static_cast<std::int64_t>(ARate) * static_cast<std::int64_t>(i))
      return false;
  AHigh = A.back();
  return true;
}

bool Equals(const TIntegers& A, std::span<const std::int32_t> Items) {
  return std::equal(A.begin(), A.end(), Items.begin(), Items.end());
}

void Reverse(TIntegers& A) { std::reverse(A.begin(), A.end()); }

}  // namespace HIntegers

void TDynIntegers::SetIncSize(std::int32_t Value) {
  if (Value <= 0) throw EArgumentOutOfRangeException("IncSize <= 0");
  fIncSize = Value;
}

void TDynIntegers::Slice() { fItems.resize(static_cast<std::size_t>(fCurSize)); }

void TDynIntegers::SliceTo(TIntegers& ADest) const {
  ADest.assign(fItems.begin(), fItems.begin() + fCurSize);
}

std::int32_t TDynIntegers::Append(std::int32_t AValue) {
  if (fCurSize >= Capacity()) fItems.resize(static_cast<std::size_t>(fCurSize) + static_cast<std::size_t>(fIncSize));
  fItems[static_cast<std::size_t>(fCurSize)] = AValue;
  return fCurSize++;
}

std::int32_t TDynIntegers::Append(std::span<const std::int32_t> AValue, std::int32_t ACount) {
  const auto size = static_cast<std::int32_t>(AValue.size());
  std::int32_t n = ACount;
  if (n == -1 || n > size) n = size;
  const std::int32_t first = fCurSize;
  if (n < 1) return first;
  while (fCurSize + n >= Capacity()) fItems.resize(fItems.size() + static_cast<std::size_t>(fIncSize));
  std::copy_n(AValue.begin(), n, fItems.begin() + fCurSize);
  fCurSize += n;
  return first;
}

std::int32_t TDynIntegers::Append(const TDynIntegers& AValue) {
  // Copied first: AValue may be this buffer itself.
  const TIntegers used(AValue.fItems.begin(), AValue.fItems.begin() + AValue.fCurSize);
  return Append(used, -1);
}

std::int32_t TIntGen::IncAndGet() {
  fValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(fValue) + 1u);
  return fValue;
}

std::int32_t TIntGen::GetAndInc() {
  const std::int32_t old = fValue;
  IncAndGet();
  return old;
}

std::uint8_t TInt64Rec::b(int Index) const {
  if (Index < 0 || Index > 7) throw EArgumentOutOfRangeException(Format("%d not in [0, 8)", Index));
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(i0) >> (8 * Index));
}

std::string TInt64Rec::ToString() const { return std::to_string(i0); }

std::string TInt64Rec::ToHexString(std::string_view APrefix) const {
  return std::string(APrefix) + Hex16(static_cast<std::uint64_t>(i0));
}

std::string TInt64Rec::ToBinString() const {
  std::string s(64, '0');
  for (std::uint32_t i = 0; i < 64; ++i)
    if (GetBit(i)) s[i] = '1';
  return s;
}

bool TInt64Rec::GetBit(std::uint32_t ANum) const {
  if (ANum >= 64) throw EArgumentOutOfRangeException(Format("%u not in [0, 64)", ANum));
  return ((static_cast<std::uint64_t>(i0) >> ANum) & 1u) != 0;
}

void TInt64Rec::SetBit(std::uint32_t ANum, bool AValue) {
  if (ANum >= 64) throw EArgumentOutOfRangeException(Format("%u not in [0, 64)", ANum));
  auto u = static_cast<std::uint64_t>(i0);
  const std::uint64_t mask = std::uint64_t{1} << ANum;
  u = AValue ? (u | mask) : (u & ~mask);
  i0 = static_cast<std::int64_t>(u);
}

TInt48Rec TInt48Rec::From(std::int64_t AValue) {
  TInt48Rec r;
  auto u = static_cast<std::uint64_t>(AValue);
  for (auto& b : r.fBytes) {
    b = static_cast<std::uint8_t>(u);
    u >>= 8;
  }
  return r;
}

std::int64_t TInt48Rec::ToInt64() const {
  std::uint64_t u = 0;
  for (int i = 5; i >= 0; --i) u = (u << 8) | fBytes[static_cast<std::size_t>(i)];
  return static_cast<std::int64_t>(u);
}

std::string TInt48Rec::ToString() const { return std::to_string(ToInt64()); }

std::string TInt48Rec::ToHexString(std::string_view APrefix) const {
  return std::string(APrefix) + Hex16(static_cast<std::uint64_t>(ToInt64()));
}

std::string TInt48Rec::ToByteString(std::string_view ASeparator) const {
  std::string s;
  for (std::size_t i = 0; i < fBytes.size(); ++i) {
    if (i > 0) s += ASeparator;
    s += Hex16(fBytes[i]).substr(14);
  }
  return s;
}

std::uint8_t TInt48Rec::GetByte(TRange AIndex) const {
  if (AIndex < 1 || AIndex > 6) throw EArgumentOutOfRangeException(Format("%d not in [1, 6]", AIndex));
  return fBytes[static_cast<std::size_t>(AIndex - 1)];
}

void TInt48Rec::SetByte(TRange AIndex, std::uint8_t AValue) {
  if (AIndex < 1 || AIndex > 6) throw EArgumentOutOfRangeException(Format("%d not in [1, 6]", AIndex));
  fBytes[static_cast<std::size_t>(AIndex - 1)] = AValue;
}

std::int32_t IntegerOrDefault(std::string_view AText, std::int32_t ADefault) {
  return StrToIntOrDefault(AText, ADefault);
}

std::int32_t StrToInt(std::string_view S) {
  std::int32_t v = 0;
  if (!TryStrToInt(S, v)) throw EConvertError(Format("'%s' is not a valid integer value", S));
  return v;
}

}  // namespace qardoa
