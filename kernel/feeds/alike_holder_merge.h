// Merging duplicate key holders through the database procedure CHANGE_XO, which folds a
// removed person into the kept one: the merge an operator chose, and the maintenance run
// over the whole database that finds persons sharing a key and persons with alike names on
// cards of one card-number branch. Both end by telling the caches and every workstation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/globals/compressed_frame.h"

namespace qardoa::krn {

class TDM_44;

inline constexpr std::uint16_t kGlobalDelXoCode = 549;
inline constexpr std::uint16_t kGlobalAddXoCode = 550;

// Equal, or one character replaced, inserted or deleted; never for an empty text.
bool compSurn(const std::string& a, const std::string& b);
// Equal, one a non-empty start of the other, or compSurn.
bool comp(const std::string& a, const std::string& b);
// Alike first names and patronymics, initials included.
bool compareStr(const std::string& na, const std::string& pa, const std::string& nb, const std::string& pb);

// The state of one maintenance run, shared by its passes.
class AlikeXoMergeSession {
 public:
  explicit AlikeXoMergeSession(TDM_44& Module) : module(Module) {}

  // Merges the members after the first into the first, in the open update transaction;
  // the error line, or empty. The group is emptied.
  std::string changeXo(std::vector<std::int32_t>& group);
  // After a commit: the committed removals, the kept persons re-read for the clients.
  void WorkWithCach();
  // One card-number range, branch by branch, each branch its own transaction.
  void PartitionToDirection(std::int32_t startNumber, std::int32_t width, std::int32_t cardsPerBranch);
  // Persons that hold the same key, one transaction per key.
  void MergeXoWithSharedKeys();

  TDM_44& module;
  std::vector<std::int32_t> batchRemoved;
  std::vector<std::int32_t> allRemoved;
  std::vector<std::int32_t> kept;
  std::string personXml;
  TKrnMemoryStream personStream;
  std::int32_t count = 0;
  std::string errors;

 private:
  void MergeGroup(std::vector<std::int32_t>& group);
  void CommitBatch();
};

// The merge an operator chose: Xml holds XOS_DEL with XO_DEL ids and mainXo; the answer
// "<RESULTCHANGEXO>" goes to Link.
void ParserChangeXO(TDM_44& DM, const std::string& Xml, std::uint64_t Link);
// The maintenance run with its notices to application code 14 and to Link.
void xMergingAllAlikeXo(TDM_44& DM, std::uint64_t Link);
// Messages 549, 550 and 1300 of a merge, then the removed persons leave the cache.
void SendChangesToClients(TDM_44& DM, const std::string& personXml, const TKrnMemoryStream& personStream,
                          const std::vector<std::int32_t>& removedIds);
// Tells the database-manager program (application code 20) of removed and kept operators.
void SendChangeOperatorsToDbManager(TDM_44& DM, std::int32_t keptId, const std::vector<std::int32_t>& removedIds);

}  // namespace qardoa::krn
