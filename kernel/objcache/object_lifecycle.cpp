// The object cache as a whole: nodes in and out (the delete walk removes a branch from
// the leaves up), the reload, the block of all nodes and the visits.
#include <cstring>
#include <exception>
#include <string>
#include <unordered_set>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/integrations/brenq_link.h"
#include "kernel/links/web_gate.h"
#include "kernel/objcache/index_trace.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/obj_conf_updates.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kLifeLoopType = 162;

// A writer called from inside a read hold of its own thread (a visit's routine) would
// wait for itself.
bool LifeRefusedUnderRead(std::string_view Where, std::int32_t ObjId) {
  if (!TObjReadGuard::ThreadReads()) return false;
  KrnLogError(Where, Format("Запись в кэш объектов во время чтения отклонена (Id=%d)", ObjId));
  return true;
}

// The packed record of a node as the block carries it: the in-memory pointer is not
// handed out.
void LifeBlockRecord(const TKrnObjNode& Node, std::uint8_t* To) {
  TKrnConfigTreeNodeRec2 rec;
  NodeToRec(Node, rec);
  rec.XmlInfo = nullptr;
  std::memcpy(To, &rec, sizeof(rec));
}

}  // namespace

struct TkrnObjCh::TDeleteWalk {
  TDeleteWalk(std::string_view AThreadName, std::string_view ASender) : ThreadName(AThreadName), Sender(ASender) {}

  // A damaged tree (a parent cycle) must not send the walk round for ever: a node is
  // handled once, and a branch deeper than the walk limit is left.
  std::unordered_set<std::int32_t> Visited;
  std::string ThreadName;
  std::string Sender;
  std::int32_t Removed = 0;
  Tabc CustIds;
};

bool TkrnObjCh::AddObject(const TKrnConfigTreeNodeRec2& Obj, std::string_view ThreadName) {
  if (Obj.id <= 0 && Obj.id != -112) return false;
  if (Obj.id == Obj.parID) {
    KrnLogError("TkrnObjCh.AddObject", Format("Круговая ссылка!!!(Id=%d,ParId=%d,Label=\"%s\")", Obj.id,
                                              Obj.parID, Obj.GetLABEL_()));
    return false;
  }
  fUpdateInProgress.store(true);
  const PKrnConfigTreeNodeRec2 node = iAddObject(Obj, ThreadName);
  ++fVersion;
  fUpdateInProgress.store(false);
  // The two Trelx phones of a network device carry its credentials at the web gate.
  if (node != nullptr && node->objType == 157 && node->ObjSubtype == 433 &&
      TAuthIdx::Put(node->id, node->ObjInfo.GetTrelxPhone(), node->ObjInfo.GetTrelxPhone2())) {
    TGate::CloseBy(node->id, 1, "Изменилась данные для авторизации");
  }
  return node != nullptr;
}

void TkrnObjCh::iDelObjectAndChilds(std::int32_t ObjId, std::int32_t Level, TDeleteWalk& Walk) {
  if (ObjId <= 0 && ObjId != -112) return;
  if (!Walk.Visited.insert(ObjId).second) {
    fCycleLog.Report("TkrnObjCh.DelObject", ObjId, true);
    return;
  }
  if (Level >= kTreeWalkMaxLevels) {
    fCycleLog.Report("TkrnObjCh.DelObject", ObjId, false);
    return;
  }
  for (const std::int32_t child : Get_iChildsIdsByObjID(ObjId, false)) iDelObjectAndChilds(child, Level + 1, Walk);

  const PKrnConfigTreeNodeRec2 node = iGet_ObjectById(ObjId);
  if (node == nullptr) return;
  NodeStore(node->IsDeleted, true);
  ++Walk.Removed;
  const std::string line = Format("-----> Удалили устройство : (%d--%d)", ObjId, node->parID);
  if (node->objType == 178) fStrings->Strings_DeleteStringInfo(ObjId, 1);
  if (node->objType == 280) fStrings->Strings_DeleteStringInfo(ObjId, 4);
  const std::string phone = node->ObjInfo.GetGPSPhone();
  if (node->objType == 157 || (!phone.empty() && phone != "+7")) fDevPhones->krnDevPhone_DelRecsByDevId(ObjId);
  if (node->ZONE_ID > 0) {
    if (TkrnZoneXoKeyCache* zoneKeys = krnZoneXoKeyCache.load()) zoneKeys->DelZoneXoKeyByIdZone(node->ZONE_ID);
  }
  if (node->objType != kLifeLoopType) fPropsExt->_propex_Delete(ObjId);

  // The slot keeps the node's bytes until it is handed out again.
  if (fStore.iDelObject(ObjId)) {
    if (TAuthIdx::RemoveDevice(ObjId)) TGate::CloseBy(ObjId, 2, "Устройство удалено");
    fPropsExt->proplink_Delete(ObjId, node->GetLABEL_(), Walk.ThreadName, Walk.Sender + "> kc.DelObject");
    Walk.CustIds.push_back(node->cust_id);
    if (!PushObjConfUpdateReq(ObjId, -5)) {
      KrnLogError(Format("TkrnObjCh.DelObject(%d)", ObjId),
                  "Переполнение буфера потока рассылки обновлений конфигурации!");
    }
    iDelFromTrelxConTable(ObjId, Walk.ThreadName);
    KrnLogInfo(line);
  } else {
    KrnLogError("TkrnObjCh.DelObject", Format("Ошибка удаления устройства Id=%d", ObjId));
  }
  ++fVersion;
}

bool TkrnObjCh::DelObject(std::int32_t ObjId, std::string_view ThreadName, std::string_view Sender) {
  if (LifeRefusedUnderRead("TkrnObjCh.DelObject", ObjId)) return false;
  TDeleteWalk walk(ThreadName, Sender);
  try {
    const SyncWriteGuard guard(fStore.Lock());
    iDelObjectAndChilds(ObjId, 0, walk);
    if (walk.Removed > 0) BrenqApiDelCusts(ThreadName, walk.CustIds, -1);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.DelObject", e.what());
  }
  return walk.Removed > 0;
}

void TkrnObjCh::DelObjectWithWrapper(std::int32_t ObjId, std::string_view ThreadName, std::string_view Sender,
                                     std::int32_t objCode) {
  std::int32_t sectioned = 0;
  if (objCode == 1) sectioned = Get_ParentIdWithSections(ObjId, ThreadName);
  DelObject(ObjId, ThreadName, std::string(Sender) + "> kc.DelObjectWithWrapper");
  if (objCode == 1) PushObjConfUpdateReq(ObjId, -6);
  if (objCode == 2) PushObjConfUpdateReq(ObjId, -7);
  if (sectioned > 0) PushObjConfUpdateReq(sectioned, -1);
}

void TkrnObjCh::ClearAll() {
  if (LifeRefusedUnderRead("TkrnObjCh.ClearAll", 0)) return;
  try {
    const SyncWriteGuard guard(fStore.Lock());
    fStore.iClearAll();
    fVersion.store(0);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.ClearAll", e.what());
  }
}

bool TkrnObjCh::SaveAllObj2MS(std::vector<std::uint8_t>& ms) {
  std::int32_t count = 0;
  try {
    const TObjReadGuard guard(fStore);
    count = fStore.Count();
    if (count <= 0) return false;
    ms.clear();
    ms.resize(static_cast<std::size_t>(count) * kObjBlockRecSize);
    for (std::int32_t pos = 0; pos < count; ++pos) {
      LifeBlockRecord(*fStore.ById(pos), ms.data() + static_cast<std::size_t>(pos) * kObjBlockRecSize);
    }
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.SaveAllObj2MS",
                std::string(e.what()) + Format("(need block %dx%d bytes)", kObjBlockRecSize, count));
    return false;
  }
}

bool TkrnObjCh::SaveAllObj2Buf(std::uint8_t*& pbuf, std::int32_t& DataSize) {
  std::int32_t count = 0;
  try {
    const TObjReadGuard guard(fStore);
    count = fStore.Count();
    if (count <= 0) return false;
    const std::int32_t size = count * kObjBlockRecSize;
    DataSize = size;
    if (BigBufSize() < size) InitBigBuf(size);
    if (BigBufSize() < size || BigBuf() == nullptr) throw std::runtime_error("Not enough memory!");
    pbuf = BigBuf();
    for (std::int32_t pos = 0; pos < count; ++pos) {
      LifeBlockRecord(*fStore.ById(pos), pbuf + static_cast<std::size_t>(pos) * kObjBlockRecSize);
    }
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.SaveAllObj2Buf",
                std::string(e.what()) + Format("(need block %dx%d bytes)", kObjBlockRecSize, count));
    return false;
  }
}

std::int32_t TkrnObjCh::Get_ObjectMaxId() {
  try {
    const TObjReadGuard guard(fStore);
    const std::int32_t count = fStore.Count();
    return count < 1 ? -1 : fStore.ById(count - 1)->id;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ObjectMaxId", e.what());
    return -1;
  }
}

void TkrnObjCh::ProcessDevices(std::string_view thrname, const TDeviceCacheProc& proc, std::int32_t idDevice) {
  if (idDevice <= 0 || !proc) return;
  try {
    const TObjIdxTrace trace(thrname, "ProcessDevices", "Id", idDevice);
    const TObjReadGuard guard(fStore);
    const std::int32_t pos = fStore.ObjIdx_FindById(idDevice);
    if (pos >= 0) proc(fStore.ById(pos));
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.ProcessDevices", e.what());
  }
}

void TkrnObjCh::ProcessDevices(std::string_view thrname, const TDeviceCacheProc& proc,
                               const std::vector<std::int32_t>& idsDevice) {
  for (const std::int32_t id : idsDevice) ProcessDevices(thrname, proc, id);
}

void TkrnObjCh::ProcessDevices_Children(std::string_view thrname, const TDeviceCacheFunc& func,
                                        std::int32_t idDevice) {
  if (!func) return;
  try {
    const TObjIdxTrace trace(thrname, "ProcessDevices_Children", "Id", idDevice);
    const TObjReadGuard guard(fStore);
    std::int32_t pos = fStore.ObjIdx_FindFirstByParId(idDevice);
    for (; pos >= 0 && pos < fStore.Count(); ++pos) {
      const PKrnConfigTreeNodeRec2 node = fStore.ByParent(pos);
      if (node->parID != idDevice || !func(node)) break;
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.ProcessDevices_Children", e.what());
  }
}

}  // namespace qardoa::krn
