#include "kernel/globals/rights_xml.h"

#include <stdexcept>

#include "framework/base/format.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/xml_values.h"

namespace qardoa::krn {

namespace {

constexpr const char* kRightsProgramClose = "PROGRAM";
constexpr const char* kRightsMapList = "MAP_OBJECTS";
// A list's start tag is matched whole, so "<MAP_OBJECTSX>" is no MAP_OBJECTS list.
constexpr const char* kRightsMapListOpen = "MAP_OBJECTS>";

std::string RightsProgramOpenTag(std::int32_t ProgramId) {
  return Format("PROGRAM ID=\"%d\"", ProgramId);
}

std::string RightsIdElement(std::int32_t Id) { return Format("<ID>%d</ID>", Id); }

const char* RightsListName(TAdditionalRightList List) {
  switch (List) {
    case TAdditionalRightList::CARS:
      return "CARS";
    case TAdditionalRightList::MAP_OBJECTS:
      return "MAP_OBJECTS";
    case TAdditionalRightList::ACTIONS:
      break;
  }
  return "ACTIONS";
}

// Whether an element opened by "<" + OpenTag exists; one without its end raises.
bool RightsElementPresent(const std::string& Text, const std::string& OpenTag,
                          const std::string& CloseName) {
  const std::size_t p = Text.find("<" + OpenTag);
  if (p == std::string::npos) return false;
  const std::size_t g = Text.find('>', p);
  if (g == std::string::npos || Text.find("</" + CloseName + ">", g + 1) == std::string::npos)
    throw std::runtime_error("<" + OpenTag + " has no end");
  return true;
}

// The inner text of the program's block; false when the text has no such block.
bool RightsProgramBlock(const std::string& RightsXml, std::int32_t ProgramId, std::string& Inner) {
  const std::string open = RightsProgramOpenTag(ProgramId);
  if (!RightsElementPresent(RightsXml, open, kRightsProgramClose)) return false;
  Inner = GetTagValueEx(RightsXml, open, kRightsProgramClose);
  return true;
}

void RightsStoreBlock(std::string& RightsXml, std::int32_t ProgramId, const std::string& Inner) {
  if (!SetParamInXMLStringEx(RightsXml, RightsProgramOpenTag(ProgramId), kRightsProgramClose,
                             Inner, false))
    throw std::runtime_error(Format("the block of program %d was not stored", ProgramId));
}

void RightsStoreMapList(std::string& Inner, const std::string& List) {
  if (!SetParamInXMLStringEx(Inner, kRightsMapListOpen, kRightsMapList, List, false))
    throw std::runtime_error("the MAP_OBJECTS list was not stored");
}

bool AddMapObjectTo(std::string& RightsXml, std::int32_t ProgramId, std::int32_t ObjectId) {
  std::string inner;
  if (!RightsProgramBlock(RightsXml, ProgramId, inner)) return false;
  if (inner.find("<MAP_OBJECTS>") == std::string::npos) {
    inner += "<MAP_OBJECTS>" + RightsIdElement(ObjectId) + "</MAP_OBJECTS>";
  } else {
    RightsElementPresent(inner, kRightsMapListOpen, kRightsMapList);
    RightsStoreMapList(inner, GetTagValueEx(inner, kRightsMapListOpen, kRightsMapList) +
                                  RightsIdElement(ObjectId));
  }
  RightsStoreBlock(RightsXml, ProgramId, inner);
  return true;
}

// True when the id was removed and stored; false when there was nothing to remove.
bool DelMapObjectFrom(std::string& RightsXml, std::int32_t ProgramId, std::int32_t ObjectId) {
  std::string inner;
  if (!RightsProgramBlock(RightsXml, ProgramId, inner)) return false;
  if (inner.find("<MAP_OBJECTS>") == std::string::npos) return false;
  RightsElementPresent(inner, kRightsMapListOpen, kRightsMapList);
  std::string list = GetTagValueEx(inner, kRightsMapListOpen, kRightsMapList);
  const std::string id = RightsIdElement(ObjectId);
  const std::size_t at = list.find(id);
  if (list.empty() || at == std::string::npos) return false;
  list.erase(at, id.size());
  RightsStoreMapList(inner, list);
  RightsStoreBlock(RightsXml, ProgramId, inner);
  return true;
}

}  // namespace

std::string haveAdditionalRightFor(const std::string& RightsXml, std::int32_t ProgramId,
                                   TAdditionalRightList List) {
  try {
    std::string inner;
    if (!RightsProgramBlock(RightsXml, ProgramId, inner)) return {};
    const std::string name = RightsListName(List);
    if (!RightsElementPresent(inner, name + ">", name)) return {};
    return GetTagValueEx(inner, name + ">", name);
  } catch (const std::exception& E) {
    KrnLogError("haveAdditionalRightFor", E.what());
    return {};
  }
}

bool addRight4MapObject(std::string& RightsXml, std::int32_t ObjectId) {
  std::string text = RightsXml;
  try {
    AddMapObjectTo(text, kRightsMapProgramWorkstation, ObjectId);
    const bool stored = AddMapObjectTo(text, kRightsMapProgramWeb, ObjectId);
    RightsXml = std::move(text);
    return stored;
  } catch (const std::exception& E) {
    KrnLogError("addRight4MapObject", E.what());
    return false;
  }
}

bool delRight4MapObject(std::string& RightsXml, std::int32_t ObjectId) {
  std::string text = RightsXml;
  try {
    bool stored = DelMapObjectFrom(text, kRightsMapProgramWorkstation, ObjectId);
    if (DelMapObjectFrom(text, kRightsMapProgramWeb, ObjectId)) stored = true;
    RightsXml = std::move(text);
    return stored;
  } catch (const std::exception& E) {
    KrnLogError("delRight4MapObject", E.what());
    return false;
  }
}

}  // namespace qardoa::krn
