#include "kernel/vehicles/cars_operator.h"

#include <mutex>
#include <set>
#include <tuple>

namespace qardoa::krn {

namespace {

using TVisibleKey = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

struct TVisibility {
  std::mutex Lock;
  std::set<TVisibleKey> Cars;
  std::set<TVisibleKey> MapObjects;
};

TVisibility& Visibility() {
  static TVisibility table;
  return table;
}

bool Has(std::set<TVisibleKey>& Table, const TVisibleKey& Key) {
  std::lock_guard lock(Visibility().Lock);
  return Table.contains(Key);
}

void Put(std::set<TVisibleKey>& Table, const TVisibleKey& Key, bool Visible) {
  std::lock_guard lock(Visibility().Lock);
  if (Visible)
    Table.insert(Key);
  else
    Table.erase(Key);
}

}  // namespace

// pending: vehicles, maps and miscellaneous database operations
bool TCarsOperator_i::CheckCarByOperProgId(std::int32_t OperId, std::int32_t ProgId, std::int32_t CarId) {
  return Has(Visibility().Cars, {OperId, ProgId, CarId});
}

// pending: vehicles, maps and miscellaneous database operations
bool TCarsOperator_i::CheckMapObjByOperProgId(std::int32_t OperId, std::int32_t ProgId,
                                              std::int32_t MapObjId) {
  return Has(Visibility().MapObjects, {OperId, ProgId, MapObjId});
}

void TCarsOperator_i::SetCarVisible(std::int32_t OperId, std::int32_t ProgId, std::int32_t CarId,
                                    bool Visible) {
  Put(Visibility().Cars, {OperId, ProgId, CarId}, Visible);
}

void TCarsOperator_i::SetMapObjVisible(std::int32_t OperId, std::int32_t ProgId, std::int32_t MapObjId,
                                       bool Visible) {
  Put(Visibility().MapObjects, {OperId, ProgId, MapObjId}, Visible);
}

void TCarsOperator_i::ClearVisibility() {
  std::lock_guard lock(Visibility().Lock);
  Visibility().Cars.clear();
  Visibility().MapObjects.clear();
}

}  // namespace qardoa::krn
