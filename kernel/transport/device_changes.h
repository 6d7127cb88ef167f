// Changes of the configuration tree: re-initialisation requests (-1), devices and
// configuration objects (1), dictionary labels (2), object links (10), card-number ranges
// (11), access zones (18) and access levels (19). The rows are reloaded into the object
// cache, the branch to re-initialise is chosen, key auto-load searches run for
// access-control objects, and the binding log, events and clients are told.
#pragma once

namespace qardoa::krn {

struct TChangeMsg;

void ApplyReinitRequest(TChangeMsg& M);
void ApplyDeviceChange(TChangeMsg& M);
void ApplyLabelChange(TChangeMsg& M);
void ApplyLinkChange(TChangeMsg& M);
void ApplyRangeChange(TChangeMsg& M);
void ApplyAccessZoneChange(TChangeMsg& M);
void ApplyAccessLevelChange(TChangeMsg& M);

}  // namespace qardoa::krn
