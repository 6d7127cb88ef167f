#include "framework/corra/corra_hooks.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace qardoa {

namespace {

struct THooksState {
  std::shared_mutex lock;
  TCorraHooks hooks;
};

THooksState& State() {
  static THooksState state;
  return state;
}

}  // namespace

void SetCorraHooks(TCorraHooks Hooks) {
  std::unique_lock lock(State().lock);
  State().hooks = std::move(Hooks);
}

TCorraHooks CorraHooks() {
  std::shared_lock lock(State().lock);
  return State().hooks;
}

}  // namespace qardoa
