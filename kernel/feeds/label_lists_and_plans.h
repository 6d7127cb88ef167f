// Pick lists for workstations: a dictionary as XML label lists (from OBJECTS, LABELS or the
// object cache), the captions of the card's five free fields, the floor plans with their
// images and card bindings.
//
// A label list goes out in blocks: each opens with the header "<ObjLabel><NCNTYPE>…"
// (with "<NCNSUBTYPE>…" in the sub-type variant), holds "<Labels>" entries and closes with
// "</ObjLabel>"; a block is cut once it passes 63,000 characters, and "<EndOfSendLabelObj/>"
// follows the last. In memory mode (ToMemory) nothing is sent: the whole text, in the
// process's code page, is appended to *tms, uncut and without the marker.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

inline constexpr std::size_t kLabelBlockLimit = 63000;

// OBJECTS entries of the type (and of the sub-type when it is above 0), by label.
bool xSendObjLabelsByNCNType(TDM_44& DM, std::uint64_t Link, std::int32_t NCNType, std::string* tms,
                             bool ToMemory);
bool xSendObjLabelsByNCNTypeSubtype(TDM_44& DM, std::uint64_t Link, std::int32_t NCNType,
                                    std::int32_t NCNSubtype, std::string* tms, bool ToMemory);
// LABELS entries of the type, by label; always sent.
bool xSendLabelLabelsByNCNType(TDM_44& DM, std::uint64_t Link, std::int32_t NCNType, std::string* tms);
// The cached objects of the type, without the database.
bool xSendLabelLabelsByNCNType2(TDM_44& DM, std::uint64_t Link, std::int32_t NCNType, std::string* tms,
                                bool ToMemory);
// "<otherslabels>" with "<fnOther1>" … "<fnOther5>" from OTHERS rows 11 to 15.
void xSendOtherFieldsNames(TDM_44& DM, std::uint64_t Link, std::string* tms, bool ToMemory);
// Every plan image (595 with its "<PLANEND>" trailer), then "<PLANMAP>", then
// "<PLANCUSTS>" of the cards that still exist.
bool xSendAllPlans(TDM_44& DM, std::uint64_t Link, bool DoNotUseSender);

}  // namespace qardoa::krn
