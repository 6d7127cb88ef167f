// How reports and failures move the channel states of a panel and choose its current
// channel; the channel test; the channel number shown to operators; the channel log.
#include <cstdint>
#include <exception>
#include <string>

#include "framework/base/sync.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/intake/state_updates.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/trelx_channel_table.h"
#include "kernel/types/device_report_texts.h"

namespace qardoa::krn {

namespace {

bool ChoiceUsable(std::int32_t State) noexcept { return State == kChnUntested || State == kChnGood; }
bool ChoiceFailed(std::int32_t State) noexcept { return State == kChnDevFail || State == kChnFail; }
bool ChoiceGood(std::int32_t State) noexcept { return State == kChnGood || State == kChnCurrent; }

class TChoiceUpdateFlag {
 public:
  explicit TChoiceUpdateFlag(TkrnObjCh& Cache) : fCache(Cache) { fCache.SetUpdateInProgress(true); }
  ~TChoiceUpdateFlag() { fCache.SetUpdateInProgress(false); }
  TChoiceUpdateFlag(const TChoiceUpdateFlag&) = delete;
  TChoiceUpdateFlag& operator=(const TChoiceUpdateFlag&) = delete;

 private:
  TkrnObjCh& fCache;
};

TReserveComDevInfo* SlotOf(TTrelxConTableRec& Row, std::int32_t DevId) noexcept {
  if (DevId <= 0) return nullptr;
  for (TReserveComDevInfo& slot : Row.RCD) {
    if (slot.DevId == DevId) return &slot;
  }
  return nullptr;
}

void ResetChannelCounters(TTrelxConTableRec& Row) noexcept {
  Row.TestThreshold = 1;
  for (TReserveComDevInfo& slot : Row.RCD) {
    if (slot.DevId > 0) slot.Mode = 0;
  }
}

}  // namespace

std::string ComDevEventsLine(TkrnObjCh& Cache, std::int32_t ObjId, std::int32_t ComDevId, std::int32_t State,
                             std::string_view Text, std::int32_t Extra) {
  TkrnCustsCh* custs = kcusts.load();
  std::string line;
  TKrnObjNode obj{};
  const bool haveObj = ObjId > 0 && Cache.Get_ObjectById(ObjId, "") != nullptr;
  if (haveObj) {
    const TObjReadGuard guard(Cache.Store());
    if (const PKrnConfigTreeNodeRec2 node = Cache.iGet_ObjectById(ObjId)) obj = *node;
  }
  if (haveObj && obj.cust_id > 0 && custs != nullptr) line += "{№" + custs->Get_CustNumStrById(obj.cust_id) + "}";
  if (haveObj) line += "\"" + obj.GetLABEL_() + "\"";
  if (ComDevId > 0 && Cache.Get_ObjectById(ComDevId, "") != nullptr) {
    line += "К.У.:\"" + Cache.Get_LabelByObjId(ComDevId) + "\"";
  }
  if (State > 0) line += "Состояние:\"" + KrnChannelStateToStr(State) + "\"";
  if (!Text.empty()) line += " - \"" + std::string(Text) + "\"";
  if (Extra != 0) line += "{" + std::to_string(Extra) + "}";
  return line;
}

void WriteComDevEventsLog(std::int32_t ObjId, std::int32_t ComDevId, std::int32_t State, std::string_view Text,
                          std::int32_t Extra) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr || kcusts.load() == nullptr) return;
  WriteComDevEventsLog(ComDevEventsLine(*cache, ObjId, ComDevId, State, Text, Extra));
}

std::int32_t TTrelxConTable::UpdateTrelxComDev(std::int32_t ObjId, std::int32_t ComDevId, std::int32_t State,
                                               std::string_view, std::int32_t UpdateMode, std::int32_t ChnType,
                                               std::int32_t RDL_State) {
  if (ObjId <= 0 || ObjId == kTrelxNoUpdateId) return 0;
  std::int32_t result = 0;
  std::string text;
  std::int32_t logDev = ComDevId;
  std::int32_t logState = State;
  auto item = [&text](std::string_view Item) {
    if (!text.empty()) text += ",";
    text += Item;
  };
  try {
    const TChoiceUpdateFlag flag(*fCache);
    const SyncWriteGuard guard(fCache->Store().Lock());
    TTrelxConTableRec* row = iRow(ObjId);
    if (row != nullptr) {
      result = iUpdateChannels(*row, ComDevId, State, UpdateMode, ChnType, RDL_State, logDev, logState, item);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.UpdateTrelxComDev", e.what());
  }
  if (KrnLogComDevEvents.load() && !text.empty()) WriteComDevEventsLog(ObjId, logDev, logState, text, 0);
  return result;
}

std::int32_t TTrelxConTable::iUpdateChannels(TTrelxConTableRec& row, std::int32_t ComDevId, std::int32_t State,
                                             std::int32_t UpdateMode, std::int32_t ChnType, std::int32_t RDL_State,
                                             std::int32_t& LogDev, std::int32_t& LogState,
                                             const std::function<void(std::string_view)>& item) {
  std::int32_t result = 0;
  const TDateTime now = Now();
  if (RDL_State > 0) row.RDL_State = static_cast<std::int16_t>(RDL_State);
  std::int32_t only = -1;
  if ((UpdateMode & 0x400) == 0) {
    std::int32_t used = 0;
    for (const TReserveComDevInfo& slot : row.RCD) {
      if (slot.DevId > 0) {
        ++used;
        only = slot.DevId;
      }
    }
    if (used != 1) only = -1;
  }
  if (State == kChnGood) row.LastActivity = now;
  if ((UpdateMode & 0x200) != 0) {
    item("Установить текущий канал на СП");
    if (row.ComDevId > 0 && iIsConnServer(row.ComDevId)) {
      result |= 0x01;
    } else {
      for (const TReserveComDevInfo& slot : row.RCD) {
        if (slot.DevId > 0 && slot.DevId != ComDevId && iIsConnServer(slot.DevId)) {
          row.ComDevId = slot.DevId;
          result |= 0x01;
          break;
        }
      }
    }
  }
  if ((UpdateMode & 0x040) != 0) {
    for (TReserveComDevInfo& slot : row.RCD) {
      if (slot.DevId > 0 && slot.DevId == ComDevId && (slot.Mode & 0x4000) == 0) {
        slot.Mode = slot.Mode + 1;
        item("Увеличен вес канала");
        break;
      }
    }
  }
  if ((UpdateMode & 0x002) != 0) {
    item(row.ComDevId == ComDevId ? "Повт.уст.канала" : "Смена канала");
    row.ComDevId = ComDevId;
    if (ComDevId > 0) result |= 0x01;
  }
  if ((UpdateMode & 0x001) != 0) iRecordChannelState(row, ComDevId, State, ChnType, now, result, item);
  if ((UpdateMode & 0x004) != 0) iChooseChannel(row, ComDevId, State, UpdateMode, result, LogDev, LogState, item);
  if ((UpdateMode & 0x008) != 0) {
    const TReserveComDevInfo* cur = SlotOf(row, row.ComDevId);
    if (row.ComDevId <= 0 || cur == nullptr || cur->State == kChnUntested || ChoiceFailed(cur->State)) {
      row.ComDevId = ComDevId;
      result |= 0x01;
      item("Установлен как активный");
    }
  }
  if ((UpdateMode & 0x080) != 0 && row.ComDevId > 0) {
    for (const TReserveComDevInfo& slot : row.RCD) {
      if (slot.DevId > 0 && slot.DevId != row.ComDevId && slot.State == kChnGood) {
        row.ComDevId = slot.DevId;
        result |= 0x80;
        item("Установлен другой активный канал");
        break;
      }
    }
  }
  if ((UpdateMode & 0x020) != 0 || row.ComDevId > 0) iCountChannels(row, UpdateMode, result, item);
  if ((result & 0x01) != 0) ResetChannelCounters(row);
  if (row.ComDevId <= 0 && only > 0) {
    row.ComDevId = only;
    result |= 0x40;
    item("Единственный канал установлен активным");
  }
  return result;
}

void TTrelxConTable::iRecordChannelState(TTrelxConTableRec& row, std::int32_t ComDevId, std::int32_t State,
                                         std::int32_t ChnType, TDateTime Now_, std::int32_t& result,
                                         const std::function<void(std::string_view)>& item) {
  const PKrnConfigTreeNodeRec2 node = fCache->iGet_ObjectById(row.ID);
  if (node != nullptr && node->objType == 169 && node->ObjSubtype == 13) {
    const std::int16_t chn = State == kChnGood ? 255 : 0;
    NodeStore(node->DevChnInfo, chn);
    row.CurDevChn = chn;
  }
  if (ComDevId > 0) {
    if (row.RCD[0].DevId <= 0) iRefreshTrelxConTableRow(row.ID, "");
    for (TReserveComDevInfo& slot : row.RCD) {
      if (slot.DevId <= 0) continue;
      if (slot.DevId != ComDevId) {
        if (State == kChnGood) slot.Mode = 0;
        continue;
      }
      if (slot.State != kChnGood && State == kChnGood) result |= 0x02;
      if (slot.State != State || slot.LastActivity == 0) slot.LastActivity = Now_;
      item(slot.State == State ? "Повт.запись сост.канала" : "Смена состояния канала");
      if (State == kChnGood) {
        slot.Mode = 0;
        row.TestThreshold = 1;
      }
      slot.State = static_cast<std::int16_t>(State);
      slot.CurChn = static_cast<std::int16_t>(ChnType);
      if (ChoiceUsable(State)) result |= 0x01;
    }
  }
  if ((result & 0x01) == 0 && row.RDL_State > 0) row.RDL_State = static_cast<std::int16_t>(row.RDL_State & ~2);
}

void TTrelxConTable::iChooseChannel(TTrelxConTableRec& row, std::int32_t ComDevId, std::int32_t State,
                                    std::int32_t UpdateMode, std::int32_t& result, std::int32_t& LogDev,
                                    std::int32_t& LogState, const std::function<void(std::string_view)>& item) {
  const std::int32_t cur = row.ComDevId;
  if (ComDevId != cur && ChoiceFailed(State)) {
    // A failure of another channel while the current one still works changes nothing.
    std::int32_t standing = 0;
    for (const TReserveComDevInfo& slot : row.RCD) {
      if (slot.DevId <= 0) continue;
      if ((slot.DevId == cur && ChoiceUsable(slot.State)) || (slot.DevId == ComDevId && ChoiceFailed(slot.State))) {
        ++standing;
      }
    }
    if (standing > 1) return;
  }
  std::int32_t before0 = -1, before8 = -1, after0 = -1, after8 = -1;
  bool pastCurrent = false;
  for (TReserveComDevInfo& slot : row.RCD) {
    if (slot.DevId <= 0) continue;
    if (slot.DevId == cur) {
      pastCurrent = true;
      continue;
    }
    if (ChoiceUsable(slot.State)) {
      std::int32_t& first8 = pastCurrent ? after8 : before8;
      std::int32_t& first0 = pastCurrent ? after0 : before0;
      if (slot.State == kChnGood && first8 < 0) first8 = slot.DevId;
      if (slot.State == kChnUntested && (UpdateMode & 0x010) == 0 && first0 < 0) first0 = slot.DevId;
    } else if (slot.State != kChnFail) {
      slot.State = kChnDevFail;
    }
  }
  const std::int32_t chosen = after8 > 0 ? after8 : before8 > 0 ? before8 : after0 > 0 ? after0 : before0;
  row.ComDevId = chosen;
  if (chosen > 0) {
    result |= 0x01;
    item("Выбран следующий возможно исправный канала");
    LogDev = chosen;
    const TReserveComDevInfo* slot = SlotOf(row, chosen);
    LogState = slot != nullptr ? slot->State : 0;
  } else {
    result &= ~0x01;
    item("Не найден следующий исправный канал");
  }
}

void TTrelxConTable::iCountChannels(TTrelxConTableRec& row, std::int32_t UpdateMode, std::int32_t& result,
                                    const std::function<void(std::string_view)>& item) {
  bool curGood = false, curUntested = false;
  std::int32_t otherGood = 0, otherUntested = 0;
  bool curSeen = false;
  for (const TReserveComDevInfo& slot : row.RCD) {
    if (slot.DevId <= 0) continue;
    if (row.ComDevId > 0 && slot.DevId == row.ComDevId && !curSeen) {
      curSeen = true;
      curGood = ChoiceGood(slot.State);
      curUntested = slot.State == kChnUntested;
      continue;
    }
    otherGood += ChoiceGood(slot.State) ? 1 : 0;
    otherUntested += slot.State == kChnUntested ? 1 : 0;
  }
  if ((UpdateMode & 0x020) != 0) {
    if (!curGood && !curUntested && otherGood == 0 && otherUntested == 0) {
      result |= 0x08;
      item("Нет больше исправных каналов");
    } else if (curUntested || (curGood ? 1 : 0) + otherGood < 2) {
      result |= 0x10;
      item("Необходима проверка активного канала");
    }
    return;
  }
  if ((otherGood == 1 && otherUntested == 0) || (otherGood == 0 && otherUntested == 1)) {
    result |= 0x04;
    item("Остался единственный канал");
  }
}

std::int32_t TTrelxConTable::GetNextTestChannel(std::int32_t DevId, std::int32_t CurComDevId, std::int32_t Threshold) {
  try {
    const TChoiceUpdateFlag flag(*fCache);
    const SyncWriteGuard guard(fCache->Store().Lock());
    TTrelxConTableRec* row = iRow(DevId);
    if (row == nullptr) return -1;
    if (row->ComDevId > 0) {
      ResetChannelCounters(*row);
      return row->ComDevId;
    }
    if (Threshold >= 0) {
      row->TestThreshold = static_cast<std::int16_t>(Threshold);
    } else if (Threshold == -2) {
      row->TestThreshold = static_cast<std::int16_t>(row->TestThreshold + 1);
    }
    const std::int32_t th = row->TestThreshold;
    std::int32_t used = 0, waiting = 0;
    TReserveComDevInfo* single = nullptr;
    for (TReserveComDevInfo& slot : row->RCD) {
      if (slot.DevId <= 0) continue;
      ++used;
      single = &slot;
      waiting += (slot.Mode & 0x4000) != 0 ? 1 : 0;
    }
    if (used == 0) return -1;
    if (used == 1) {
      single->Mode &= 0xFFF;
      if (single->Mode < th || CurComDevId <= 0) {
        single->Mode = single->Mode + 1;
        return single->DevId;
      }
      return -1;
    }
    std::int32_t answer = -1;
    for (TReserveComDevInfo& slot : row->RCD) {
      if (slot.DevId <= 0) continue;
      if (slot.DevId == CurComDevId) slot.Mode = th;
      if (waiting > 0) {
        if ((slot.Mode & 0x4000) == 0) {
          slot.Mode = th;
        } else if (answer < 0) {
          answer = slot.DevId;
          slot.Mode = th;
        } else {
          slot.Mode = (th - 1) | 0x4000;
        }
      } else if (answer < 0) {
        if (slot.Mode < th) {
          answer = slot.DevId;
          slot.Mode = th;
        }
      } else if (slot.DevId != CurComDevId) {
        slot.Mode = (th - 1) | 0x4000;
      }
    }
    return answer;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetNextTestChannel", e.what());
    return -1;
  }
}

bool TTrelxConTable::UpdateTrelxComDevChn(std::int32_t ObjId, std::int32_t DevChnType, std::string_view) {
  if (ObjId <= 0) return false;
  bool answer = false;
  try {
    const TChoiceUpdateFlag flag(*fCache);
    const SyncWriteGuard guard(fCache->Store().Lock());
    TTrelxConTableRec* row = iRow(ObjId);
    if (row == nullptr) return false;
    const std::int32_t given = DevChnType & 0x0FFFFFFF;
    const bool save = (DevChnType & 0x10000000) != 0;
    const bool restore = !save && (DevChnType & 0x20000000) != 0;
    std::int32_t number = given;
    if (save) {
      if (row->CurDevChn != 0) row->CurDevChn_0 = row->CurDevChn;
    } else if (restore) {
      number = row->CurDevChn != 0 ? row->CurDevChn : row->CurDevChn_0;
    }
    if (row->CurDevChn != number) row->CurDevChnActiveDT = Now();
    if (const PKrnConfigTreeNodeRec2 node = fCache->iGet_ObjectById(ObjId)) {
      if ((DevChnType & 0x20000000) != 0 && NodeLoad(node->DevChnInfo) != 0) {
        number = NodeLoad(node->DevChnInfo);
      } else {
        NodeStore(node->DevChnInfo, static_cast<std::int16_t>(number));
      }
      NodeStore(node->state_hwchanged, Now());
      PushObjStateUpdate(ObjId, 0);
      fCache->RaiseVersion();
      answer = !((DevChnType & 0x20000000) != 0 && number == given);
    }
    row->CurDevChn = static_cast<std::int16_t>(number);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.UpdateTrelxComDevChn", e.what());
    return false;
  }
  // pending: kernel global parameters and helper routines (the channel-information log line)
  return answer;
}

std::int32_t TTrelxConTable::UpdateDescendantWithLUIDChnStates(std::int32_t ComDevId, std::int32_t State,
                                                               std::string_view) {
  try {
    const TChoiceUpdateFlag flag(*fCache);
    const SyncWriteGuard guard(fCache->Store().Lock());
    const PKrnConfigTreeNodeRec2 module = fCache->iGet_ObjectById(ComDevId);
    if (module == nullptr || module->objType != 159 || module->ObjSubtype != 7) return -1;
    const TDateTime now = Now();
    auto mark = [&](std::int32_t PanelId) {
      const PKrnConfigTreeNodeRec2 panel = fCache->iGet_ObjectById(PanelId);
      if (panel == nullptr || panel->objType != 157 || panel->LUID <= 0) return;
      TTrelxConTableRec* row = iRow(PanelId);
      TReserveComDevInfo* slot = row != nullptr ? SlotOf(*row, ComDevId) : nullptr;
      if (slot == nullptr) return;
      if (slot->State != State || slot->LastActivity == 0) slot->LastActivity = now;
      slot->State = static_cast<std::int16_t>(State);
    };
    for (const std::int32_t child : fCache->Get_iChildsIdsByObjID(ComDevId, false)) {
      const PKrnConfigTreeNodeRec2 node = fCache->iGet_ObjectById(child);
      if (node == nullptr) continue;
      if (node->objType == 156) {
        for (const std::int32_t grandchild : fCache->Get_iChildsIdsByObjID(child, false)) mark(grandchild);
      } else {
        mark(child);
      }
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.UpdateDescendantWithLUIDChnStates", e.what());
  }
  return -1;
}

}  // namespace qardoa::krn
