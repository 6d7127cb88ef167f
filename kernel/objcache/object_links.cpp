#include "kernel/objcache/object_links.h"

#include <algorithm>
#include <exception>
#include <string>

#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/objcache/le_stream.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

std::int32_t CompareLinkIds(const void* Element, const void* Key) {
  const std::int32_t a = static_cast<const TLinksTableRec*>(Element)->id;
  const std::int32_t b = static_cast<const TLinksTableRec*>(Key)->id;
  return a < b ? -1 : a > b ? 1 : 0;
}

bool IsLinkKind(const TLinksTableRec& R, std::int32_t Category, std::int32_t Type) noexcept {
  return R.CATEGORY == Category && R.type_ == Type;
}

bool IsPortLink(const TLinksTableRec& R) noexcept { return IsLinkKind(R, kLinkCatConnServPort, 1); }

std::string LinkSender(std::string_view ASender, std::string_view Routine) {
  std::string sender(ASender);
  sender += "> kc.";
  sender += Routine;
  return sender;
}

}  // namespace

TObjLinks::TObjLinks(TkrnObjCh& Cache) : fCache(Cache), fObjLinks(kLinksInitialCapacity) {}

template <class TFn>
void TObjLinks::ForEachRec(TFn&& Fn) {
  const SyncReadGuard guard(fLinksSynchro);
  for (std::int32_t i = 0; i < fObjLinksCount; ++i) {
    if (!Fn(fObjLinks[static_cast<std::size_t>(i)])) return;
  }
}

std::int32_t TObjLinks::Count() {
  const SyncReadGuard guard(fLinksSynchro);
  return fObjLinksCount;
}

std::int32_t TObjLinks::Capacity() {
  const SyncReadGuard guard(fLinksSynchro);
  return static_cast<std::int32_t>(fObjLinks.size());
}

Tabc TObjLinks::GetLinks_GetGsmTermsForGSMBase(std::int32_t BaseDevId) {
  Tabc result;
  try {
    const SyncReadGuard guard(fLinksSynchro);
    std::int32_t group = -1;
    for (std::int32_t i = 0; i < fObjLinksCount && group < 0; ++i) {
      const TLinksTableRec& r = fObjLinks[static_cast<std::size_t>(i)];
      if (IsLinkKind(r, kLinkCatGsm, 1) && r.objId == BaseDevId) group = r.id;
    }
    if (group <= 0) return result;
    for (std::int32_t i = 0; i < fObjLinksCount; ++i) {
      const TLinksTableRec& r = fObjLinks[static_cast<std::size_t>(i)];
      if (IsLinkKind(r, kLinkCatGsm, 1) && r.parID == group) result.push_back(r.objId);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetGsmTermsForGSMBase", e.what());
  }
  return result;
}

Tabc TObjLinks::GetLinks_GetGSMBasesForGsmTerm(std::int32_t GsmTermId) {
  Tabc result;
  try {
    const SyncReadGuard guard(fLinksSynchro);
    for (std::int32_t i = 0; i < fObjLinksCount; ++i) {
      const TLinksTableRec& member = fObjLinks[static_cast<std::size_t>(i)];
      if (!IsLinkKind(member, kLinkCatGsm, 1) || member.objId != GsmTermId) continue;
      for (std::int32_t j = 0; j < fObjLinksCount; ++j) {
        const TLinksTableRec& group = fObjLinks[static_cast<std::size_t>(j)];
        if (IsLinkKind(group, kLinkCatGsm, 1) && group.id == member.parID) {
          result.push_back(group.objId);
          break;
        }
      }
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetGSMBasesForGsmTerm", e.what());
  }
  return result;
}

Tabc TObjLinks::GetLinks_GetVideoCamsForDevice(std::int32_t ID) {
  Tabc result;
  try {
    const SyncReadGuard guard(fLinksSynchro);
    std::int32_t root = -1;
    for (std::int32_t i = 0; i < fObjLinksCount; ++i) {
      const TLinksTableRec& r = fObjLinks[static_cast<std::size_t>(i)];
      if (IsLinkKind(r, kLinkCatVideo, 1) && r.objId == ID && r.parID == -1) {
        root = i;
        break;
      }
    }
    if (root < 0) return result;
    const std::int32_t rootId = fObjLinks[static_cast<std::size_t>(root)].id;
    // Members are looked for only after their root record in id order.
    for (std::int32_t i = root + 1; i < fObjLinksCount; ++i) {
      const TLinksTableRec& r = fObjLinks[static_cast<std::size_t>(i)];
      if (IsLinkKind(r, kLinkCatVideo, 1) && r.parID == rootId) result.push_back(r.objId);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetVideoCamsForDevice", e.what());
  }
  return result;
}

Tabc TObjLinks::GetLinks_GetListCust_LinkVideoCams() {
  Tabc result;
  try {
    Tabc devices;
    ForEachRec([&](const TLinksTableRec& r) {
      if (IsLinkKind(r, kLinkCatVideo, 1) && r.parID == -1) devices.push_back(r.objId);
      return true;
    });
    // The cards are read after the links lock is released: the object index comes first.
    for (const std::int32_t dev : devices) result.push_back(fCache.Get_CustIdByObjId(dev));
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetListCust_LinkVideoCams", e.what());
  }
  return result;
}

std::vector<TLinksTableRec> TObjLinks::PortRecsOf(std::int32_t ID) {
  std::vector<TLinksTableRec> ports;
  ForEachRec([&](const TLinksTableRec& r) {
    if (IsPortLink(r) && r.objId == ID) ports.push_back(r);
    return true;
  });
  return ports;
}

Tabc TObjLinks::ReserveServersFrom(const std::vector<TLinksTableRec>& Ports, bool DoAddOnlyEnabled, bool Locked) {
  Tabc result;
  const auto lookup = [&](std::int32_t Id) {
    return Locked ? fCache.iGet_ObjectById(Id) : fCache.Get_ObjectById(Id, "");
  };
  for (const TLinksTableRec& port : Ports) {
    PKrnConfigTreeNodeRec2 node = lookup(port.parID);
    // The depth bound keeps a broken parent chain from looping.
    for (int depth = 0; node != nullptr && !(node->objType == 156 && node->ObjSubtype == 34); ++depth) {
      node = depth < 256 ? lookup(node->parID) : nullptr;
    }
    if (node == nullptr) continue;
    if (DoAddOnlyEnabled && !KrnObjIsActive(NodeLoad(node->isActive))) continue;
    if (node->id > 0) result.push_back(node->id);
  }
  return result;
}

Tabc TObjLinks::GetLinks_GetReserveServersForDevice(std::int32_t ID, bool DoAddOnlyEnabled) {
  try {
    return ReserveServersFrom(PortRecsOf(ID), DoAddOnlyEnabled, false);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetReserveServersForDevice", e.what());
    return {};
  }
}

Tabc TObjLinks::GetLinks_iGetReserveServersForDevice(std::int32_t ID, bool DoAddOnlyEnabled) {
  try {
    return ReserveServersFrom(PortRecsOf(ID), DoAddOnlyEnabled, true);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_iGetReserveServersForDevice", e.what());
    return {};
  }
}

Tabc TObjLinks::GetLinks_GetConnServPortsForDevice(std::int32_t ID) {
  Tabc result;
  try {
    ForEachRec([&](const TLinksTableRec& r) {
      if (IsPortLink(r) && r.objId == ID && r.parID > 0 &&
          std::find(result.begin(), result.end(), r.parID) == result.end()) {
        result.push_back(r.parID);
      }
      return true;
    });
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetConnServPortsForDevice", e.what());
  }
  return result;
}

Tabc TObjLinks::GetLinks_PortLinkParIds(std::int32_t ObjId) {
  Tabc result;
  ForEachRec([&](const TLinksTableRec& r) {
    if (IsPortLink(r) && r.objId == ObjId) result.push_back(r.parID);
    return true;
  });
  return result;
}

Tabc TObjLinks::GetLinks_GetDevListForConnServPort(std::int32_t ConnServPortId) {
  Tabc result;
  if (ConnServPortId <= 0) return result;
  try {
    ForEachRec([&](const TLinksTableRec& r) {
      if (IsPortLink(r) && r.parID == ConnServPortId) result.push_back(r.objId);
      return true;
    });
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetDevListForConnServPort", e.what());
  }
  return result;
}

Tabc TObjLinks::GetLinks_GetDevListForConnServer(std::int32_t ConnServId, bool Use_kOIASync) {
  Tabc result;
  if (ConnServId <= 0) return result;
  try {
    const Tabc ports = fCache.Get_ChildsIdsByObjID2(ConnServId, false, true, "", Use_kOIASync);
    ForEachRec([&](const TLinksTableRec& r) {
      if (IsPortLink(r) && std::find(ports.begin(), ports.end(), r.parID) != ports.end()) result.push_back(r.objId);
      return true;
    });
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetDevListForConnServer", e.what());
  }
  return result;
}

TLinksTableRec TObjLinks::GetLinks_GetSoundLinkForEvent(std::int32_t event) {
  TLinksTableRec result{};
  result.id = -1;
  try {
    ForEachRec([&](const TLinksTableRec& r) {
      if (!IsLinkKind(r, kLinkCatSound, 5) || r.parID != event) return true;
      result = r;
      return false;
    });
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetSoundLinkForEvent", e.what());
  }
  return result;
}

Tabc TObjLinks::GetLinks_GetAllSoundLinkForEvent() {
  Tabc result;
  try {
    ForEachRec([&](const TLinksTableRec& r) {
      if (IsLinkKind(r, kLinkCatSound, 5)) result.push_back(r.id);
      return true;
    });
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetAllSoundLinkForEvent", e.what());
  }
  return result;
}

Tabc TObjLinks::GetLinks_GetHttpgateListForDevice(std::int32_t ID) {
  Tabc result;
  try {
    ForEachRec([&](const TLinksTableRec& r) {
      if (IsLinkKind(r, kLinkCatHttpGate, 1) && r.objId == ID) result.push_back(r.parID);
      return true;
    });
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetHttpgateListForDevice", e.what());
  }
  return result;
}

std::int32_t TObjLinks::iFind(std::int32_t LinkId) const {
  TLinksTableRec key{};
  key.id = LinkId;
  return SortedArrayFind(sizeof(TLinksTableRec), fObjLinksCount, CompareLinkIds, fObjLinks.data(), &key);
}

std::optional<TLinksTableRec> TObjLinks::GetLinks_GetLinkInfoById(std::int32_t ID) {
  try {
    const SyncReadGuard guard(fLinksSynchro);
    const std::int32_t pos = iFind(ID);
    if (pos < 0) return std::nullopt;
    return fObjLinks[static_cast<std::size_t>(pos)];
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetLinks_GetLinkInfoById", e.what());
    return std::nullopt;
  }
}

bool TObjLinks::Links_AddLinkInfo(const TLinksTableRec& LTR, std::string_view AThrname, std::string_view ASender) {
  bool stored = false;
  LogTMRSWSWriting("fLinksSynchro", 1, 0);
  {
    const SyncWriteGuard guard(fLinksSynchro);
    try {
      if (fObjLinksCount >= static_cast<std::int32_t>(fObjLinks.size()) - 1) {
        fObjLinks.resize(fObjLinks.size() + kLinksGrowStep, TLinksTableRec{});
      }
      stored = SortedArrayInsert(sizeof(TLinksTableRec), fObjLinksCount, static_cast<std::int32_t>(fObjLinks.size()),
                                 CompareLinkIds, fObjLinks.data(), &LTR) >= 0;
    } catch (const std::exception& e) {
      KrnLogError("TkrnObjCh.links_i_AddLinkInfo", e.what());
      stored = false;
    }
    fLinksVersion += 2;
  }
  LogTMRSWSWriting("fLinksSynchro", 1, 1);
  fCache.RavixAutoloadTask().PutLink(LTR.parID, LTR.CATEGORY, LTR.type_, AThrname,
                                     LinkSender(ASender, "Links_AddLinkInfo"));
  return stored;
}

bool TObjLinks::iRemove(std::int32_t LinkId, TLinksTableRec& Removed) {
  const std::int32_t pos = iFind(LinkId);
  if (pos < 0) return false;
  Removed = fObjLinks[static_cast<std::size_t>(pos)];
  ArrayDeleteAt(sizeof(TLinksTableRec), pos, fObjLinksCount, fObjLinks.data());
  fObjLinks[static_cast<std::size_t>(fObjLinksCount)] = TLinksTableRec{};
  ++fLinksVersion;
  return true;
}

void TObjLinks::DropServerIfLastPort(const TLinksTableRec& Removed, std::string_view AThrname) {
  if (Removed.CATEGORY != kLinkCatConnServPort || Removed.objId <= 0 || Removed.parID <= 0) return;
  const Tabc siblings = fCache.Get_AllSiblings(Removed.parID, AThrname);
  for (const std::int32_t port : siblings) {
    bool linked = false;
    ForEachRec([&](const TLinksTableRec& r) {
      linked = r.objId == Removed.objId && r.CATEGORY == kLinkCatConnServPort && r.parID == port;
      return !linked;
    });
    if (linked) return;
  }
  fCache.DeleteComDevFromList(Removed.objId, Removed.parID, AThrname);
}

bool TObjLinks::Links_DeleteLinkInfo(std::int32_t LinkId, std::string_view AThrname, std::string_view ASender) {
  TLinksTableRec removed{};
  bool found = false;
  LogTMRSWSWriting("fLinksSynchro", 2, 0);
  try {
    const SyncWriteGuard guard(fLinksSynchro);
    found = iRemove(LinkId, removed);
    ++fLinksVersion;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Links_DeleteLinkInfo", e.what());
  }
  LogTMRSWSWriting("fLinksSynchro", 2, 1);
  try {
    // The sibling check reads the object index, which comes before the links lock.
    if (found) DropServerIfLastPort(removed, AThrname);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Links_DeleteLinkInfo", e.what());
  }
  fCache.RavixAutoloadTask().PutLink(removed.parID, removed.CATEGORY, removed.type_, AThrname,
                                     LinkSender(ASender, "Links_DeleteLinkInfo"));
  return found;
}

bool TObjLinks::Links_DeleteLinkInfo2(std::int32_t LinkId, std::string_view AThrname, std::string_view ASender) {
  TLinksTableRec removed{};
  bool found = false;
  try {
    {
      const SyncWriteGuard guard(fLinksSynchro);
      found = iRemove(LinkId, removed);
      ++fLinksVersion;
    }
    fCache.RavixAutoloadTask().PutLink(removed.parID, removed.CATEGORY, removed.type_, AThrname,
                                       LinkSender(ASender, "Links_DeleteLinkInfo2"));
    if (found) DropServerIfLastPort(removed, AThrname);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Links_DeleteLinkInfo2", e.what());
  }
  return found;
}

void TObjLinks::Links_ClearTable() {
  const SyncWriteGuard guard(fLinksSynchro);
  fObjLinksCount = 0;
  fLinksVersion = 0;
}

void TObjLinks::Links_Save2MS(std::vector<std::uint8_t>& ms) {
  try {
    const SyncReadGuard guard(fLinksSynchro);
    ms.reserve(ms.size() + static_cast<std::size_t>(fObjLinksCount) * sizeof(TLinksTableRec));
    for (std::int32_t i = 0; i < fObjLinksCount; ++i) {
      const TLinksTableRec& r = fObjLinks[static_cast<std::size_t>(i)];
      for (const std::int32_t v : {r.id, r.objId, r.parID, r.CATEGORY, r.type_}) AppendLe32(ms, v);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Links_Save2MS", e.what());
  }
}

}  // namespace qardoa::krn
