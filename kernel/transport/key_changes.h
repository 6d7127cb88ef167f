// Changes of key holders (4), keys (5), zone sanctions of keys (6), key holders bound to
// cards (7) and key-holder photos (51): the persons, keys, sanctions and binding caches
// follow the database, panels get key-upload lists and their key checks.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/types/person_records.h"

namespace qardoa::krn {

struct TChangeMsg;

// Fill the fields whose elements the item holds. loadXOUpdFromXML answers the send flag
// (SENDUPD = 1).
bool loadXOUpdFromXML(TKrnPersonInfo& Person, const std::string& Item);
void loadKeyUpdFromXML(TKrnPersonKey& Key, const std::string& Item);

void ApplyKeyHolderChange(TChangeMsg& M);
void ApplyKeyChange(TChangeMsg& M);
void ApplyZoneKeyChange(TChangeMsg& M);
void ApplyCardBindingChange(TChangeMsg& M);
void ApplyPhotoChange(TChangeMsg& M);

}  // namespace qardoa::krn
