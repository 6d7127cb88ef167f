#include "kernel/objcache/link_script_tables.h"

namespace qardoa::krn {

void TObjLinkTables::LinksSound_ClearTable() {
  const std::lock_guard lock(fLinksSynchro);
  fSounds.clear();
}

bool TObjLinkTables::LinksSound_AddLinkInfo(const TLinksSoundsByProfileTableRec& Rec) {
  const std::lock_guard lock(fLinksSynchro);
  fSounds.push_back(Rec);
  return true;
}

std::vector<TLinksSoundsByProfileTableRec> TObjLinkTables::LinksSound_All() {
  const std::lock_guard lock(fLinksSynchro);
  return fSounds;
}

}  // namespace qardoa::krn
