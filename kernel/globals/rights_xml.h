// An operator's additional rights: an XML text with one block per client program, written
// as <PROGRAM ID="%d">…</PROGRAM>, holding up to three lists of granted ids,
// <MAP_OBJECTS>, <CARS> and <ACTIONS>, each a run of <ID>%d</ID> elements. The operations
// work on the caller's copy of the text; the caller stores it.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The two programs whose map objects follow grants and revocations: the mobile-object
// workstation and the mobile-object web service.
inline constexpr std::int32_t kRightsMapProgramWorkstation = 12;
inline constexpr std::int32_t kRightsMapProgramWeb = 18;

enum class TAdditionalRightList { CARS, MAP_OBJECTS, ACTIONS };

// The <ID> elements of that list in the block of ProgramId; empty when either is absent.
std::string haveAdditionalRightFor(const std::string& RightsXml, std::int32_t ProgramId,
                                   TAdditionalRightList List);
// Appends ObjectId to MAP_OBJECTS of programs 12 and 18 (creating the list where missing;
// a program without a block gets nothing); true when program 18's block was stored.
// Malformed rights XML leaves the text as it was and gives false.
bool addRight4MapObject(std::string& RightsXml, std::int32_t ObjectId);
// Removes the first ObjectId of MAP_OBJECTS of programs 12 and 18; true when the last
// removal was stored, false when nothing was removed. Malformed XML as above.
bool delRight4MapObject(std::string& RightsXml, std::int32_t ObjectId);

}  // namespace qardoa::krn
