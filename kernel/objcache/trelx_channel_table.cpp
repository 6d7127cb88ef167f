#include "kernel/objcache/trelx_channel_table.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "framework/base/sync.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool TrelxTableUsable(std::int32_t State) noexcept { return State == kChnUntested || State == kChnGood; }

// Fields that readers change while others only read the table are written whole.
void RowStore16(TTrelxConTableRec& Row, std::size_t Offset, std::int16_t Value) noexcept {
  auto* field = reinterpret_cast<std::int16_t*>(reinterpret_cast<char*>(&Row) + Offset);
  __atomic_store_n(field, Value, __ATOMIC_RELAXED);
}

std::int16_t RowLoad16(const TTrelxConTableRec& Row, std::size_t Offset) noexcept {
  const auto* field = reinterpret_cast<const std::int16_t*>(reinterpret_cast<const char*>(&Row) + Offset);
  return __atomic_load_n(field, __ATOMIC_RELAXED);
}

}  // namespace

std::int32_t RowComDevId(const TTrelxConTableRec& Row) noexcept {
  const auto* field = reinterpret_cast<const std::int32_t*>(reinterpret_cast<const char*>(&Row) +
                                                            offsetof(TTrelxConTableRec, ComDevId));
  return __atomic_load_n(field, __ATOMIC_RELAXED);
}

void SetRowComDevId(TTrelxConTableRec& Row, std::int32_t Value) noexcept {
  auto* field = reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(&Row) + offsetof(TTrelxConTableRec, ComDevId));
  __atomic_store_n(field, Value, __ATOMIC_RELAXED);
}

std::array<std::uint8_t, 16> TrelxKeyFromText(std::string_view EncodeKey) {
  std::array<std::uint8_t, 16> key{};
  if (EncodeKey.size() != 32) return key;
  for (std::size_t i = 0; i < 16; ++i) {
    const int hi = HexDigitValue(EncodeKey[2 * i]);
    const int lo = HexDigitValue(EncodeKey[2 * i + 1]);
    // A text that is not hex is no key at all, not half of one.
    if (hi < 0 || lo < 0) return std::array<std::uint8_t, 16>{};
    key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return key;
}

bool TTrelxConTable::InitTrelxConTable(std::int32_t TableCapacity) {
  try {
    if (TableCapacity < 0) return false;
    const auto cap = static_cast<std::size_t>(TableCapacity);
    if (fRows.size() == cap && !fRows.empty()) return true;
    if (fRows.size() > cap) {
      if (fCount >= TableCapacity) return false;
      fRows.resize(cap);
      return true;
    }
    fRows.resize(cap, TTrelxConTableRec{});
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.InitTrelxConTable", e.what());
    return false;
  }
}

void TTrelxConTable::DoneTrelxConTable() {
  std::vector<TTrelxConTableRec>().swap(fRows);
  fCount = 0;
}

std::int32_t TTrelxConTable::TrelxCon_FindById(std::int32_t ObjId) {
  const auto end = fRows.begin() + fCount;
  const auto it = std::lower_bound(fRows.begin(), end, ObjId,
                                   [](const TTrelxConTableRec& R, std::int32_t Id) { return R.ID < Id; });
  if (it == end || it->ID != ObjId) return -1;
  return static_cast<std::int32_t>(it - fRows.begin());
}

TTrelxConTableRec* TTrelxConTable::iRow(std::int32_t ObjId) {
  if (ObjId <= 0) return nullptr;
  const std::int32_t pos = TrelxCon_FindById(ObjId);
  return pos < 0 ? nullptr : &fRows[static_cast<std::size_t>(pos)];
}

void TTrelxConTable::iGrow() {
  if (fCount + 2 >= Capacity()) fRows.resize(fRows.size() + kTrelxGrowRows, TTrelxConTableRec{});
}

bool TTrelxConTable::iIsConnServer(std::int32_t DevId) {
  const PKrnConfigTreeNodeRec2 node = fCache->iGet_ObjectById(DevId);
  return node != nullptr && node->objType == 156 && node->ObjSubtype == 34;
}

bool TTrelxConTable::iDelFromTrelxConTable(std::int32_t ObjId, std::string_view) {
  try {
    const std::int32_t pos = TrelxCon_FindById(ObjId);
    if (pos < 0) return false;
    std::move(fRows.begin() + pos + 1, fRows.begin() + fCount, fRows.begin() + pos);
    --fCount;
    fRows[static_cast<std::size_t>(fCount)] = TTrelxConTableRec{};
    return true;
  } catch (const std::exception& e) {
    KrnLogError("iDelFromTrelxConTable", e.what());
    return false;
  }
}

std::int32_t TTrelxConTable::iUpdTrelxConTable(std::int32_t ObjId, std::int32_t LUID, std::int32_t TimeToFail,
                                              std::string_view EncodeKey, std::int32_t RDL_State) {
  try {
    iGrow();
    const std::int32_t pos = TrelxCon_FindById(ObjId);
    const auto key = TrelxKeyFromText(EncodeKey);
    if (pos >= 0) {
      if (LUID <= 0) return iDelFromTrelxConTable(ObjId, "") ? 1 : 0;
      TTrelxConTableRec& row = fRows[static_cast<std::size_t>(pos)];
      row.LUID = LUID;
      row.TimeToFail = TimeToFail;
      std::memcpy(row.EncodeKey, key.data(), key.size());
      return pos;
    }
    if (LUID <= 0) return -1;
    TTrelxConTableRec row{};
    row.ID = ObjId;
    row.LUID = LUID;
    row.TimeToFail = TimeToFail;
    std::memcpy(row.EncodeKey, key.data(), key.size());
    row.ComDevId = -1;
    row.RDL_State = static_cast<std::int16_t>(RDL_State);
    const auto end = fRows.begin() + fCount;
    const auto it = std::lower_bound(fRows.begin(), end, ObjId,
                                     [](const TTrelxConTableRec& R, std::int32_t Id) { return R.ID < Id; });
    const auto at = it - fRows.begin();
    // The growth above leaves a free row behind the used ones for the later rows to move into.
    std::move_backward(fRows.begin() + at, fRows.begin() + fCount, fRows.begin() + fCount + 1);
    fRows[static_cast<std::size_t>(at)] = row;
    ++fCount;
    return static_cast<std::int32_t>(at);
  } catch (const std::exception& e) {
    KrnLogError("iUpdTrelxConTable", e.what());
    return -1;
  }
}

namespace {

// Sets the cache's update-in-progress flag for a scope.
class TTrelxUpdateFlag {
 public:
  explicit TTrelxUpdateFlag(TkrnObjCh& Cache) : fCache(Cache) { fCache.SetUpdateInProgress(true); }
  ~TTrelxUpdateFlag() { fCache.SetUpdateInProgress(false); }
  TTrelxUpdateFlag(const TTrelxUpdateFlag&) = delete;
  TTrelxUpdateFlag& operator=(const TTrelxUpdateFlag&) = delete;

 private:
  TkrnObjCh& fCache;
};

}  // namespace

bool TTrelxConTable::iRefreshTrelxConTableRow(std::int32_t ObjId, std::string_view) {
  TTrelxConTableRec* row = iRow(ObjId);
  if (row == nullptr) return false;
  TReserveComDevInfo list[kTrelxChannels]{};
  std::int32_t used = 0;
  const PKrnConfigTreeNodeRec2 node = fCache->iGet_ObjectById(ObjId);
  const bool group412 = node != nullptr && node->objType == 157 &&
                        (node->ObjSubtype == 412 || node->ObjSubtype == 413 || node->ObjSubtype == 424);
  const TDevConInfoRec* saved = fDevConInfo.GetTempDevConInfo(ObjId);
  if (saved != nullptr && node != nullptr) iRestoreChannelWord(*row, *node, static_cast<std::uint32_t>(saved->CurChnState));
  auto place = [&](std::int32_t DevId) {
    if (DevId <= 0 || used >= kTrelxChannels) return;
    for (std::int32_t i = 0; i < used; ++i) {
      if (list[i].DevId == DevId) return;
    }
    TReserveComDevInfo& slot = list[used++];
    slot.DevId = DevId;
    if (saved != nullptr && saved->ComDevId == DevId) {
      row->LastActivity = saved->LastDevActivity;
      row->CurDevChnActiveDT = saved->CurChnState_Changed;
      if (node == nullptr || group412) row->CurDevChn = 0;
      return;
    }
    for (const TReserveComDevInfo& old : row->RCD) {
      if (old.DevId == DevId) {
        slot.State = old.State;
        break;
      }
    }
  };
  const std::int32_t own = fCache->iGetDeviceComDevId(ObjId);
  if (own > 0) {
    if (node != nullptr && node->DevChnInfo != 0) {
      row->CurDevChn_0 = node->DevChnInfo;
      NodeStore(node->DevChnInfo, std::int16_t{0});
      if (group412) row->CurDevChn = 0;
    }
    place(own);
  }
  for (const std::int32_t server : fCache->GetLinks_iGetReserveServersForDevice(ObjId, true)) place(server);
  std::memcpy(row->RCD, list, sizeof(list));
  iGetCountChnTrelxConTable(ObjId, true);
  return true;
}

void TTrelxConTable::iRestoreChannelWord(TTrelxConTableRec& Row, TKrnObjNode& Node, std::uint32_t Word) {
  std::int16_t channel = 0;
  if ((Word >> 24) < 0x20) {
    // The old layout: one nibble per channel priority.
    auto prio = static_cast<std::uint32_t>(Node.DevChnPriority);
    prio = (prio & 0xF0000000u) | (((Word >> 4) & 0xFu) << 24) | ((Word >> 8) & 0xFu) |
           (((Word >> 12) & 0xFu) << 8) | (((Word >> 16) & 0xFu) << 16) | 0x00F0F0F0u;
    NodeStore(Node.DevChnPriority, static_cast<std::int32_t>(prio));
    channel = static_cast<std::int16_t>(Node.objType == 169 && Node.ObjSubtype == 13 ? Word & 0xFFFFu : Word & 0xFu);
  } else {
    channel = static_cast<std::int16_t>((Word >> 26) & 7u);
    NodeStore(Node.DevChnPriority, static_cast<std::int32_t>(Word & ~(7u << 26)));
  }
  NodeStore(Node.DevChnInfo, channel);
  Row.CurDevChn = channel;
}

std::int32_t TTrelxConTable::iGetCountChnTrelxConTable(std::int32_t ObjId, bool updInStruct) {
  const TTrelxConTableRec* row = iRow(ObjId);
  std::int32_t count = 0;
  if (row != nullptr) {
    for (const TReserveComDevInfo& slot : row->RCD) count += slot.DevId > 0 ? 1 : 0;
  }
  if (updInStruct) {
    const PKrnConfigTreeNodeRec2 node = fCache->iGet_ObjectById(ObjId);
    if (node != nullptr) NodeStore(node->ObjInfo.LayoutA.countChnConn, static_cast<std::uint8_t>(count));
  }
  return count;
}

bool TTrelxConTable::UpdateTrelxConTable(std::int32_t ObjId, std::int32_t LUID, std::int32_t TimeToFail,
                                         std::string_view EncodeKey, std::int32_t RDL_State,
                                         std::string_view ThreadName) {
  if (ObjId <= 0) return false;
  try {
    const TTrelxUpdateFlag flag(*fCache);
    const SyncWriteGuard guard(fCache->Store().Lock());
    if (RDL_State < 0) {
      const PKrnConfigTreeNodeRec2 node = fCache->iGet_ObjectById(ObjId);
      if (node != nullptr) {
        RDL_State = IsDevWithoutSpecialProtocol(node->objType, node->ObjSubtype) && node->ObjInfo.TrelxUse ? 16 : 0;
      }
    }
    if (iUpdTrelxConTable(ObjId, LUID, TimeToFail, EncodeKey, RDL_State) < 0) return false;
    return iRefreshTrelxConTableRow(ObjId, ThreadName);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.UpdateTrelxConTable", e.what());
    return false;
  }
}

bool TTrelxConTable::UpdateTrelxConTableFromXML(std::int32_t ObjId, std::int32_t LUID, std::int32_t RDL,
                                                const std::string& as1, std::string_view ThreadName) {
  if (ObjId <= 0) return false;
  try {
    const std::int32_t timeToFail = GetValueFromXML(as1, "TIMETOFAIL", 0);
    std::string key = GetValueFromXML(as1, "ENCODEKEY_RESERV");
    // Spaces and control characters around the key are no part of it.
    const auto kept = [](char c) { return static_cast<unsigned char>(c) > ' '; };
    key.erase(key.begin(), std::find_if(key.begin(), key.end(), kept));
    key.erase(std::find_if(key.rbegin(), key.rend(), kept).base(), key.end());
    return UpdateTrelxConTable(ObjId, LUID, timeToFail, key, RDL, ThreadName);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.UpdateTrelxConTableFromXML", e.what());
    return false;
  }
}

bool TTrelxConTable::DeleteFromTrelxConTable(std::int32_t ObjId, std::string_view ThreadName) {
  if (ObjId <= 0) return false;
  try {
    const TTrelxUpdateFlag flag(*fCache);
    const SyncWriteGuard guard(fCache->Store().Lock());
    return iDelFromTrelxConTable(ObjId, ThreadName);
  } catch (const std::exception& e) {
    KrnLogError("iDelFromTrelxConTable", e.what());
    return false;
  }
}

std::int32_t TTrelxConTable::RefreshTrelx_Tables(std::int32_t DevId) {
  try {
    const TTrelxUpdateFlag flag(*fCache);
    const SyncWriteGuard guard(fCache->Store().Lock());
    if (DevId > 0) return iRefreshTrelxConTableRow(DevId, "") ? 1 : 0;
    std::int32_t walked = 0;
    TObjNodeStore& store = fCache->Store();
    for (std::int32_t pos = store.ObjIdx_FindFirstWithLUID(); pos >= 0 && pos < store.Count(); ++pos) {
      const PKrnConfigTreeNodeRec2 node = store.ByLUID(pos);
      if (node == nullptr || node->LUID <= 0) continue;
      iRefreshTrelxConTableRow(node->id, "");
      ++walked;
    }
    return walked;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.RefreshTrelx_Tables", e.what());
    return 0;
  }
}

bool TTrelxConTable::AddComDevOntoList(std::int32_t ObjId, std::int32_t ComDevId, std::string_view ThreadName,
                                       bool DoAddOnlyEnabled) {
  const std::int32_t server = fCache->Get_ForerunnerIdByTypeSubtype(ComDevId, 156, 34, ThreadName);
  const std::int32_t dev = server > 0 ? server : ComDevId;
  if (ObjId < 1 || dev < 1) return false;
  try {
    const TTrelxUpdateFlag flag(*fCache);
    const SyncWriteGuard guard(fCache->Store().Lock());
    if (DoAddOnlyEnabled) {
      const PKrnConfigTreeNodeRec2 node = fCache->iGet_ObjectById(ObjId);
      if (node == nullptr || (node->isActive & 1) == 0) return false;
    }
    TTrelxConTableRec* row = iRow(ObjId);
    if (row == nullptr) return false;
    for (TReserveComDevInfo& slot : row->RCD) {
      if (slot.DevId == dev) return true;
    }
    for (TReserveComDevInfo& slot : row->RCD) {
      if (slot.DevId <= 0) {
        slot = TReserveComDevInfo{};
        slot.DevId = dev;
        return true;
      }
    }
    return false;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.AddComDevOntoList", e.what());
    return false;
  }
}

bool TTrelxConTable::DeleteComDevFromList(std::int32_t ObjId, std::int32_t ComDevId, std::string_view ThreadName) {
  const std::int32_t server = fCache->Get_ForerunnerIdByTypeSubtype(ComDevId, 156, 34, ThreadName);
  const std::int32_t dev = server > 0 ? server : ComDevId;
  if (ObjId < 1 || dev < 1) return false;
  try {
    const TTrelxUpdateFlag flag(*fCache);
    const SyncWriteGuard guard(fCache->Store().Lock());
    TTrelxConTableRec* row = iRow(ObjId);
    if (row == nullptr) return false;
    bool removed = false;
    for (std::int32_t i = 0; i < kTrelxChannels;) {
      if (row->RCD[i].DevId != dev) {
        ++i;
        continue;
      }
      for (std::int32_t j = i; j + 1 < kTrelxChannels; ++j) row->RCD[j] = row->RCD[j + 1];
      row->RCD[kTrelxChannels - 1] = TReserveComDevInfo{};
      removed = true;
    }
    return removed;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.DeleteComDevFromList", e.what());
    return false;
  }
}

bool TTrelxConTable::iGetRowFromTrelxConTable(std::int32_t ObjId, TTrelxConTableRec& DevInfo, bool ResetThreshold) {
  TTrelxConTableRec* row = iRow(ObjId);
  if (row == nullptr) return false;
  if (ResetThreshold && row->ComDevId > 0) RowStore16(*row, offsetof(TTrelxConTableRec, TestThreshold), 1);
  DevInfo = *row;
  return true;
}

bool TTrelxConTable::GetRowFromTrelxConTable(std::int32_t ObjId, TTrelxConTableRec& DevInfo, std::string_view,
                                             bool ResetThreshold) {
  if (ObjId <= 0) return false;
  try {
    const TObjReadGuard guard(fCache->Store());
    return iGetRowFromTrelxConTable(ObjId, DevInfo, ResetThreshold);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetRowFromTrelxConTable", e.what());
    return false;
  }
}

std::int32_t TTrelxConTable::GetCountChnTrelxConTable(std::int32_t ObjId, bool updInStruct, std::string_view) {
  try {
    const TObjReadGuard guard(fCache->Store());
    return iGetCountChnTrelxConTable(ObjId, updInStruct);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetCountChnTrelxConTable", e.what());
    return 0;
  }
}

TTrelxConTableRec* TTrelxConTable::iRdlRow(std::int32_t OP_id) {
  PKrnConfigTreeNodeRec2 node = fCache->iGet_ObjectById(OP_id);
  // The depth bound keeps a broken parent chain from looping.
  for (int depth = 0; node != nullptr && node->LUID < 0 && depth < 256; ++depth) {
    node = fCache->iGet_ObjectById(node->parID);
  }
  if (node == nullptr || node->LUID < 1 || node->objType != 157 ||
      !IsDevWithoutSpecialProtocol(node->objType, node->ObjSubtype)) {
    return nullptr;
  }
  return iRow(node->id);
}

std::int32_t TTrelxConTable::QueryRDLState(const TKrnMsgHandlerRec& MHR, bool UpdateNewState) {
  try {
    const TObjReadGuard guard(fCache->Store());
    TTrelxConTableRec* row = iRdlRow(MHR.OP_id);
    if (row == nullptr) return 0;
    const PKrnConfigTreeNodeRec2 node = fCache->iGet_ObjectById(row->ID);
    const std::int32_t old = RowLoad16(*row, offsetof(TTrelxConTableRec, RDL_State));
    std::int32_t value = old;
    if (node != nullptr && node->ObjInfo.TrelxUse) {
      const std::int32_t code = MHR.MsgCode;
      const bool noLoop = MHR.ShleifId < 1;
      const bool counts = code > 0 && code != 41 && code != 321 && code != 323;
      if (MHR.ComDevId < 1) {
        value = 16;
      } else if (MHR.ComDevType == 156 && MHR.ComDevSubtype == 34) {
        std::int32_t base = 18;
        if (!(code == 42 || code == 322 || (code == 1 && noLoop))) {
          base = ((code == 17 || code == 131) && noLoop) ? 18 : counts ? 19 : 16;
        }
        value = base | (old & 4);
      } else if (MHR.ComDevType >= 1) {
        std::int32_t base = 20;
        if (!(code == 42 || (code == 1 && noLoop))) {
          base = ((code == 17 || code == 131) && noLoop) ? 20 : counts ? 19 : 16;
        }
        value = base | (old & 2);
      } else {
        value = 16;
      }
    }
    if ((old & 0x60) != 0 && (value & 1) == 0) value |= old & 0x60;
    if (UpdateNewState) RowStore16(*row, offsetof(TTrelxConTableRec, RDL_State), static_cast<std::int16_t>(value));
    return value;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.QueryRDLState", e.what());
    return 0;
  }
}

std::int32_t TTrelxConTable::QueryRDLState(const TKrnEventHandlerRec& MHR, bool) {
  try {
    const TObjReadGuard guard(fCache->Store());
    const TTrelxConTableRec* row = iRdlRow(MHR.OP_id);
    return row == nullptr ? 0 : RowLoad16(*row, offsetof(TTrelxConTableRec, RDL_State));
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.QueryRDLState", e.what());
    return 0;
  }
}

void TTrelxConTable::UpdateRDLState(std::int32_t OP_Id, std::int32_t RDLS) {
  try {
    const TObjReadGuard guard(fCache->Store());
    TTrelxConTableRec* row = iRdlRow(OP_Id);
    if (row != nullptr) RowStore16(*row, offsetof(TTrelxConTableRec, RDL_State), static_cast<std::int16_t>(RDLS));
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.UpdateRDLState", e.what());
  }
}

std::int32_t TTrelxConTable::GetCurComDev(std::int32_t ObjId, std::string_view) {
  if (ObjId < 1) return -1;
  const TObjReadGuard guard(fCache->Store());
  const TTrelxConTableRec* row = iRow(ObjId);
  return row == nullptr ? -1 : RowComDevId(*row);
}

std::int32_t TTrelxConTable::GetActiveComDev(std::int32_t ObjId, std::string_view ThreadName) {
  if (ObjId < 1) return -1;
  std::int32_t current = -1;
  {
    const TObjReadGuard guard(fCache->Store());
    const TTrelxConTableRec* row = iRow(ObjId);
    if (row == nullptr) return -1;
    current = row->ComDevId;
  }
  (void)ThreadName;
  return current >= 1 ? current : fCache->Get_DeviceComDevId(ObjId);
}

std::int32_t TTrelxConTable::GetValidComDev(std::int32_t ObjId, bool DoGetValidCS, std::string_view,
                                           bool UseExceptionForTrelx) {
  if (ObjId < 1) return -1;
  {
    const TObjReadGuard guard(fCache->Store());
    const TTrelxConTableRec* row = iRow(ObjId);
    if (row == nullptr) return -1;
    if (row->ComDevId > 0 && (!DoGetValidCS || iIsConnServer(row->ComDevId))) return row->ComDevId;
    for (const TReserveComDevInfo& slot : row->RCD) {
      if (slot.DevId <= 0) continue;
      if (!TrelxTableUsable(slot.State) && !(UseExceptionForTrelx && slot.State == kChnDevFail)) continue;
      const PKrnConfigTreeNodeRec2 dev = fCache->iGet_ObjectById(slot.DevId);
      if (dev == nullptr) continue;
      if (DoGetValidCS ? iIsConnServer(slot.DevId) : dev->ObjInfo.ravixport != 0) return slot.DevId;
    }
  }
  return DoGetValidCS ? -1 : fCache->Get_DeviceComDevId(ObjId);
}

std::int32_t TTrelxConTable::QueryTrelxComDev(std::int32_t ObjId, std::string_view) {
  if (ObjId < 1) return -1;
  const TObjReadGuard guard(fCache->Store());
  const TTrelxConTableRec* row = iRow(ObjId);
  if (row == nullptr || row->ComDevId <= 0) return -1;
  bool others = false;
  for (const TReserveComDevInfo& slot : row->RCD) {
    if (slot.DevId <= 0) continue;
    if (slot.DevId == row->ComDevId) {
      if (slot.State == kChnUntested) return 0;
      if (slot.State == kChnGood) {
        const PKrnConfigTreeNodeRec2 dev = fCache->iGet_ObjectById(slot.DevId);
        return dev != nullptr && iIsConnServer(slot.DevId) && (dev->isActive & 1) != 0 ? 1 : 0;
      }
      continue;
    }
    others = others || slot.State == kChnGood || slot.State == kChnUntested;
  }
  return others ? 0 : -1;
}

bool TTrelxConTable::IsCurComDevValid(std::int32_t ObjId, bool& IsTraditionalChannel, std::string_view) {
  IsTraditionalChannel = false;
  if (ObjId < 1) return false;
  const TObjReadGuard guard(fCache->Store());
  const TTrelxConTableRec* row = iRow(ObjId);
  if (row == nullptr || row->ComDevId <= 0) return false;
  for (const TReserveComDevInfo& slot : row->RCD) {
    if (slot.DevId != row->ComDevId) continue;
    IsTraditionalChannel = fCache->iGet_ObjectById(slot.DevId) != nullptr && !iIsConnServer(slot.DevId);
    return TrelxTableUsable(slot.State);
  }
  return false;
}

bool TTrelxConTable::IsCurComDevConnected(std::int32_t ObjId, std::int32_t CurComDev) {
  if (ObjId < 1) return false;
  const TObjReadGuard guard(fCache->Store());
  const TTrelxConTableRec* row = iRow(ObjId);
  if (row == nullptr || row->ComDevId != CurComDev) return false;
  for (const TReserveComDevInfo& slot : row->RCD) {
    if (slot.DevId == CurComDev) return slot.State == kChnGood;
  }
  return false;
}

bool TTrelxConTable::GotValidTrelxChannel(std::int32_t ObjId, std::int32_t CurComDevId) {
  if (ObjId < 1) return false;
  const TObjReadGuard guard(fCache->Store());
  const TTrelxConTableRec* row = iRow(ObjId);
  if (row == nullptr) return false;
  for (const TReserveComDevInfo& slot : row->RCD) {
    if (slot.DevId <= 0 || slot.DevId == CurComDevId) continue;
    const PKrnConfigTreeNodeRec2 dev = fCache->iGet_ObjectById(slot.DevId);
    if (dev != nullptr && iIsConnServer(slot.DevId) && (dev->isActive & 1) != 0) return true;
  }
  return false;
}

std::int32_t TTrelxConTable::GetConnectedDeviceList(std::int32_t ComDevId, Tabc& DevList) {
  DevList.clear();
  if (ComDevId <= 0) return 0;
  try {
    const TObjReadGuard guard(fCache->Store());
    for (std::int32_t i = 0; i < fCount; ++i) {
      if (fRows[static_cast<std::size_t>(i)].ComDevId == ComDevId) DevList.push_back(fRows[static_cast<std::size_t>(i)].ID);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetConnectedDeviceList(ComDevId=" + std::to_string(ComDevId) + ")", e.what());
  }
  return static_cast<std::int32_t>(DevList.size());
}

}  // namespace qardoa::krn
