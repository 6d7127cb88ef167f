// A guard for walks over the parent links of the configuration tree. The store refuses
// only a node that is its own parent, so a longer cycle can come in from the database;
// every walk up the tree or down a subtree stops at 64 levels or at a node it has already
// visited, and the cycle is logged once per node.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

namespace qardoa::krn {

inline constexpr std::int32_t kTreeWalkMaxLevels = 64;

// Remembers the nodes at which a damaged branch was reported, so a query repeated on it
// does not fill the log.
class TTreeCycleLog {
 public:
  // Cycle: the walk met ObjId again; otherwise it went deeper than the level limit there.
  void Report(std::string_view Where, std::int32_t ObjId, bool Cycle);

 private:
  std::mutex fLock;
  std::set<std::int32_t> fReported;
};

class TTreeWalkGuard {
 public:
  TTreeWalkGuard(TTreeCycleLog& Log, std::string Where) : fLog(Log), fWhere(std::move(Where)) {}

  // Whether the walk may go on to ObjId one level below (or above) the current one; false
  // (and the branch reported) at a node already visited or beyond the level limit.
  bool Enter(std::int32_t ObjId);
  // Back up one level of a walk down the tree.
  void Leave() noexcept { --fLevel; }
  bool Broken() const noexcept { return fBroken; }

 private:
  TTreeCycleLog& fLog;
  std::string fWhere;
  std::unordered_set<std::int32_t> fVisited;
  std::int32_t fLevel = 0;
  bool fBroken = false;
};

}  // namespace qardoa::krn
