// The object configuration cache: the kernel's whole configuration tree in memory. One
// instance per process, `kc`. TkrnObjCh is a facade: each concern is a component of its
// own (the node store with its indices and lock, the key lookups, the tree queries, and
// the side tables), and the facade answers for all of them under the names the rest of
// the kernel calls.
//
// Lock order: the object-index lock "krnObjIdxAccessSynchronizer" comes before the side
// tables' locks and the customer cache's lock. A thread that reads may read again, also
// while a writer waits. Routines whose name starts with "i" expect the caller to hold the
// lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/objcache/alarm_auto_end.h"
#include "kernel/objcache/armed_out_rez_times.h"
#include "kernel/objcache/cache_callbacks.h"
#include "kernel/objcache/chain_addresses.h"
#include "kernel/objcache/conn_server_routing.h"
#include "kernel/objcache/device_fields.h"
#include "kernel/objcache/device_phones.h"
#include "kernel/objcache/ext_properties.h"
#include "kernel/objcache/forerunners.h"
#include "kernel/objcache/info_timer_actions.h"
#include "kernel/objcache/key_lookups.h"
#include "kernel/objcache/mixor_sarnix_addresses.h"
#include "kernel/objcache/node_store.h"
#include "kernel/objcache/object_links.h"
#include "kernel/objcache/object_node.h"
#include "kernel/objcache/object_notes.h"
#include "kernel/objcache/range_table.h"
#include "kernel/objcache/service_list.h"
#include "kernel/objcache/sound_links.h"
#include "kernel/objcache/ravix_autoload_task.h"
#include "kernel/objcache/object_selections.h"
#include "kernel/objcache/object_states.h"
#include "kernel/objcache/scripts_table.h"
#include "kernel/objcache/strings_table.h"
#include "kernel/objcache/tcp_connection_log.h"
#include "kernel/objcache/tree_queries.h"
#include "kernel/objcache/tree_walk_guard.h"
#include "kernel/objcache/trelx_channel_table.h"
#include "kernel/objcache/vekra_sections.h"
#include "kernel/objcache/zorvi_module_conf.h"
#include "kernel/objcache/zorvi_panels.h"
#include "kernel/types/device_records.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/server_records.h"

namespace qardoa::krn {

// What a test may put in place of the store's limit and of the side tables that are
// still pending.
struct TObjCacheParts {
  std::int32_t MaxPages = kObjMaxPages;
  std::unique_ptr<TTrelxConTable> TrelxConTable;
  std::unique_ptr<TVekraSections> VekraSections;
  std::unique_ptr<TObjStrings> Strings;
  std::unique_ptr<TDevPhoneIndex> DevPhones;
  std::unique_ptr<TObjPropsExt> PropsExt;
  // The switches, clock and log of the Ravix autoload task.
  TRavixAutoloadOptions RavixAutoload;
};

// The rows the Trelx channel table is made with.
inline constexpr std::int32_t kTrelxConTableRows = 8192;
// One record of the block of all nodes.
inline constexpr std::int32_t kObjBlockRecSize = static_cast<std::int32_t>(sizeof(TKrnConfigTreeNodeRec2));

// Routines the visits call with a node, under the object-index lock in read mode; they
// may read the cache but never add or delete nodes. A TDeviceCacheFunc answering false
// ends the visit.
using TDeviceCacheProc = std::function<void(PKrnConfigTreeNodeRec2)>;
using TDeviceCacheFunc = std::function<bool(PKrnConfigTreeNodeRec2)>;

class TkrnObjCh {
 public:
  // InitAfterCreate has no effect; InitialCapacity sizes the free list of the node store.
  // A step that fails raises, and what was built is released.
  TkrnObjCh(bool InitAfterCreate, std::int32_t InitialCapacity);
  TkrnObjCh(std::int32_t InitialCapacity, TObjCacheParts Parts);
  ~TkrnObjCh();
  TkrnObjCh(const TkrnObjCh&) = delete;
  TkrnObjCh& operator=(const TkrnObjCh&) = delete;

  TObjNodeStore& Store() noexcept { return fStore; }
  TTreeCycleLog& CycleLog() noexcept { return fCycleLog; }

  // The configuration version: raised by every AddObject that reaches the store and by
  // every node the delete walk handles; 0 after ClearAll.
  std::uint32_t Version() const noexcept { return fVersion.load(); }
  void RaiseVersion() noexcept { ++fVersion; }
  // True while a writer changes the store; the device message pump and the controller
  // thread take no new work meanwhile.
  bool UpdateInProgress() const noexcept { return fUpdateInProgress.load(); }
  void SetUpdateInProgress(bool Value) noexcept { fUpdateInProgress.store(Value); }

  // --- Lifecycle and bulk operations.
  // Adds the node or replaces the stored node of its id in place; true when stored.
  bool AddObject(const TKrnConfigTreeNodeRec2& Obj, std::string_view ThreadName);
  // Removes the node and its whole branch, leaves first; true when a node was removed.
  bool DelObject(std::int32_t ObjId, std::string_view ThreadName, std::string_view Sender);
  // DelObject with the notices of the kind of deletion: objCode 1 or 2.
  void DelObjectWithWrapper(std::int32_t ObjId, std::string_view ThreadName, std::string_view Sender,
                            std::int32_t objCode);
  // Empties the store, keeping its memory.
  void ClearAll();
  // The block of all nodes: count × 2,446 bytes in ascending id, no header. False for an
  // empty store, leaving the arguments alone.
  bool SaveAllObj2MS(std::vector<std::uint8_t>& ms);
  // The same into the kernel's big shared buffer (the caller holds its lock).
  bool SaveAllObj2Buf(std::uint8_t*& pbuf, std::int32_t& DataSize);
  std::int32_t Get_ObjectMaxId();
  void ProcessDevices(std::string_view thrname, const TDeviceCacheProc& proc, std::int32_t idDevice);
  void ProcessDevices(std::string_view thrname, const TDeviceCacheProc& proc,
                      const std::vector<std::int32_t>& idsDevice);
  void ProcessDevices_Children(std::string_view thrname, const TDeviceCacheFunc& func, std::int32_t idDevice);

  // --- The node store.
  // Ids neither above 0 nor -112 give null without a search.
  PKrnConfigTreeNodeRec2 Get_ObjectById(std::int32_t ObjId, std::string_view ThreadName);
  // A consistent copy of the node; only ids above 0. With such an id and a buffer, the
  // buffer is zeroed first, so a missing node leaves it zero.
  bool Get_ObjectById2(std::int32_t ObjId, TKrnConfigTreeNodeRec2* buf, std::string_view ThreadName);
  PKrnConfigTreeNodeRec2 iGet_ObjectById(std::int32_t ObjId) noexcept {
    return fStore.iGet_ObjectById(ObjId);
  }
  // Changes the node under the lock in write mode; false when it is not stored.
  bool EditObject(std::int32_t ObjId, const std::function<void(TKrnObjNode&)>& Edit);
  // Takes the lock in write mode itself.
  PKrnConfigTreeNodeRec2 iAddObject(const TKrnConfigTreeNodeRec2& Obj, std::string_view ThreadName);
  // The caller holds the lock in write mode.
  bool iDelObject(std::int32_t ObjId, std::string_view ThreadName);
  bool GetFreeKCTNR_Ptr(PKrnConfigTreeNodeRec2& Node) noexcept { return fStore.GetFreeKCTNR_Ptr(Node); }
  bool AllocObjIndices(std::int32_t NewCapacity) noexcept { return fStore.AllocObjIndices(NewCapacity); }

  std::int32_t ObjIdx_FindById(std::int32_t ObjId) const noexcept { return fStore.ObjIdx_FindById(ObjId); }
  std::int32_t ObjIdx_FindFirstByParId(std::int32_t ParId) const noexcept {
    return fStore.ObjIdx_FindFirstByParId(ParId);
  }
  std::int32_t ObjIdx_FindByParIdAndId(std::int32_t ParId, std::int32_t ObjId) const noexcept {
    return fStore.ObjIdx_FindByParIdAndId(ParId, ObjId);
  }
  std::int32_t ObjIdx_GetMinChildLA(std::int32_t Pos, std::int32_t ObjType,
                                    std::int32_t ObjSubtype) const noexcept {
    return fStore.ObjIdx_GetMinChildLA(Pos, ObjType, ObjSubtype);
  }
  std::int32_t ObjIdx_FindFirstByType(std::int32_t ObjType, std::int32_t ObjSubtype) const noexcept {
    return fStore.ObjIdx_FindFirstByType(ObjType, ObjSubtype);
  }
  std::int32_t ObjIdx_FindByTypeAndId(std::int32_t ObjType, std::int32_t ObjSubtype,
                                      std::int32_t ObjId) const noexcept {
    return fStore.ObjIdx_FindByTypeAndId(ObjType, ObjSubtype, ObjId);
  }
  std::int32_t ObjIdx_FindFirstByCustId(std::int32_t CustId) const noexcept {
    return fStore.ObjIdx_FindFirstByCustId(CustId);
  }
  std::int32_t ObjIdx_FindByCustIdAndId(std::int32_t CustId, std::int32_t ObjId) const noexcept {
    return fStore.ObjIdx_FindByCustIdAndId(CustId, ObjId);
  }
  std::int32_t ObjIdx_FindByLUID(std::int32_t LUID) const noexcept { return fStore.ObjIdx_FindByLUID(LUID); }
  std::int32_t ObjIdx_FindByLUIDAndId(std::int32_t LUID, std::int32_t ObjId) const noexcept {
    return fStore.ObjIdx_FindByLUIDAndId(LUID, ObjId);
  }
  std::int32_t ObjIdx_FindFirstWithLUID() const noexcept { return fStore.ObjIdx_FindFirstWithLUID(); }
  std::int32_t ObjIdx_FindFirstByAccount(std::int32_t AccNum) const noexcept {
    return fStore.ObjIdx_FindFirstByAccount(AccNum);
  }
  std::int32_t ObjIdx_FindByAccountAndId(std::int32_t AccNum, std::int32_t ObjId) const noexcept {
    return fStore.ObjIdx_FindByAccountAndId(AccNum, ObjId);
  }

  // --- Side tables this part of the cache calls.
  std::int32_t TrelxCon_FindById(std::int32_t ObjId) { return fTrelxConTable->TrelxCon_FindById(ObjId); }
  bool iDelFromTrelxConTable(std::int32_t ObjId, std::string_view ThreadName) {
    return fTrelxConTable->iDelFromTrelxConTable(ObjId, ThreadName);
  }
  bool IsCurComDevValid(std::int32_t ObjId) {
    bool traditional = false;
    return fTrelxConTable->IsCurComDevValid(ObjId, traditional, "");
  }
  std::int32_t QueryRDLState(const TKrnMsgHandlerRec& MHR, bool Store) {
    return fTrelxConTable->QueryRDLState(MHR, Store);
  }
  void UpdateRDLState(std::int32_t ObjId, std::int32_t State) { fTrelxConTable->UpdateRDLState(ObjId, State); }
  bool IsCurComDevValid(std::int32_t ObjId, bool& Traditional, std::string_view ThreadName) {
    return fTrelxConTable->IsCurComDevValid(ObjId, Traditional, ThreadName);
  }
  bool IsTheSameComp(std::int32_t ComDevId1, std::int32_t ComDevId2) {
    return fTrelxConTable->IsTheSameComp(ComDevId1, ComDevId2);
  }

  // --- Trelx channel table, channel state and choice.
  TTrelxConTable& TrelxConTable() noexcept { return *fTrelxConTable; }
  bool UpdateTrelxConTable(std::int32_t ObjId, std::int32_t LUID, std::int32_t TimeToFail,
                           std::string_view EncodeKey, std::int32_t RDL_State, std::string_view ThreadName) {
    return fTrelxConTable->UpdateTrelxConTable(ObjId, LUID, TimeToFail, EncodeKey, RDL_State, ThreadName);
  }
  bool DeleteFromTrelxConTable(std::int32_t ObjId, std::string_view ThreadName) {
    return fTrelxConTable->DeleteFromTrelxConTable(ObjId, ThreadName);
  }
  std::int32_t RefreshTrelx_Tables(std::int32_t DevId) { return fTrelxConTable->RefreshTrelx_Tables(DevId); }
  bool AddComDevOntoList(std::int32_t ObjId, std::int32_t ComDevId, std::string_view ThreadName,
                         bool DoAddOnlyEnabled) {
    return fTrelxConTable->AddComDevOntoList(ObjId, ComDevId, ThreadName, DoAddOnlyEnabled);
  }
  bool DeleteComDevFromList(std::int32_t ObjId, std::int32_t ComDevId, std::string_view ThreadName) {
    return fTrelxConTable->DeleteComDevFromList(ObjId, ComDevId, ThreadName);
  }
  bool GetRowFromTrelxConTable(std::int32_t ObjId, TTrelxConTableRec& DevInfo, std::string_view ThreadName,
                               bool ResetThreshold = false) {
    return fTrelxConTable->GetRowFromTrelxConTable(ObjId, DevInfo, ThreadName, ResetThreshold);
  }
  std::int32_t GetCurComDev(std::int32_t ObjId, std::string_view ThreadName) {
    return fTrelxConTable->GetCurComDev(ObjId, ThreadName);
  }
  std::int32_t GetValidComDev(std::int32_t ObjId, bool DoGetValidCS, std::string_view ThreadName,
                              bool UseExceptionForTrelx) {
    return fTrelxConTable->GetValidComDev(ObjId, DoGetValidCS, ThreadName, UseExceptionForTrelx);
  }
  std::int32_t UpdateTrelxComDev(std::int32_t ObjId, std::int32_t ComDevId, std::int32_t State,
                                 std::string_view ThreadName, std::int32_t UpdateMode, std::int32_t ChnType,
                                 std::int32_t RDL_State) {
    return fTrelxConTable->UpdateTrelxComDev(ObjId, ComDevId, State, ThreadName, UpdateMode, ChnType, RDL_State);
  }
  std::int32_t GetNextTestChannel(std::int32_t DevId, std::int32_t CurComDevId, std::int32_t Threshold) {
    return fTrelxConTable->GetNextTestChannel(DevId, CurComDevId, Threshold);
  }
  bool UpdateTrelxComDevChn(std::int32_t ObjId, std::int32_t DevChnType, std::string_view ThreadName) {
    return fTrelxConTable->UpdateTrelxComDevChn(ObjId, DevChnType, ThreadName);
  }
  // The saved channel states; filled and emptied under the object-index lock, since the
  // channel-list rebuild reads them under it.
  bool AddTempDevConInfo(const TDevConInfoRec& Rec) {
    const SyncWriteGuard guard(fStore.Lock());
    return fTrelxConTable->DevConInfo().AddTempDevConInfo(Rec);
  }
  void ClearTempDevConInfoTab() {
    const SyncWriteGuard guard(fStore.Lock());
    fTrelxConTable->DevConInfo().ClearTempDevConInfoTab();
  }

  // --- Strings table.
  TObjStrings& Strings() noexcept { return *fStrings; }
  bool Strings_AddString(std::int32_t ID, std::int32_t TYPE_, const std::string& DATA) {
    return fStrings->Strings_AddString(ID, TYPE_, DATA);
  }
  bool Strings_DeleteStringInfo(std::int32_t ID, std::int32_t TYPE_) {
    return fStrings->Strings_DeleteStringInfo(ID, TYPE_);
  }
  void Strings_ClearTable() { fStrings->Strings_ClearTable(); }
  std::string Strings_GetStringByID(std::int32_t ID, std::int32_t Type_) {
    return fStrings->Strings_GetStringByID(ID, Type_);
  }
  std::string Strings_GetStringXMLParamByID(std::int32_t ID, const std::string& NodeName, std::int32_t _Type) {
    return fStrings->Strings_GetStringXMLParamByID(ID, NodeName, _Type);
  }
  void Strings_Save2MS(std::vector<std::uint8_t>& ms) { fStrings->Strings_Save2MS(ms); }
  std::int32_t Strings_GetSize() { return fStrings->Strings_GetSize(); }

  // --- Number ranges.
  TObjRanges& Ranges() noexcept { return fRanges; }
  std::uint32_t RangeVersion() const noexcept { return fRanges.RangeVersion(); }
  bool Ranges_AddRange(std::int32_t fID, std::int32_t RootObjId, std::int32_t ParentRangeId,
                       std::int32_t PrimaryRootId, std::int32_t StartNumber, std::int32_t width,
                       std::int32_t CardsPerBranch, const std::string& RangeLabel) {
    return fRanges.Ranges_AddRange(fID, RootObjId, ParentRangeId, PrimaryRootId, StartNumber, width,
                                   CardsPerBranch, RangeLabel);
  }
  bool Ranges_DeleteRange(std::int32_t RangeId) { return fRanges.Ranges_DeleteRange(RangeId); }
  void Ranges_ClearAllRanges() { fRanges.Ranges_ClearAllRanges(); }
  bool Ranges_GetRangeById(std::int32_t RangeId, TRangeTableRec& RTR) {
    return fRanges.Ranges_GetRangeById(RangeId, RTR);
  }
  bool Ranges_GetRangeByRootObjId(std::int32_t RootObjId, TRangeTableRec& RTR) {
    return fRanges.Ranges_GetRangeByRootObjId(RootObjId, RTR);
  }
  bool Ranges_GetRangeByCustNum(std::int32_t CustNum, TRangeTableRec& RTR) {
    return fRanges.Ranges_GetRangeByCustNum(CustNum, RTR);
  }
  bool Ranges_GetRangeBranchWidthByCustNum(std::int32_t CustNum, std::int32_t& BranchWidth) {
    return fRanges.Ranges_GetRangeBranchWidthByCustNum(CustNum, BranchWidth);
  }
  bool Ranges_GetSubRangesByParentRangeId(std::int32_t RangeId, Tabc& SRL) {
    return fRanges.Ranges_GetSubRangesByParentRangeId(RangeId, SRL);
  }
  bool Ranges_GetDependentRangeList(std::int32_t DevId, Tabc& RangeList, std::int32_t& Mode) {
    return fRanges.Ranges_GetDependentRangeList(DevId, RangeList, Mode);
  }
  std::string Ranges_GetRangesDataAsXML2() { return fRanges.Ranges_GetRangesDataAsXML2(); }
  std::string Ranges_GetXmlRangesList() { return fRanges.Ranges_GetXmlRangesList(); }
  void Ranges_PutRangesData2MS(std::vector<std::uint8_t>& ms) { fRanges.Ranges_PutRangesData2MS(ms); }

  // --- Scripts and script links.
  TObjScripts& Scripts() noexcept { return fScripts; }
  std::int32_t Scripts_AddScript(std::int32_t ID_SCRIPT, const std::string& SCRIPT, const std::string& ScriptName) {
    return fScripts.Scripts_AddScript(ID_SCRIPT, SCRIPT, ScriptName);
  }
  bool Scripts_DeleteScript(std::int32_t ID_SCRIPT) { return fScripts.Scripts_DeleteScript(ID_SCRIPT); }
  bool Scripts_GetScriptNameById(std::int32_t ID_SCRIPT, std::string& ScriptName) {
    return fScripts.Scripts_GetScriptNameById(ID_SCRIPT, ScriptName);
  }
  bool Scripts_GetScriptById(std::int32_t ID_SCRIPT, std::string& SCRIPT, std::string& ScriptName) {
    return fScripts.Scripts_GetScriptById(ID_SCRIPT, SCRIPT, ScriptName);
  }
  bool Scripts_GetScriptByObjId(std::int32_t ID_OBJ, std::string& SCRIPT, std::string& ScriptName,
                                std::int32_t& ID_CUST) {
    return fScripts.Scripts_GetScriptByObjId(ID_OBJ, SCRIPT, ScriptName, ID_CUST);
  }
  std::int32_t Scripts_AddScriptLink(std::int32_t ID_SCRIPT, std::int32_t ID_OBJ) {
    return fScripts.Scripts_AddScriptLink(ID_SCRIPT, ID_OBJ);
  }
  bool Scripts_DeleteScriptLink(std::int32_t ID_SCRIPT, std::int32_t ID_OBJ) {
    return fScripts.Scripts_DeleteScriptLink(ID_SCRIPT, ID_OBJ);
  }
  bool Scripts_GetScriptIdbyObjId(std::int32_t ID_OBJ, std::int32_t& ID_SCRIPT, std::int32_t& ID_CUST) {
    return fScripts.Scripts_GetScriptIdbyObjId(ID_OBJ, ID_SCRIPT, ID_CUST);
  }
  bool Scripts_ExistActiveScripts() { return fScripts.Scripts_ExistActiveScripts(); }
  void Scripts_saveToFile(const std::string& fn) { fScripts.Scripts_saveToFile(fn); }
  std::int32_t Scripts_GetSize() { return fScripts.Scripts_GetSize(); }

  // --- Extended properties, property links and Vekra sections.
  TObjPropsExt& PropsExt() noexcept { return *fPropsExt; }
  bool propex_Add(std::int32_t ObjId, const std::string& aPropEx) { return fPropsExt->propex_Add(ObjId, aPropEx); }
  bool propex_Update(std::int32_t ObjId, const std::string& aPropEx) { return fPropsExt->propex_Update(ObjId, aPropEx); }
  bool propex_PartUpdate(std::int32_t ObjId, const std::string& aPropEx) {
    return fPropsExt->propex_PartUpdate(ObjId, aPropEx);
  }
  std::string propex_Get(std::int32_t ObjId) { return fPropsExt->propex_Get(ObjId); }
  std::int64_t propex_GetMAC(std::int32_t ObjId, bool RevertBytes) { return fPropsExt->propex_GetMAC(ObjId, RevertBytes); }
  bool propex_Delete(std::int32_t ObjId) { return fPropsExt->propex_Delete(ObjId); }
  std::int32_t propex_GetCount() { return fPropsExt->propex_GetCount(); }
  void proplink_Set(std::int32_t ObjId, const std::string& AProps, const std::string& ALabel,
                    const std::string& AThrname, const std::string& ASender) {
    fPropsExt->proplink_Set(ObjId, AProps, ALabel, AThrname, ASender);
  }
  void proplink_Delete(std::int32_t ObjId, const std::string& ALabel, const std::string& AThrname,
                       const std::string& ASender) {
    fPropsExt->proplink_Delete(ObjId, ALabel, AThrname, ASender);
  }
  bool section_Add(std::int32_t Id, std::int32_t IdSection, std::int32_t State, const TM7BA& Mask,
                   TDateTime UpdatedAt) {
    return fVekraSections->Add(Id, IdSection, State, Mask, UpdatedAt);
  }
  void section_Delete(std::int32_t ObjId, std::int32_t Mask) { fVekraSections->Delete(ObjId, Mask); }
  std::int32_t section_Get(std::int32_t ObjId, TVekraSectionArr& VekraSections) {
    return fVekraSections->Get(ObjId, VekraSections);
  }
  bool section_GetFirst(std::int32_t ObjId, TVekraSectionRec& VekraSection) {
    return fVekraSections->GetFirst(ObjId, VekraSection);
  }
  bool section_Has(std::int32_t ObjId) { return fVekraSections->Contains(ObjId); }
  // The zone objects of the section: for each set bit n of its mask, zone n + 1 of the
  // device, in ascending order; numbers without a zone object are left out.
  Tabc section_GetZoneIds(const TVekraSectionRec& Section);

  // --- Ravix autoload task. Enabled once the start-up load is done.
  void ravixautoload_Enable() { fRavixAutoloadTask->SetEnabled(true); }

  // --- Object links.
  TObjLinks& Links() noexcept { return fLinks; }
  TRavixAutoloadTask& RavixAutoloadTask() noexcept { return *fRavixAutoloadTask; }
  std::uint32_t LinksVersion() const noexcept { return fLinks.LinksVersion(); }
  Tabc GetLinks_GetGsmTermsForGSMBase(std::int32_t BaseDevId) { return fLinks.GetLinks_GetGsmTermsForGSMBase(BaseDevId); }
  Tabc GetLinks_GetGSMBasesForGsmTerm(std::int32_t GsmTermId) { return fLinks.GetLinks_GetGSMBasesForGsmTerm(GsmTermId); }
  Tabc GetLinks_GetVideoCamsForDevice(std::int32_t ID) { return fLinks.GetLinks_GetVideoCamsForDevice(ID); }
  Tabc GetLinks_GetListCust_LinkVideoCams() { return fLinks.GetLinks_GetListCust_LinkVideoCams(); }
  Tabc GetLinks_GetReserveServersForDevice(std::int32_t ID, bool DoAddOnlyEnabled) {
    return fLinks.GetLinks_GetReserveServersForDevice(ID, DoAddOnlyEnabled);
  }
  Tabc GetLinks_iGetReserveServersForDevice(std::int32_t ID, bool DoAddOnlyEnabled) {
    return fLinks.GetLinks_iGetReserveServersForDevice(ID, DoAddOnlyEnabled);
  }
  Tabc GetLinks_GetConnServPortsForDevice(std::int32_t ID) { return fLinks.GetLinks_GetConnServPortsForDevice(ID); }
  Tabc GetLinks_GetDevListForConnServPort(std::int32_t ConnServPortId) {
    return fLinks.GetLinks_GetDevListForConnServPort(ConnServPortId);
  }
  Tabc GetLinks_GetDevListForConnServer(std::int32_t ConnServId, bool Use_kOIASync) {
    return fLinks.GetLinks_GetDevListForConnServer(ConnServId, Use_kOIASync);
  }
  TLinksTableRec GetLinks_GetSoundLinkForEvent(std::int32_t event) { return fLinks.GetLinks_GetSoundLinkForEvent(event); }
  Tabc GetLinks_GetAllSoundLinkForEvent() { return fLinks.GetLinks_GetAllSoundLinkForEvent(); }
  Tabc GetLinks_GetHttpgateListForDevice(std::int32_t ID) { return fLinks.GetLinks_GetHttpgateListForDevice(ID); }
  std::optional<TLinksTableRec> GetLinks_GetLinkInfoById(std::int32_t ID) { return fLinks.GetLinks_GetLinkInfoById(ID); }
  Tabc GetLinks_PortLinkParIds(std::int32_t ObjId) { return fLinks.GetLinks_PortLinkParIds(ObjId); }
  bool Links_AddLinkInfo(const TLinksTableRec& LTR, std::string_view AThrname, std::string_view ASender) {
    return fLinks.Links_AddLinkInfo(LTR, AThrname, ASender);
  }
  bool Links_DeleteLinkInfo(std::int32_t LinkId, std::string_view AThrname, std::string_view ASender) {
    return fLinks.Links_DeleteLinkInfo(LinkId, AThrname, ASender);
  }
  bool Links_DeleteLinkInfo2(std::int32_t LinkId, std::string_view AThrname, std::string_view ASender) {
    return fLinks.Links_DeleteLinkInfo2(LinkId, AThrname, ASender);
  }
  void Links_ClearTable() { fLinks.Links_ClearTable(); }
  void Links_Save2MS(std::vector<std::uint8_t>& ms) { fLinks.Links_Save2MS(ms); }

  // --- Connection-server routing.
  std::int32_t UpdateConServOnOff(std::int32_t ConnServId, bool IsOn, std::string_view ThreadName) {
    return fConnServ.UpdateConServOnOff(ConnServId, IsOn, ThreadName);
  }
  std::int32_t GetValidTrelxDeviceList(std::int32_t ObjId, Tabc& DevList) {
    return fConnServ.GetValidTrelxDeviceList(ObjId, DevList);
  }
  std::int32_t GetConnServPortList(std::int32_t ConnServId, Tabc& PortList) {
    return fConnServ.GetConnServPortList(ConnServId, PortList);
  }
  std::int32_t GetConnServPortDevList(std::int32_t ConnServPortId, Tabc& DevList, bool ClearList, bool CheckLUID,
                                      bool DoNotCheckIsActiveFlag, bool Only011) {
    return fConnServ.GetConnServPortDevList(ConnServPortId, DevList, ClearList, CheckLUID, DoNotCheckIsActiveFlag,
                                            Only011);
  }
  Tabc GetConnServPortListByDevice(std::int32_t DeviceId, bool DoCheckEnabled) {
    return fConnServ.GetConnServPortListByDevice(DeviceId, DoCheckEnabled);
  }
  // True when the object is connected through a connection server.
  bool IsConnectedThroughCS(std::int32_t ObjId, std::int32_t& ConnServId, bool DoSearchIfNoActive) {
    return fConnServ.IsConnectedThroughCS(ObjId, ConnServId, DoSearchIfNoActive);
  }
  bool IsConnServTCPDevice(std::int32_t ObjId, std::int32_t ConnServId) {
    return fConnServ.IsConnServTCPDevice(ObjId, ConnServId);
  }
  bool IsConnServByUDP(std::int32_t ObjId) { return fConnServ.IsConnServByUDP(ObjId); }
  bool IsConfiguredUseConnServ(std::int32_t ObjId, std::int32_t& PortTypes) {
    return fConnServ.IsConfiguredUseConnServ(ObjId, PortTypes);
  }
  bool CheckConnServVersion(std::int32_t DevId, std::int32_t MajorMin, std::int32_t MinorMin) {
    return fConnServ.CheckConnServVersion(DevId, MajorMin, MinorMin);
  }
  bool CheckUsingCS(std::int32_t ObjId, std::int32_t& ConType, bool DoSetComDevId) {
    return fConnServ.CheckUsingCS(ObjId, ConType, DoSetComDevId);
  }
  std::string GetGPRS_OnParams(std::int32_t DevId, std::int32_t& ContParam) {
    return fConnServ.GetGPRS_OnParams(DevId, ContParam);
  }

  // --- TCP connection log.
  TTcpConList& ConList() noexcept { return fConList; }
  bool _ConList_UpdateInfo(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId) {
    return fConList._ConList_UpdateInfo(IP, Port, ObjId);
  }
  std::int32_t _ConList_GetLastId(std::uint32_t IP, std::int32_t Port) { return fConList._ConList_GetLastId(IP, Port); }
  bool _ConList_FreeConInfo(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId) {
    return fConList._ConList_FreeConInfo(IP, Port, ObjId);
  }
  void _ConList_Save2File(std::string_view FileName) { fConList._ConList_Save2File(FileName); }
  std::int32_t ConList_Size() { return fConList.ConList_Size(); }

  // --- Object states (object_states.cpp). The states, the shown channel, the status word
  // and the ISS byte are written in place under the read lock, each field whole.
  // False and the outs untouched when the node is missing.
  bool Get_ObjectStates(std::int32_t DeviceId, std::int32_t& State, std::int32_t& ExtState,
                        std::int32_t& HWState, TDateTime& StateDT, TDateTime& HWStateDT);
  // With the channel a client should show (DevCurChn), which a radio device keeps.
  bool Get_ObjectStates2(std::int32_t DeviceId, TObjStateUpdateRec1& ObjStateInfo);
  // The status word of the two panel families, kept in ObjInfo.QueueCount as well; false
  // (QueueCount 0) for any other device.
  bool Get_ObjectStatus(std::int32_t DeviceId, TUpdateObjParamsRec& ObjParams);
  std::int32_t getRealCapacity();
  std::int32_t IsObjHaveModem(const TKrnObjNode& Node) { return krn::IsObjHaveModem(*this, Node); }
  // The (id, card) pairs of the nodes in test mode, Zorvi modules apart; their number.
  std::int32_t GetObjByModeTest(T2IA& lst);

  // --- Message zone information (zone_info.cpp).
  // The record from the node of a device or loop, then completed as by Get_ZoneInfo; true
  // when OP_id is above 0 afterwards.
  bool GetDeviceInfo(std::int32_t DevId, std::int32_t custId, TKrnMsgHandlerRec& MHR,
                     std::string_view ThreadName);
  // The zone, loop and card of a message record, from the tree below its device.
  void Get_ZoneInfo(TKrnMsgHandlerRec& MHR);
  // The same for a command or awaited-event record, by its own rules.
  void Get_ZoneInfo2(TKrnEventHandlerRec& EVHR);
  // Whether the object and its children carry more than one zone.
  bool Get_ZonesPresent(std::int32_t ObjId);
  std::int32_t Get_ZoneIdById(std::int32_t AId);
  std::int32_t Get_ZoneIdByCustId(std::int32_t custId);

  // --- Loops and relative numbers (loop_numbers.cpp).
  // The loop that carries an alarm of the device as a whole; -1 when none.
  std::int32_t Get_TCShleifId(std::int32_t OPID, bool FindRealTS);
  std::int32_t Get_TCShleifId(std::int32_t OPID, std::int32_t& TotalTSPSAlarmedCnt,
                              std::int32_t& OtherAlarmedCnt, bool FindRealTS);
  // Whether the device's panic and round-the-clock loops are all guarded.
  bool Get_CheckTCShleifs(std::int32_t OPID);
  // The loops in alarm beside this one on its device; -1 when either is missing.
  std::int32_t Get_AlarmedSiblingCnt(std::int32_t ShleifId);
  // Whether the card of the object, or of a card below it, is of the category whose node
  // has LA DefCatNum.
  bool Get_ChildCategory(std::int32_t ObjId, std::int32_t DefCatNum);
  bool Get_RT_RangeFlag(std::int32_t ObjId);
  // The device of a relative card number; the units' range bases go into their
  // ObjInfo.Tag on the way. -1 when none.
  std::int32_t Get_OPidByRelNum(std::int32_t Id_OK, std::int32_t RelCardNum, std::int32_t& Id_UT,
                                bool& IsUnconfiguredZone, std::string_view ThreadName);
  std::int32_t Get_OpIdByRelNum_New(std::int32_t Id_OK, std::int32_t RelCardNum, std::int32_t& Id_UT,
                                    bool& IsUnconfiguredZone, std::string_view ThreadName);
  // The units' range bases by their fixed sizes; true when UT_Id is one of the units.
  bool RadioBuildUTRelAdrRange(std::int32_t Ok_Id, std::int32_t UT_Id, std::string_view ThreadName);
  // The relative number (and unit mask) of a command.
  void Get_RelNum1(std::int32_t OPID, std::int32_t UtId, TKrnEventHandlerRec& CHR,
                   std::string_view ThreadName);
  bool Get_RtOpIdByRelNum(TKrnMsgHandlerRec& MHR, std::string_view ThreadName);
  bool Get_MT040Info(TKrnMsgHandlerRec& MHR, std::string_view ThreadName);
  // The place of a unit among its holder's children; 0 when not found.
  std::int32_t Get_RTUtLogicAdressById(std::int32_t UT_Id);

  // --- Result state, mask commands and state bits (mask_commands.cpp).
  // The summary state of a device's loops of its first zone; true when it has guard,
  // panic or fire loops.
  bool GetResultState(std::int32_t OP_Id, std::int32_t& ResState, std::int32_t& ResStateEx);
  // Which device carries an arming or disarming command for a loop: -1 without the node,
  // 0 the plain path, 1 to 6 the device kinds.
  std::int32_t MaskCommandPreparing(std::int32_t DevId, std::int32_t CmdCode, std::int32_t& BaseDev,
                                    std::int32_t& ZoneNum, std::int32_t& custId, std::int32_t& NewCmdCode,
                                    std::int32_t& LUID);
  // Sets or clears ISS bits of a device; true when the byte changed, which the web clients
  // are told.
  bool UpdateOP_ISS_bit(std::string_view thrname, std::int32_t OP_Id, std::int32_t ISSbit, bool DoSet,
                        bool DoCheckLockerBit);
  bool CheckOP_ISS_bit(std::int32_t OP_Id, std::int32_t ISSbit);
  // True when the device is the alternative (second) device of its site.
  bool IsAltDevice(std::int32_t ObjId);
  // The alarm flags of the access controller above the object.
  bool CheckAlarmOnForcedPassFlag(std::int32_t ObjId);
  bool CheckAlarmOnAccessDeniedFlag(std::int32_t ObjId);

  // --- Loop state summaries (loop_summaries.cpp).
  // The hardware states of the loops of the loop's zone by kind; the count of loops, -1
  // when ObjId is no loop with a zone.
  std::int32_t Get_ShlZoneState(std::int32_t ObjId, std::int32_t& OS_State, std::int32_t& TS_State,
                                std::int32_t& PS_State, std::int32_t& KTL_State);
  // The arm state a device without a zone is assumed to have from its loops; -1 when
  // ObjId is no such device.
  std::int32_t Get_MShlSZDeviceStateAssumption(std::int32_t ObjId, std::int32_t& AState,
                                               std::int32_t& AStateEx, bool DoUseHWState,
                                               bool DoUseOnlyOS, bool CanDropAlarm);
  // The first fire or panic loop of the device in alarm: its event code and extended state.
  bool Get_IsExistedAlarmedPSTS(std::int32_t ObjId, std::int32_t& EvCode, std::int32_t& ExState);
  // Loops of other cards on the loop's device that are in alarm while their cards are in
  // trouble.
  bool Get_TroubledSiblings(std::int32_t ObjId, Tabc& Siblings, bool DoCheckTrFlag, bool DoGetFirst);
  bool Has_TroubledSibling(std::int32_t ObjId, std::int32_t& T2A_Delay);

  // --- Selections, server lists and attribute lookups.
  Tabc Get_AllObjIds() { return fSelections.Get_AllObjIds(); }
  Tabc Get_ObjectsIdsByZoneId(std::int32_t ZoneId) { return fSelections.Get_ObjectsIdsByZoneId(ZoneId); }
  Tabc Get_ObjectsIdsByType(std::int32_t objType, std::string_view ThreadName) {
    return fSelections.Get_ObjectsIdsByType(objType, ThreadName);
  }
  Tabc Get_ObjectsIdsByTypeSubType(std::int32_t objType, std::int32_t objSubType, std::string_view ThreadName) {
    return fSelections.Get_ObjectsIdsByTypeSubType(objType, objSubType, ThreadName);
  }
  Tabc Get_ObjectsIdsByTypeSubTypes(std::int32_t objType, const std::vector<std::int32_t>& objSubType,
                                    std::string_view ThreadName) {
    return fSelections.Get_ObjectsIdsByTypeSubTypes(objType, objSubType, ThreadName);
  }
  Tabc Get_ActiveObjIdsByTypeSubType(std::int32_t objType, std::int32_t objSubType, std::string_view ThreadName) {
    return fSelections.Get_ActiveObjIdsByTypeSubType(objType, objSubType, ThreadName);
  }
  Tabc Get_GSM_OPIds(bool AddOnlyActive, std::string_view ThreadName) {
    return fSelections.Get_GSM_OPIds(AddOnlyActive, ThreadName);
  }
  Tabc Get_MobTC_list(bool AddOnlyActive, std::string_view ThreadName) {
    return fSelections.Get_MobTC_list(AddOnlyActive, ThreadName);
  }
  void Get_OpCustsIds(Tabc& CustIds, std::string_view ThreadName) { fSelections.Get_OpCustsIds(CustIds, ThreadName); }
  PKrnConfigTreeNodeRec2 Get_ProxyByLink(std::uint64_t Link) { return fSelections.Get_ProxyByLink(Link); }
  std::int32_t Get_AllDevicesWithLUID(Tabc& IdList, bool DoExpandList) {
    return fSelections.Get_AllDevicesWithLUID(IdList, DoExpandList);
  }
  std::int32_t Get_BssServerId(std::int64_t Port, std::string_view ThreadName) {
    return fSelections.Get_BssServerId(Port, ThreadName);
  }
  Tabc Get_BssServerList(std::int64_t Port, std::string_view ThreadName) {
    return fSelections.Get_BssServerList(Port, ThreadName);
  }
  std::int32_t Get_BSSServerIdByIP(std::int32_t IPAddr, std::string_view ThreadName) {
    return fSelections.Get_BSSServerIdByIP(IPAddr, ThreadName);
  }
  Tabc Get_AllravixServerList(bool GetOnlyActive, std::string_view ThreadName) {
    return fSelections.Get_AllravixServerList(GetOnlyActive, ThreadName);
  }
  std::int32_t Get_CustIdByObjId(std::int32_t ObjId) { return fSelections.Get_CustIdByObjId(ObjId); }
  std::int32_t Get_CustIdZoneIdByObjId(std::int32_t ObjId, std::int32_t& ZoneId) {
    return fSelections.Get_CustIdZoneIdByObjId(ObjId, ZoneId);
  }
  std::int32_t Get_LaByObjId(std::int32_t ObjId, std::string_view ThreadName) {
    return fSelections.Get_LaByObjId(ObjId, ThreadName);
  }
  std::int32_t Get_LUIDbyObjId(std::int32_t ObjId, bool DoScanUp) {
    return fSelections.Get_LUIDbyObjId(ObjId, DoScanUp);
  }
  std::string Get_LabelByObjId(std::int32_t ObjId) { return fSelections.Get_LabelByObjId(ObjId); }
  // "СБС", or for a communication device (type 156) the name of its subtype.
  std::string GetComDevDescr(std::int32_t ObjId);
  // Stores the three states (-1 leaves one unchanged), stamps the change times and queues a
  // state update for the clients; 2 or 3 when the arm state changed to that value, else 0.
  std::int32_t Set_ObjectStates(std::int32_t ObjId, std::int32_t State, std::int32_t StateEx,
                                std::int32_t StateHw);
  // True for a connection server (object type 156, subtype 34).
  bool IsConnServer(std::int32_t ObjId);
  // 0 or more when the object's Trelx channel table holds a usable entry, else -1.
  std::int32_t QueryTrelxComDev(std::int32_t ObjId);
  // True when another entry than ExceptId of the object's Trelx channels is an active
  // connection server.
  bool GotValidTrelxChannel(std::int32_t ObjId, std::int32_t ExceptId);
  std::string Get_CustNumByObjId(std::int32_t ObjId) { return fSelections.Get_CustNumByObjId(ObjId); }
  std::string Get_CustNumByCustId(std::int32_t custId) { return fSelections.Get_CustNumByCustId(custId); }
  std::int32_t Get_ObjIdByLabel(const std::string& Label_) { return fSelections.Get_ObjIdByLabel(Label_); }
  std::int32_t Get_ObjIdByLabelAndNCN(const std::string& Label_, std::int32_t ncn) {
    return fSelections.Get_ObjIdByLabelAndNCN(Label_, ncn);
  }
  std::int32_t Get_ObjIdBySerialNum(std::int32_t inSerialNum) {
    return fSelections.Get_ObjIdBySerialNum(inSerialNum);
  }
  std::int32_t Get_DevNMTWS(std::int32_t DeviceId, PKrnConfigTreeNodeRec2 p1) {
    return fSelections.Get_DevNMTWS(DeviceId, p1);
  }

  // --- Forerunners and device checks.
  PKrnConfigTreeNodeRec2 Get_ForerunnerByObjId(std::int32_t ObjId, std::string_view ThreadName) {
    return fForerunners.Get_ForerunnerByObjId(ObjId, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ForerunnerByType(std::int32_t ObjId, std::int32_t ForerunnerType,
                                              std::string_view ThreadName) {
    return fForerunners.Get_ForerunnerByType(ObjId, ForerunnerType, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ForerunnerByTypeSubtype(std::int32_t ObjId, std::int32_t ForerunnerType,
                                                     std::int32_t ForerunnerSubtype, std::string_view ThreadName) {
    return fForerunners.Get_ForerunnerByTypeSubtype(ObjId, ForerunnerType, ForerunnerSubtype, ThreadName);
  }
  std::int32_t Get_ForerunnerIdByType(std::int32_t ObjId, std::int32_t ForerunnerType, std::string_view ThreadName) {
    return fForerunners.Get_ForerunnerIdByType(ObjId, ForerunnerType, ThreadName);
  }
  std::int32_t Get_ForerunnerIdByTypeSubtype(std::int32_t ObjId, std::int32_t ForerunnerType,
                                             std::int32_t ForerunnerSubtype, std::string_view ThreadName) {
    return fForerunners.Get_ForerunnerIdByTypeSubtype(ObjId, ForerunnerType, ForerunnerSubtype, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ForerunnerByTypeFirst(std::int32_t ObjId, std::int32_t ForerunnerType,
                                                   std::string_view ThreadName) {
    return fForerunners.Get_ForerunnerByTypeFirst(ObjId, ForerunnerType, ThreadName);
  }
  bool Get_IsChildOf(std::int32_t ChildId, std::int32_t ParentId, std::int32_t RecLevel) {
    return fForerunners.Get_IsChildOf(ChildId, ParentId, RecLevel);
  }
  bool Get_IsForerunner(std::int32_t ChildId, std::int32_t ParentId, std::string_view ThreadName) {
    return fForerunners.Get_IsForerunner(ChildId, ParentId, ThreadName);
  }
  bool Get_IsOurDevice(std::int32_t ObjId, std::string_view ThreadName) {
    return fForerunners.Get_IsOurDevice(ObjId, ThreadName);
  }
  bool Get_IsOnlineDevice(std::int32_t ObjId, bool checkStateHw, std::string_view ThreadName) {
    return fForerunners.Get_IsOnlineDevice(ObjId, checkStateHw, ThreadName);
  }
  bool _Get_IsOnlineDevice(std::int32_t ObjId, bool checkStateHw, std::string_view ThreadName) {
    return fForerunners._Get_IsOnlineDevice(ObjId, checkStateHw, ThreadName);
  }
  bool Get_IsOnlineDevice2(std::int32_t ObjId, std::string_view ThreadName) {
    return fForerunners.Get_IsOnlineDevice2(ObjId, ThreadName);
  }
  bool Get_IsActiveDeviceByCustId(std::int32_t custId, std::string_view ThreadName) {
    return fForerunners.Get_IsActiveDeviceByCustId(custId, ThreadName);
  }
  bool Get_IsInTestMode(std::int32_t ObjId, std::int32_t custId) { return fForerunners.Get_IsInTestMode(ObjId, custId); }
  std::int32_t iGetDeviceComDevId(std::int32_t ObjId) { return fForerunners.iGetDeviceComDevId(ObjId); }
  std::int32_t Get_DeviceComDevId(std::int32_t ObjId) { return fForerunners.Get_DeviceComDevId(ObjId); }
  std::int32_t Get_BaseDevIdByDevId(std::int32_t DeviceId) { return fForerunners.Get_BaseDevIdByDevId(DeviceId); }

  // --- Chain addresses.
  bool Get_DevChainAddress(std::int32_t DevId, addr_t& chain, std::string_view ThreadName) {
    return fChains.Get_DevChainAddress(DevId, chain, ThreadName);
  }
  std::int32_t Get_DevOk_IdByBssIdAndChainAddress(std::int32_t Bss_Id, const addr_t& ChainAddr, std::int32_t& Ok_Id,
                                                  std::string_view ThreadName) {
    return fChains.Get_DevOk_IdByBssIdAndChainAddress(Bss_Id, ChainAddr, Ok_Id, ThreadName);
  }
  std::int32_t Get_BSidByBSSidAndChainAddress(std::int32_t Bss_Id, const addr_t& ChainAddr, std::int32_t& BS_id,
                                              std::string_view ThreadName) {
    return fChains.Get_BSidByBSSidAndChainAddress(Bss_Id, ChainAddr, BS_id, ThreadName);
  }

  // --- Mixor and Sarnix chain addresses.
  bool Get_MixorCommTable(std::int32_t ObjId, TBA& buffer, std::int32_t& count, std::int32_t& Port,
                          bool DoSetEmptyTable, std::string_view ThreadName) {
    return fMixorSarnix.Get_MixorCommTable(ObjId, buffer, count, Port, DoSetEmptyTable, ThreadName);
  }
  bool Get_MixorChainAdrByReceiverId(PKrnConfigTreeNodeRec2 Receiver, std::int32_t& ComDevId, std::int32_t& LA0,
                                     TBA& ChainAdrBuf, std::int32_t& ChainAdrLen) {
    return fMixorSarnix.Get_MixorChainAdrByReceiverId(Receiver, ComDevId, LA0, ChainAdrBuf, ChainAdrLen);
  }
  std::int32_t Get_MixorCommunicationDeviceId(PKrnConfigTreeNodeRec2 Receiver, std::int32_t& ChainAdrLen) {
    return fMixorSarnix.Get_MixorCommunicationDeviceId(Receiver, ChainAdrLen);
  }
  bool Get_MixorChainAddress(std::int32_t TransportId, const TBA& ba, std::int32_t& ObjId,
                             std::string_view ThreadName) {
    return fMixorSarnix.Get_MixorChainAddress(TransportId, ba, ObjId, ThreadName);
  }
  bool Build_MixorChainAddress(std::int32_t ObjId, TBA& ba, std::uint8_t& addrlen, std::string_view ThreadName) {
    return fMixorSarnix.Build_MixorChainAddress(ObjId, ba, addrlen, ThreadName);
  }
  bool Get_SarnixChainAdrByReceiverId(std::int32_t ReceiverId, TBA& ChainAdrBuf, std::uint8_t& ChainAdrLen,
                                      std::string_view ThreadName) {
    return fMixorSarnix.Get_SarnixChainAdrByReceiverId(ReceiverId, ChainAdrBuf, ChainAdrLen, ThreadName);
  }
  bool Get_SarnixSourceIdByChainAddr(std::int32_t PortId, TBA& ChainAdrBuf, std::uint8_t& ChainAdrLen,
                                     std::int32_t& ObjId, std::string_view ThreadName) {
    return fMixorSarnix.Get_SarnixSourceIdByChainAddr(PortId, ChainAdrBuf, ChainAdrLen, ObjId, ThreadName);
  }
  bool IsSarnixDevice(std::int32_t ObjId) { return fMixorSarnix.IsSarnixDevice(ObjId); }

  // --- Device settings fields, object predicates and cache dumps.
  bool Get_ZorviDeviceParams(std::int32_t DeviceId, std::int32_t& tCode, std::int32_t& FW_version) {
    return fFields.Get_ZorviDeviceParams(DeviceId, tCode, FW_version);
  }
  bool Set_ZorviDeviceParams(std::int32_t DeviceId, std::int32_t tCode, std::int32_t FW_version) {
    return fFields.Set_ZorviDeviceParams(DeviceId, tCode, FW_version);
  }
  bool Get_Zorvi_ModulesParams(std::int32_t DeviceId, std::string& AParamList) {
    return fFields.Get_Zorvi_ModulesParams(DeviceId, AParamList);
  }
  bool SetObjectRomField(std::int32_t ObjId, std::uint16_t code, std::int32_t Value) {
    return fFields.SetObjectRomField(ObjId, code, Value);
  }
  bool SetObjectRomField(std::int32_t ObjId, std::uint16_t code, std::int32_t Value, std::int16_t dtOffset,
                         TDateTime dtUTC) {
    return fFields.SetObjectRomField(ObjId, code, Value, dtOffset, dtUTC);
  }
  bool SetObjectRomField(std::uint16_t code, std::int32_t Value, std::int16_t dtOffset,
                         PKrnConfigTreeNodeRec2 pObj, TDateTime dtUTC) {
    return fFields.SetObjectRomField(code, Value, dtOffset, pObj, dtUTC);
  }
  bool Get_TerminalCounters(std::int32_t TermId, std::int32_t& QueueCount, std::int32_t& SentCount) {
    return fFields.Get_TerminalCounters(TermId, QueueCount, SentCount);
  }
  bool IsTypeOf(std::int32_t ObjId, std::int32_t DeviceType, std::int32_t DeviceSubtype) {
    return fFields.IsTypeOf(ObjId, DeviceType, DeviceSubtype);
  }
  bool IsActiveDevice(std::int32_t ObjId) { return fFields.IsActiveDevice(ObjId); }
  bool IsActiveDeviceChain(std::int32_t ObjId) { return fFields.IsActiveDeviceChain(ObjId); }
  bool IsOpenedBranchDevice(std::int32_t ObjId) { return fFields.IsOpenedBranchDevice(ObjId); }
  bool Get_IsInitializedFlag(std::int32_t ObjId) { return fFields.Get_IsInitializedFlag(ObjId); }
  std::int32_t Get_QardoTypeByObjId(std::int32_t ObjId) { return fFields.Get_QardoTypeByObjId(ObjId); }
  bool Get_ObjInfoStr(std::int32_t ObjId, std::string& ObjInfoStr, bool DoAlwaysAddLabel) {
    return fFields.Get_ObjInfoStr(ObjId, ObjInfoStr, DoAlwaysAddLabel);
  }
  std::string Get_LabelByCustId(std::int32_t custId) { return fFields.Get_LabelByCustId(custId); }
  void Save_Objects2file() { fFields.Save_Objects2file(); }
  std::string GetObjCacheBounds() { return fFields.GetObjCacheBounds(); }

  // --- Zorvi panels, modules, relays and zones.
  bool BuildZorvi_ChA(std::int32_t RefDevId, std::int32_t DevId, std::int32_t& ChAdrLen, TBA& ChAdr) {
    return fZorvi.BuildZorvi_ChA(RefDevId, DevId, ChAdrLen, ChAdr);
  }
  bool ParseZorvi_ChA(std::int32_t RefDevId, std::int32_t& DevId, std::span<const std::uint8_t> ChAdr) {
    return fZorvi.ParseZorvi_ChA(RefDevId, DevId, ChAdr);
  }
  bool CheckZorvi_iZN(std::int32_t RefDevId, std::int32_t DevId, std::int32_t ZN, std::int32_t Mode) {
    return fZorvi.CheckZorvi_iZN(RefDevId, DevId, ZN, Mode);
  }
  bool FindZorvi_iZN(std::int32_t RefDevId, std::int32_t& DevId, std::int32_t ZN, std::int32_t Mode) {
    return fZorvi.FindZorvi_iZN(RefDevId, DevId, ZN, Mode);
  }
  std::int32_t GetZorviRelayByNum(std::int32_t DevId, std::int32_t ZN, std::int32_t MbdAddr) {
    return fZorvi.GetZorviRelayByNum(DevId, ZN, MbdAddr);
  }
  std::int32_t GetZorviRelayNumById(std::int32_t ShleifId, std::int32_t& SlaveId) {
    return fZorvi.GetZorviRelayNumById(ShleifId, SlaveId);
  }
  std::int32_t GetZorviZoneByNum(std::int32_t DevId, std::int32_t ZN, std::int32_t& ZoneCount) {
    return fZorvi.GetZorviZoneByNum(DevId, ZN, ZoneCount);
  }
  std::int32_t GetZorviZoneByNum2(std::int32_t DevId, std::int32_t ZN) { return fZorvi.GetZorviZoneByNum2(DevId, ZN); }
  std::int32_t GetZorviModuleProjectedZone(std::int32_t DevId, std::int32_t MZN) {
    return fZorvi.GetZorviModuleProjectedZone(DevId, MZN);
  }
  std::int32_t GetZorviModuleProjectedZone2(std::int32_t DevId, std::int32_t MZN, bool EnableRelays) {
    return fZorvi.GetZorviModuleProjectedZone2(DevId, MZN, EnableRelays);
  }
  std::int32_t GetZorviRadioModuleProjectedZone(std::int32_t DevId, std::int32_t MZN, bool DoSaveFZN) {
    return fZorvi.GetZorviRadioModuleProjectedZone(DevId, MZN, DoSaveFZN);
  }
  std::int32_t GetZorviIntRadioModuleSubstitutedZone(std::int32_t DevId, std::int32_t MZN, std::int32_t& param) {
    return fZorvi.GetZorviIntRadioModuleSubstitutedZone(DevId, MZN, param);
  }
  std::int32_t GetZorviRadioModuleOY(std::int32_t DevId, std::int32_t LA, std::int32_t& param) {
    return fZorvi.GetZorviRadioModuleOY(DevId, LA, param);
  }
  std::int32_t GetRadioModuleOutput(std::int32_t DevId, std::int32_t ExecDevLA, std::int32_t OutputLA,
                                    std::int32_t& ExecDevId, std::int32_t& param) {
    return fZorvi.GetRadioModuleOutput(DevId, ExecDevLA, OutputLA, ExecDevId, param);
  }
  std::int32_t GetZorviZoneDevIdByZoneId(std::int32_t DevId, std::int32_t ZoneId) {
    return fZorvi.GetZorviZoneDevIdByZoneId(DevId, ZoneId);
  }
  std::int32_t GetZorviLastIntOutputNum(std::int32_t DevId) { return fZorvi.GetZorviLastIntOutputNum(DevId); }
  bool IsNewZorviDevice(std::int32_t DevId) { return fZorvi.IsNewZorviDevice(DevId); }
  bool IsZorviorTrelxModule(std::int32_t DevId) { return fZorvi.IsZorviorTrelxModule(DevId); }
  Tabc GetZorviIntZones(std::int32_t DevId) { return fZorvi.GetZorviIntZones(DevId); }
  bool IsArmShleifVS03(PKrnConfigTreeNodeRec2 module_, PKrnConfigTreeNodeRec2 shleif_) {
    return fZorvi.IsArmShleifVS03(module_, shleif_);
  }
  bool GetModuleArmedZoneList(std::int32_t DevId, std::string& ZoneList, std::int32_t OutFormat) {
    return fZorvi.GetModuleArmedZoneList(DevId, ZoneList, OutFormat);
  }

  // --- Zorvi module configuration.
  bool GetModuleConf(std::int32_t DevId, std::span<std::uint8_t> buf) { return fModuleConf.GetModuleConf(DevId, buf); }
  std::string GetModuleConfText(std::int32_t DevId, std::span<const std::uint8_t> buf, std::int32_t Mode) {
    return fModuleConf.GetModuleConfText(DevId, buf, Mode);
  }

  // --- Key lookups.
  std::int32_t Get_ObjType(std::int32_t ObjId, std::string_view ThreadName) {
    return fLookups.Get_ObjType(ObjId, ThreadName);
  }
  bool Get_ObjTypeSubtype(std::int32_t ObjId, std::int32_t& ObjType_, std::int16_t& ObjSubtype_,
                          std::string_view ThreadName) {
    return fLookups.Get_ObjTypeSubtype(ObjId, ObjType_, ObjSubtype_, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ParentObjectById(std::int32_t ObjId, std::string_view ThreadName) {
    return fLookups.Get_ParentObjectById(ObjId, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByCustId(std::int32_t custId, std::string_view ThreadName) {
    return fLookups.Get_ObjectByCustId(custId, ThreadName);
  }
  std::int32_t Get_ObjIdByCustId(std::int32_t custId, std::string_view ThreadName) {
    return fLookups.Get_ObjIdByCustId(custId, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByCustIdAndFunc(std::int32_t custId, const TGetChildsFunc& func,
                                                   std::string_view ThreadName) {
    return fLookups.Get_ObjectByCustIdAndFunc(custId, func, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByLUID(std::int32_t LUID, std::string_view ThreadName) {
    return fLookups.Get_ObjectByLUID(LUID, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByAccNum(std::int32_t AccNum, std::string_view ThreadName) {
    return fLookups.Get_ObjectByAccNum(AccNum, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_CIdDeviceByAccount(std::int32_t Account) {
    return fLookups.Get_CIdDeviceByAccount(Account);
  }
  std::int32_t Get_FirstObjIdByTypeSubtypeLA(std::int32_t objType, std::int32_t objSubType,
                                             std::int32_t LA, std::string_view ThreadName) {
    return fLookups.Get_FirstObjIdByTypeSubtypeLA(objType, objSubType, LA, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByPhone(const std::string& Phone) {
    return fLookups.Get_ObjectByPhone(Phone);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByQZEPHIndex(std::int32_t index) {
    return fLookups.Get_ObjectByQZEPHIndex(index);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByCarId(const std::string& CarId) {
    return fLookups.Get_ObjectByCarId(CarId);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByName(const std::string& ObjName, Tabc& AllMatches,
                                          bool DoContinueScan) {
    return fLookups.Get_ObjectByName(ObjName, AllMatches, DoContinueScan);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByIP(std::int32_t IPAddr, bool Only011) {
    return fLookups.Get_ObjectByIP(IPAddr, Only011);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectBySocket(std::int32_t IPAddr, std::int32_t Port, bool Only011) {
    return fLookups.Get_ObjectBySocket(IPAddr, Port, Only011);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByGPSID(const std::string& GPSID) {
    return fLookups.Get_ObjectByGPSID(GPSID);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByCustNum(std::int32_t CustNum) {
    return fLookups.Get_ObjectByCustNum(CustNum);
  }
  PKrnConfigTreeNodeRec2 Get_ObjectByLaAndType(std::int32_t ParentId, std::int32_t LA,
                                               std::int32_t TYPE_, std::string_view ThreadName) {
    return fLookups.Get_ObjectByLaAndType(ParentId, LA, TYPE_, ThreadName);
  }
  std::int32_t Get_ObjIdByLaAndType(std::int32_t ParentId, std::int32_t LA, std::int32_t TYPE_,
                                    std::string_view ThreadName) {
    return fLookups.Get_ObjIdByLaAndType(ParentId, LA, TYPE_, ThreadName);
  }
  std::int32_t Get_ParentIdWithTypeSubtypeById(std::int32_t ObjId, const TGetChildsFunc& func,
                                                bool AddOnlyActive, std::string_view ThreadName) {
    return fLookups.Get_ParentIdWithTypeSubtypeById(ObjId, func, AddOnlyActive, ThreadName);
  }
  std::int32_t Get_ParentIdWithTypeSubtypeById(std::int32_t ObjId, std::int32_t ObjType,
                                                std::int32_t ObjSubtype, std::string_view ThreadName) {
    return fLookups.Get_ParentIdWithTypeSubtypeById(ObjId, ObjType, ObjSubtype, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ParentObjectByNCN(std::int32_t tOpId, std::int32_t tNCNType,
                                               std::string_view ThreadName) {
    return fLookups.Get_ParentObjectByNCN(tOpId, tNCNType, ThreadName);
  }
  std::int32_t Get_ParentIdWithSections(std::int32_t ObjId, std::string_view ThreadName) {
    return fLookups.Get_ParentIdWithSections(ObjId, ThreadName);
  }
  std::string Get_ObjCardNumOrName(std::int32_t ObjId) { return fLookups.Get_ObjCardNumOrName(ObjId); }
  std::string Get_ObjectCustNumStrById(std::int32_t ObjId) {
    return fLookups.Get_ObjectCustNumStrById(ObjId);
  }
  std::string Get_ObjectByIdInfoStr(std::int32_t ObjId) { return fLookups.Get_ObjectByIdInfoStr(ObjId); }

  // --- Tree queries.
  std::int32_t Get_ChildCount(std::int32_t ObjId, std::string_view ThreadName) {
    return fTree.Get_ChildCount(ObjId, ThreadName);
  }
  std::int32_t Get_ChildCountByTypeSubtype(std::int32_t ObjId, std::int32_t ChildType,
                                           std::int32_t ChildSubtype, std::string_view ThreadName) {
    return fTree.Get_ChildCountByTypeSubtype(ObjId, ChildType, ChildSubtype, ThreadName);
  }
  std::int32_t Get_ChildByLa(std::int32_t ObjId, std::int32_t LA, std::string_view ThreadName) {
    return fTree.Get_ChildByLa(ObjId, LA, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ChildByLa2(std::int32_t ObjId, std::int32_t LA, std::string_view ThreadName) {
    return fTree.Get_ChildByLa2(ObjId, LA, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ChildBySiblIdx(std::int32_t ObjId, std::int32_t SiblIdx,
                                            std::int32_t FirstIdx, std::string_view ThreadName) {
    return fTree.Get_ChildBySiblIdx(ObjId, SiblIdx, FirstIdx, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ChildByExtModAdr(std::int32_t ObjId, std::int32_t EMA,
                                              std::string_view ThreadName) {
    return fTree.Get_ChildByExtModAdr(ObjId, EMA, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ChildByZoneId(std::int32_t ObjId, std::int32_t ZoneId,
                                           std::string_view ThreadName) {
    return fTree.Get_ChildByZoneId(ObjId, ZoneId, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ChildNextBy(std::int32_t ObjId, std::int32_t CurChildId,
                                         std::string_view ThreadName) {
    return fTree.Get_ChildNextBy(ObjId, CurChildId, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_LowestLAChild(std::int32_t ObjId, std::int32_t ChildType,
                                           std::int32_t ChildSubtype, std::string_view ThreadName) {
    return fTree.Get_LowestLAChild(ObjId, ChildType, ChildSubtype, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_FirstChildByType(std::int32_t ObjId, std::int32_t ChildType,
                                              std::int32_t SubType, std::string_view ThreadName) {
    return fTree.Get_FirstChildByType(ObjId, ChildType, SubType, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_FirstEnabledShleif(std::int32_t ObjId, bool ifNotRele,
                                                std::string_view ThreadName) {
    return fTree.Get_FirstEnabledShleif(ObjId, ifNotRele, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ChildByLaAndType(std::int32_t ObjId, std::int32_t LA, std::int32_t TYPE_,
                                              std::string_view ThreadName) {
    return fTree.Get_ChildByLaAndType(ObjId, LA, TYPE_, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ChildByRemotePortAndTypeSubtype(std::int32_t ObjId, std::int32_t RemotePort,
                                                             std::int32_t TYPE_, std::int32_t subtype_,
                                                             std::string_view ThreadName) {
    return fTree.Get_ChildByRemotePortAndTypeSubtype(ObjId, RemotePort, TYPE_, subtype_, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ChildByTypeWithMaxLA(std::int32_t ObjId, std::int32_t TYPE_,
                                                  std::int32_t subtype_, std::string_view ThreadName) {
    return fTree.Get_ChildByTypeWithMaxLA(ObjId, TYPE_, subtype_, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_FirstChild(std::int32_t ObjId, std::string_view ThreadName) {
    return fTree.Get_FirstChild(ObjId, ThreadName);
  }
  PKrnConfigTreeNodeRec2 Get_ChildByType(std::int32_t ObjId, std::int32_t ChildType, std::int32_t SubType,
                                         std::string_view ThreadName) {
    return fTree.Get_ChildByType(ObjId, ChildType, SubType, ThreadName);
  }
  Tabc Get_iChildsIdsByObjID(std::int32_t ObjId, bool DoSortByLA) {
    return fTree.Get_iChildsIdsByObjID(ObjId, DoSortByLA);
  }
  Tabc Get_ChildsIdsByObjID(std::int32_t ObjId, bool DoSortByLA, std::string_view ThreadName) {
    return fTree.Get_ChildsIdsByObjID(ObjId, DoSortByLA, ThreadName);
  }
  Tabc Get_ChildsIdsByObjID2(std::int32_t ObjId, bool DoSortByLA, bool DoCheckIsActiveFlag,
                             std::string_view ThreadName, bool UseSync) {
    return fTree.Get_ChildsIdsByObjID2(ObjId, DoSortByLA, DoCheckIsActiveFlag, ThreadName, UseSync);
  }
  Tabc Get_ChildsByTypeSubtype(std::int32_t ObjId, std::int32_t ChildType, std::int32_t ChildSubtype,
                               bool DoSortByLA, std::string_view ThreadName) {
    return fTree.Get_ChildsByTypeSubtype(ObjId, ChildType, ChildSubtype, DoSortByLA, ThreadName);
  }
  Tabc Get_ChildsByFunction(std::int32_t ObjId, const TGetChildsFunc& func, bool DoSortByLA,
                            std::string_view ThreadName) {
    return fTree.Get_ChildsByFunction(ObjId, func, DoSortByLA, ThreadName);
  }
  Tabc Get_ChildsIdsByObjIDandType(std::int32_t ObjId, std::int32_t objType, std::string_view ThreadName) {
    return fTree.Get_ChildsIdsByObjIDandType(ObjId, objType, ThreadName);
  }
  Tabc Get_ChildsIdsByObjID_WithCustsOnly(std::int32_t ObjId, std::string_view ThreadName,
                                          bool AddZorviZones) {
    return fTree.Get_ChildsIdsByObjID_WithCustsOnly(ObjId, ThreadName, AddZorviZones);
  }
  Tabc Get_ChildsCustIdsByObjID(std::int32_t ObjId) { return fTree.Get_ChildsCustIdsByObjID(ObjId); }
  Tabc Get_ChildsCustIdByObjIDandType(std::int32_t ObjId, std::int32_t objType, std::int32_t getAllCusts) {
    return fTree.Get_ChildsCustIdByObjIDandType(ObjId, objType, getAllCusts);
  }
  std::int32_t Get_AllCustForDO(std::int32_t CustId, Tabc& CustList) {
    return fTree.Get_AllCustForDO(CustId, CustList);
  }
  Tabc Get_iAllSiblings(std::int32_t ObjId) { return fTree.Get_iAllSiblings(ObjId); }
  Tabc Get_AllSiblings(std::int32_t ObjId, std::string_view ThreadName) {
    return fTree.Get_AllSiblings(ObjId, ThreadName);
  }

  // --- Device phones, reserve times, notes, info timers, alarm auto-end, sound links,
  // services, property data of new mobile objects and the memory report.
  TDevPhoneIndex& DevPhones() noexcept { return *fDevPhones; }
  bool krnDevPhone_AddRec(std::int32_t aDevId, const std::string& aNumber, TKrnPhoneNumType aType) {
    return fDevPhones->krnDevPhone_AddRec(aDevId, aNumber, aType);
  }
  bool krnDevPhone_AddRecs(std::int32_t aDevId, const std::string& aNumbers, TKrnPhoneNumType aType) {
    return fDevPhones->krnDevPhone_AddRecs(aDevId, aNumbers, aType);
  }
  std::int32_t krnDevPhone_GetDevIdbyNumber(const std::string& aNumber) {
    return fDevPhones->krnDevPhone_GetDevIdbyNumber(aNumber);
  }
  bool krnDevPhone_DelRecByNumber(const std::string& aNumber) { return fDevPhones->krnDevPhone_DelRecByNumber(aNumber); }
  bool krnDevPhone_DelRecsByDevId(std::int32_t aDevId) { return fDevPhones->krnDevPhone_DelRecsByDevId(aDevId); }
  bool krnDevPhone_DelRecsByDevIdAndType(std::int32_t aDevId, TKrnPhoneNumType aType) {
    return fDevPhones->krnDevPhone_DelRecsByDevIdAndType(aDevId, aType);
  }
  bool krnDevPhone_Clear() { return fDevPhones->krnDevPhone_Clear(); }

  TArmedOutRezTimes& ArmedOutRezTimes() noexcept { return fArmedOutRezTimes; }
  bool krnArmedOutRezTime_UpdateRec(std::int32_t ObjId, std::int32_t custId, std::uint8_t typeWork,
                                    std::vector<std::string>& SQL, TDateTime dt) {
    return fArmedOutRezTimes.krnArmedOutRezTime_UpdateRec(ObjId, custId, typeWork, SQL, dt);
  }
  bool krnArmedOutRezTime_DelRec(TDateTime dt, std::int32_t ObjId, std::vector<std::string>& SQL) {
    return fArmedOutRezTimes.krnArmedOutRezTime_DelRec(dt, ObjId, SQL);
  }
  bool krnArmedOutRezTime_DelRecByObjId(std::int32_t ObjId, std::vector<std::string>& SQL) {
    return fArmedOutRezTimes.krnArmedOutRezTime_DelRecByObjId(ObjId, SQL, false);
  }
  bool krnArmedOutRezTime_GetRec(TArmedWithOutRezTimeRec& Rec, TDateTime dt) {
    return fArmedOutRezTimes.krnArmedOutRezTime_GetRec(Rec, dt);
  }
  bool krnArmedOutRezTime_GetRecByObjId(TArmedWithOutRezTimeRec& Rec, std::int32_t ObjId) {
    return fArmedOutRezTimes.krnArmedOutRezTime_GetRecByObjId(Rec, ObjId);
  }
  bool krnArmedOutRezTime_GetObjIds(std::int32_t custId, std::int32_t ObjId, std::vector<std::int32_t>& Ids,
                                    bool addObjId) {
    return fArmedOutRezTimes.krnArmedOutRezTime_GetObjIds(custId, ObjId, Ids, addObjId);
  }
  bool krnArmedOutRezTime_GetAllCustIds(std::vector<std::int32_t>& Ids) {
    return fArmedOutRezTimes.krnArmedOutRezTime_GetAllCustIds(Ids);
  }
  bool krnArmedOutRezTime_Clear() { return fArmedOutRezTimes.krnArmedOutRezTime_Clear(); }

  bool UpdateObjNote(std::int32_t ObjId, const std::string& StrInfo) { return fObjNotes.UpdateObjNote(ObjId, StrInfo); }
  bool GetObjNote(std::int32_t ObjId, std::string& StrInfo) { return fObjNotes.GetObjNote(ObjId, StrInfo); }
  std::int32_t GetObjNotesSize() { return fObjNotes.GetObjNotesSize(); }
  void ClearObjNotes() { fObjNotes.ClearObjNotes(); }
  TObjNotes& ObjNotes() noexcept { return fObjNotes; }

  bool InfoTimerAction_UpdateRec(std::int32_t ObjId, std::int16_t ModeCode, TDateTime DTEnd) {
    return fInfoTimerActions.InfoTimerAction_UpdateRec(ObjId, ModeCode, DTEnd);
  }
  bool InfoTimerAction_GetRec(std::int32_t ObjId, std::int16_t ModeCode, TDateTime& DTEnd) {
    return fInfoTimerActions.InfoTimerAction_GetRec(ObjId, ModeCode, DTEnd);
  }
  bool InfoTimerAction_DeleteRec(std::int32_t ObjId, std::int16_t ModeCode) {
    return fInfoTimerActions.InfoTimerAction_DeleteRec(ObjId, ModeCode);
  }
  bool InfoTimerAction_GetNextRec(std::int32_t& Position, std::int16_t ModeCode, std::int32_t& ObjId,
                                  TDateTime& DTEnd) {
    return fInfoTimerActions.InfoTimerAction_GetNextRec(Position, ModeCode, ObjId, DTEnd);
  }
  TInfoTimerActions& InfoTimerActions() noexcept { return fInfoTimerActions; }

  bool krnReactAlarmAutoEnd_AddRec(const TKrnReactAlarmAutoEndRec& Rec) {
    return fReactAlarmAutoEnd.krnReactAlarmAutoEnd_AddRec(Rec);
  }
  bool krnReactAlarmAutoEnd_GetRec(std::int32_t Index, TKrnReactAlarmAutoEndRec& Rec) {
    return fReactAlarmAutoEnd.krnReactAlarmAutoEnd_GetRec(Index, Rec);
  }
  bool krnReactAlarmAutoEnd_FuncRec(std::int32_t Index, const TFuncReactAlarmAutoEnd& Func, bool writeOperation,
                                    bool delRecOnSucc, bool doUseSync) {
    return fReactAlarmAutoEnd.krnReactAlarmAutoEnd_FuncRec(Index, Func, writeOperation, delRecOnSucc, doUseSync);
  }
  void krnReactAlarmAutoEnd_DelRec(std::int32_t Index) { fReactAlarmAutoEnd.krnReactAlarmAutoEnd_DelRec(Index); }
  TKrnReactAlarmAutoEnd& ReactAlarmAutoEnd() noexcept { return fReactAlarmAutoEnd; }

  TObjSoundLinks& SoundLinks() noexcept { return fSoundLinks; }
  bool LinksSound_AddLinkInfo(const TLinksSoundsByProfileTableRec& LTR) {
    return fSoundLinks.LinksSound_AddLinkInfo(LTR);
  }
  bool LinksSound_DeleteLinkInfo(std::int32_t ID_PROFILE, std::int32_t ID_PROG) {
    return fSoundLinks.LinksSound_DeleteLinkInfo(ID_PROFILE, ID_PROG);
  }
  void LinksSound_ClearTable() { fSoundLinks.LinksSound_ClearTable(); }
  bool GetLinksSound_GetAllProfileByEvent(std::int32_t ID_EVENT, std::int32_t ID_CUST) {
    return fSoundLinks.GetLinksSound_GetAllProfileByEvent(ID_EVENT, ID_CUST);
  }
  std::int32_t SpisokSndEvent_CountRec() { return fSoundLinks.SpisokSndEvent_CountRec(); }
  std::int32_t SpisokSndEvent_GetInfoRec(std::int32_t OPID, std::int32_t PROGID, T2IA& lst) {
    return fSoundLinks.SpisokSndEvent_GetInfoRec(OPID, PROGID, lst);
  }
  bool SpisokSndEvent_DeleteInfoRec(std::int32_t OPID, std::int32_t PROGID, std::int32_t TECCODE, std::int32_t custId,
                                    TDateTime dtEv) {
    return fSoundLinks.SpisokSndEvent_DeleteInfoRec(OPID, PROGID, TECCODE, custId, dtEv);
  }

  std::int32_t AddServiceIntoList(const TKrnServiceInfoRec& ServiceInfo) {
    return fServices.AddServiceIntoList(ServiceInfo);
  }
  std::int32_t DelServiceFromList(std::int32_t HwServerId, std::int32_t SeviceId) {
    return fServices.DelServiceFromList(HwServerId, SeviceId);
  }
  std::optional<TKrnServiceInfoRec> Get_SeviceByServiceId(std::int32_t SeviceId) {
    return fServices.Get_SeviceByServiceId(SeviceId);
  }
  std::optional<TKrnServiceInfoRec> Get_SeviceByDevId(std::int32_t DevId) { return fServices.Get_SeviceByDevId(DevId); }
  Tabc Get_ListSeviceId() { return fServices.Get_ListSeviceId(); }
  Tabc Get_ListSeviceIdByTypeAndBSSId(std::int32_t HwServerId, std::int32_t ServiceType) {
    return fServices.Get_ListSeviceIdByTypeAndBSSId(HwServerId, ServiceType);
  }
  Tabc Get_ListSeviceIdByBSSId(std::int32_t HwServerId) { return fServices.Get_ListSeviceIdByBSSId(HwServerId); }

  // Fills the property data of a mobile object (type 169) the kernel creates from a node,
  // or takes over from another kernel; they touch only their arguments.
  static void PrepareObgPropData(TKrnConfigTreeNodeRec2 Obj, std::string& xml);
  static void PrepareTransferObjPropertiesData(std::int32_t objType, std::int32_t objSubType, const gpsid_t& GPSID,
                                               std::string& xml);

  // The cache's lines of the kernel's memory report, each ending in CR LF; TotalInUse the
  // sum of their memory figures.
  std::string GetMemInfo(std::uint64_t& TotalInUse);
  std::int32_t GetObjCount() const noexcept { return fStore.Count(); }

 private:
  struct TDeleteWalk;
  void iDelObjectAndChilds(std::int32_t ObjId, std::int32_t Level, TDeleteWalk& Walk);

  std::atomic<std::uint32_t> fVersion{0};
  std::atomic<bool> fUpdateInProgress{true};
  TObjNodeStore fStore;
  TTcpConList fConList;
  TTreeCycleLog fCycleLog;
  std::unique_ptr<TObjStrings> fStrings;
  std::unique_ptr<TDevPhoneIndex> fDevPhones;
  std::unique_ptr<TTrelxConTable> fTrelxConTable;
  std::unique_ptr<TObjPropsExt> fPropsExt;
  std::unique_ptr<TVekraSections> fVekraSections;
  TObjSelections fSelections{*this};
  TObjKeyLookups fLookups{*this};
  TObjTreeQueries fTree{*this};
  TObjForerunners fForerunners{*this};
  TObjChainAddresses fChains{*this};
  TObjMixorSarnix fMixorSarnix{*this};
  TObjDeviceFields fFields{*this};
  TObjZorviPanels fZorvi{*this};
  TObjZorviModuleConf fModuleConf{*this};
  TObjRanges fRanges{*this};
  TObjLinks fLinks{*this};
  TObjConnServRouting fConnServ{*this};
  TKrnServiceList fServices;
  TObjSoundLinks fSoundLinks;
  TObjNotes fObjNotes;
  TInfoTimerActions fInfoTimerActions;
  TArmedOutRezTimes fArmedOutRezTimes;
  TKrnReactAlarmAutoEnd fReactAlarmAutoEnd;
  TObjScripts fScripts{*this};
  // Started last and stopped first: its thread reads the tables above.
  TThreadPtr<TRavixAutoloadTask> fRavixAutoloadTask;
};

// The process's object cache; null before InitKrnCache and after DoneKrnCache.
extern std::atomic<TkrnObjCh*> kc;

// Creates the cache into kc; a failure is logged under "TkrnObjCh.Create" and kc stays
// null.
void InitKrnCache(std::int32_t InitialCapacity);
// Clears kc, then frees the cache.
void DoneKrnCache();

}  // namespace qardoa::krn
