// The event sounds of user profiles, as the start-up load fills them.
// pending: event sound links and the sound event list
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/types/tree_records.h"

namespace qardoa::krn {

class TObjLinkTables {
 public:
  void LinksSound_ClearTable();
  bool LinksSound_AddLinkInfo(const TLinksSoundsByProfileTableRec& Rec);
  std::vector<TLinksSoundsByProfileTableRec> LinksSound_All();

 private:
  std::mutex fLinksSynchro;
  std::vector<TLinksSoundsByProfileTableRec> fSounds;
};

}  // namespace qardoa::krn
