// A value that may be absent. Reading an absent value raises
// EInvariantUnintializedException whose message names the value's type.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "framework/base/exceptions.h"

namespace qardoa {

class EInvariantUnintializedException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EInvariantUnintializedException)
  using Exception::Exception;
};

// The type name that an unset read reports.
template <class T>
struct InvariantTypeName {
  static std::string Get() { return typeid(T).name(); }
};
#define QARDOA_INVARIANT_TYPE_NAME(Type, Name) \
  template <>                                  \
  struct InvariantTypeName<Type> {             \
    static std::string Get() { return Name; }  \
  };
QARDOA_INVARIANT_TYPE_NAME(bool, "Boolean")
QARDOA_INVARIANT_TYPE_NAME(std::int8_t, "ShortInt")
QARDOA_INVARIANT_TYPE_NAME(std::uint8_t, "Byte")
QARDOA_INVARIANT_TYPE_NAME(std::int16_t, "SmallInt")
QARDOA_INVARIANT_TYPE_NAME(std::uint16_t, "Word")
QARDOA_INVARIANT_TYPE_NAME(std::int32_t, "Integer")
QARDOA_INVARIANT_TYPE_NAME(std::uint32_t, "Cardinal")
QARDOA_INVARIANT_TYPE_NAME(std::int64_t, "Int64")
QARDOA_INVARIANT_TYPE_NAME(std::uint64_t, "UInt64")
QARDOA_INVARIANT_TYPE_NAME(float, "Single")
QARDOA_INVARIANT_TYPE_NAME(double, "Double")
QARDOA_INVARIANT_TYPE_NAME(std::string, "string")
#undef QARDOA_INVARIANT_TYPE_NAME

template <class T>
class TInvariant {
 public:
  TInvariant() = default;

  static TInvariant Invalid() { return TInvariant(); }
  static TInvariant IfThen(bool ACondition, const T& ATrue) {
    return ACondition ? Create(ATrue) : Invalid();
  }
  static TInvariant Create(T AValue) {
    TInvariant r;
    r.fValue = std::move(AValue);
    r.fValid = true;
    return r;
  }

  bool Valid() const { return fValid; }

  const T& Get() const {
    if (!fValid) throw EInvariantUnintializedException(InvariantTypeName<T>::Get());
    return fValue;
  }
  T Get(const T& ADefault) const { return fValid ? fValue : ADefault; }
  T Get(const std::function<T(const T&)>& ADecor, const T& ADefault) const {
    return fValid ? ADecor(fValue) : ADefault;
  }
  // The value, or nothing (the null of a variant) when invalid.
  std::optional<T> AsVariant() const {
    return fValid ? std::optional<T>(fValue) : std::nullopt;
  }

  void Invalidate() {
    fValue = T{};
    fValid = false;
  }

 private:
  T fValue{};
  bool fValid = false;
};

}  // namespace qardoa
