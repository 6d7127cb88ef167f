// One value shared between threads behind its own lock, with an optional
// notification on every write. The notification runs on the writer's thread with
// the lock held, so it must not wait for another thread that writes the value.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace qardoa {

template <class T>
class TAtomic {
 public:
  using TNoty = std::function<void(const T&)>;

  explicit TAtomic(T AValue = T{}, TNoty ANoty = nullptr)
      : fValue(std::move(AValue)), fNoty(std::move(ANoty)) {}

  TAtomic(const TAtomic&) = delete;
  TAtomic& operator=(const TAtomic&) = delete;

  T Value() const {
    std::lock_guard lock(fSync);
    return fValue;
  }

  // Stores the value and notifies, also when it equals the old one; an exception of
  // the notification reaches the writer with the new value stored.
  void SetValue(T AValue) {
    std::lock_guard lock(fSync);
    fValue = std::move(AValue);
    if (fNoty) fNoty(fValue);
  }

 private:
  mutable std::mutex fSync;
  T fValue;
  TNoty fNoty;
};

}  // namespace qardoa
