#include "kernel/transport/obj_conf_updates.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/integrations/brenq_link.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/customer_records.h"
#include "kernel/webclient/wardex_api1.h"
#include "kernel/webclient/wardex_api2.h"

namespace qardoa::krn {
namespace {

constexpr const char* kUpdaterName = "TKrnThrObjConfUpdater";
constexpr double kMsPerDay = 86400000.0;
constexpr std::int32_t kDeletedPerNotice = 2048;
constexpr std::size_t kDeletedUrgent = 32703;
constexpr std::size_t kWebListSendAbove = 8191;

const TAppCodeSet& WorkstationCodes() {
  static const TAppCodeSet codes{4, 12, 24, 25, 29, 30};
  return codes;
}

TDateTime After(std::int32_t Ms) { return KrnNow() + Ms / kMsPerDay; }

struct TUpdaterSlot {
  std::mutex Lock;
  TThreadPtr<TKrnThrObjConfUpdater> Updater;
  std::vector<std::pair<std::int32_t, std::int32_t>> Held;
  bool Refused = false;
};

TUpdaterSlot& UpdaterSlot() {
  static TUpdaterSlot slot;
  return slot;
}

}  // namespace

TKrnThrObjConfUpdater::TKrnThrObjConfUpdater(void* AOwner, TObjConfUpdaterSends Sends)
    : TGlobalThreadNotBD(AOwner, kUpdaterName), fSends(std::move(Sends)) {
  SetEnableExecWoDBConnect(true);
  pCustBuf.assign(sizeof(TCustRecord) * (kPacketRecords + 1), 0);
  pObjBuf.assign(sizeof(TKrnConfigTreeNodeRec2) * (kPacketRecords + 1), 0);
}

TKrnThrObjConfUpdater::~TKrnThrObjConfUpdater() {
  try {
    void* item = nullptr;
    while (GetGTMsgFromBuffer(item)) delete static_cast<TObjConfUpdateReq*>(item);
  } catch (const std::exception& E) {
    KrnLogError("TKrnThrObjConfUpdater.Destroy", E.what());
  }
}

bool TKrnThrObjConfUpdater::PushUpdateReq(std::int32_t CustId, std::int32_t ObjId) {
  try {
    auto req = std::make_unique<TObjConfUpdateReq>(TObjConfUpdateReq{CustId, ObjId});
    void* item = req.get();
    if (!PutGTMsgOntoBuffer(item)) return false;
    req.release();
    return true;
  } catch (const std::exception& E) {
    KrnLogError(Format("TKrnThrObjConfUpdater.PushUpdateReq(CustId=%d,ObjId=%d): ", CustId, ObjId), E.what());
    return false;
  }
}

void TKrnThrObjConfUpdater::SendSomeInts(
    std::vector<std::int32_t>& IntArray, std::int32_t Count,
    const std::function<void(const std::string&, const std::vector<std::int32_t>&)>& SendProc, bool Zerolize) {
  if (Count <= 0 || !SendProc) return;
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(Count), IntArray.size());
  SendProc(NameThr(), std::vector<std::int32_t>(IntArray.begin(), IntArray.begin() + static_cast<std::ptrdiff_t>(n)));
  if (Zerolize) IntArray.clear();
}

// A list at capacity takes no more ids until it is sent; the ids it drops are counted and
// reported at most once a minute.
void TKrnThrObjConfUpdater::Insert(std::vector<std::int32_t>& List, std::size_t Capacity, std::int32_t Id) {
  const auto at = std::lower_bound(List.begin(), List.end(), Id);
  if (at != List.end() && *at == Id) return;
  if (List.size() >= Capacity) {
    ++fDropped;
    return;
  }
  List.insert(at, Id);
}

void TKrnThrObjConfUpdater::StartTimes() {
  fT1 = After(20000);
  fT2 = After(50000);
  fCustCount = fObjCount = 0;
  fPrevCustSize = fPrevObjSize = fPrevWebCustSize = fPrevWebObjSize = 0;
  fSettled = false;
}

void TKrnThrObjConfUpdater::Collect() {
  SetExecPosition(10);
  void* item = nullptr;
  while (GetGTMsgFromBuffer(item)) {
    std::unique_ptr<TObjConfUpdateReq> req(static_cast<TObjConfUpdateReq*>(item));
    item = nullptr;
    if (req->CustId > 0) {
      Insert(pUCL, kListCapacity, req->CustId);
      Insert(pGWCL, kListCapacity, req->CustId);
    }
    if (req->ObjId > 0 || req->ObjId == -112) {
      switch (req->CustId) {
        case -7:
        case -8:
          Insert(pGWLL, kWebListCapacity, req->ObjId);
          break;
        case -6:
          Insert(pGWOL, kWebListCapacity, req->ObjId);
          break;
        case -5:
          Insert(pDOL, kListCapacity, req->ObjId);
          break;
        default:
          Insert(pUOL, kListCapacity, req->ObjId);
          Insert(pGWOL, kWebListCapacity, req->ObjId);
          break;
      }
    }
  }
  SetExecPosition(200);
  fSettled = (!pUCL.empty() && pUCL.size() == fPrevCustSize) || (!pUOL.empty() && pUOL.size() == fPrevObjSize);
  fPrevCustSize = pUCL.size();
  fPrevObjSize = pUOL.size();
  fT1 = After(10000);
  if (fDropped > 0 && (fLastDropLog == 0 || KrnNow() - fLastDropLog >= 60000 / kMsPerDay)) {
    KrnLogError("TKrnThrObjConfUpdater.Execute",
                Format("Списки изменений переполнены, пропущено идентификаторов: %d", static_cast<std::int32_t>(fDropped)));
    fDropped = 0;
    fLastDropLog = KrnNow();
  }
}

void TKrnThrObjConfUpdater::SendPackets() {
  SetExecPosition(300);
  fSettled = false;
  TkrnCustsCh* custs = kcusts.load();
  std::size_t taken = 0;
  while (taken < pUCL.size() && fCustCount < kPacketRecords) {
    TCustRecord rec{};
    if (custs != nullptr && custs->Get_CustRecById(pUCL[taken], &rec))
      std::memcpy(pCustBuf.data() + sizeof(TCustRecord) * static_cast<std::size_t>(fCustCount++), &rec, sizeof rec);
    ++taken;
  }
  pUCL.erase(pUCL.begin(), pUCL.begin() + static_cast<std::ptrdiff_t>(taken));
  TkrnObjCh* objects = kc.load();
  taken = 0;
  while (taken < pUOL.size() && fObjCount < kPacketRecords) {
    TKrnConfigTreeNodeRec2 node{};
    if (objects != nullptr && objects->Get_ObjectById2(pUOL[taken], &node, NameThr()))
      std::memcpy(pObjBuf.data() + sizeof(TKrnConfigTreeNodeRec2) * static_cast<std::size_t>(fObjCount++), &node,
                  sizeof node);
    ++taken;
  }
  pUOL.erase(pUOL.begin(), pUOL.begin() + static_cast<std::ptrdiff_t>(taken));
  if (fCustCount > 0 || fObjCount > 0) {
    fPrevCustSize = pUCL.size();
    fPrevObjSize = pUOL.size();
  }
  if (fCustCount > 0) {
    fSends.ByAcCodes(pCustBuf.data(), fCustCount * static_cast<std::int32_t>(sizeof(TCustRecord)), 342, "<CUSTSEND/>",
                     WorkstationCodes(), true);
    fCustCount = 0;
  }
  if (fObjCount > 0) {
    fSends.ToAllClients(pObjBuf.data(), fObjCount * static_cast<std::int32_t>(sizeof(TKrnConfigTreeNodeRec2)), 776,
                        "<crrXMLDEV_MASSMODIFY/>", false);
    fObjCount = 0;
  }
  fT2 = After(40000);
}

void TKrnThrObjConfUpdater::WebSide() {
  SetExecPosition(400);
  if (!pGWCL.empty() && (pGWCL.size() == fPrevWebCustSize || pGWCL.size() > kWebListSendAbove)) {
    SetExecPosition(402);
    const auto n = static_cast<std::int32_t>(pGWCL.size());
    SendSomeInts(pGWCL, n, &BrenqSendUpdatedCusts, false);
    SendSomeInts(
        pGWCL, n,
        [](const std::string& S, const std::vector<std::int32_t>& Ids) {
          WardexAPI_1::SendCustsModify(S, Ids);
          WardexAPI_2::NotyCust(S, Ids);
        },
        true);
  }
  if (!pGWOL.empty() && (pGWOL.size() == fPrevWebObjSize || pGWOL.size() > kWebListSendAbove)) {
    SetExecPosition(404);
    SendSomeInts(
        pGWOL, static_cast<std::int32_t>(pGWOL.size()),
        [](const std::string& S, const std::vector<std::int32_t>& Ids) {
          WardexAPI_1::SendObjectsModify(S, Ids);
          WardexAPI_2::NotyDevice(S, Ids);
        },
        true);
  }
  if (!pGWLL.empty()) {
    SetExecPosition(405);
    SendSomeInts(
        pGWLL, static_cast<std::int32_t>(pGWLL.size()),
        [](const std::string& S, const std::vector<std::int32_t>& Ids) {
          WardexAPI_1::SendDictModify(S, 8, Ids);
          WardexAPI_2::NotyDict(S, Ids);
        },
        true);
  }
  fPrevWebCustSize = pGWCL.size();
  fPrevWebObjSize = pGWOL.size();
}

void TKrnThrObjConfUpdater::SendDeleted() {
  if (pDOL.empty()) return;
  if (!((fObjCount == 0 && pUOL.empty()) || pDOL.size() > kDeletedUrgent)) return;
  SetExecPosition(500);
  const std::size_t n = std::min<std::size_t>(pDOL.size(), kDeletedPerNotice);
  const std::size_t from = pDOL.size() - n;
  std::vector<std::uint8_t> block(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint32_t>(pDOL[from + i]);
    for (int b = 0; b < 4; ++b) block[i * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  fSends.ByAcCodes(block.data(), static_cast<std::int32_t>(block.size()), 265,
                   "<UPDATEOBJECTS><Action>Delete</Action></UPDATEOBJECTS>", WorkstationCodes(), false);
  pDOL.resize(from);
}

bool TKrnThrObjConfUpdater::ListsPending() const {
  return !pUCL.empty() || !pUOL.empty() || !pGWCL.empty() || !pGWOL.empty();
}

void TKrnThrObjConfUpdater::RunCycle() {
  if (KrnNow() > fT1) Collect();
  if (KrnNow() > fT2 || fSettled) SendPackets();
  if (!pGWCL.empty() || !pGWOL.empty() || !pGWLL.empty()) WebSide();
  SendDeleted();
}

void TKrnThrObjConfUpdater::Execute() {
  IniTKrnCorraSender(nullptr);
  StartTimes();
  while (!Terminated()) {
    try {
      RunCycle();
      SetExecPosition(990);
      for (int step = 0; step < 20; ++step) {
        DoSleep(false, 100);
        if (Terminated() || ListsPending()) break;
      }
      if (ExitFromOurThread()) break;
    } catch (const std::exception& E) {
      KrnLogError("TKrnThrObjConfUpdater.Execute", E.what());
      DoSleep(false, 100);
    }
  }
}

bool PushObjConfUpdateReq(std::int32_t ObjId, std::int32_t CustId) {
  try {
    std::lock_guard lock(UpdaterSlot().Lock);
    if (!UpdaterSlot().Updater && KrnThreadsReady.load() && !KrnStopping.load()) {
      UpdaterSlot().Updater = TThread::Create<TKrnThrObjConfUpdater>(nullptr);
      for (const auto& [obj, cust] : std::exchange(UpdaterSlot().Held, {})) UpdaterSlot().Updater->PushUpdateReq(cust, obj);
    }
    if (UpdaterSlot().Updater) return UpdaterSlot().Updater->PushUpdateReq(CustId, ObjId);
    if (UpdaterSlot().Refused) return false;
    UpdaterSlot().Held.emplace_back(ObjId, CustId);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("PushObjConfUpdateReq", E.what());
    return false;
  }
}

void DoneObjConfUpdater() {
  TThreadPtr<TKrnThrObjConfUpdater> updater;
  {
    std::lock_guard lock(UpdaterSlot().Lock);
    if (UpdaterSlot().Updater) UpdaterSlot().Updater->SetQueueingEnabled(false);
    updater = std::move(UpdaterSlot().Updater);
  }
}

std::vector<std::pair<std::int32_t, std::int32_t>> TakeObjConfUpdateReqs() {
  std::lock_guard lock(UpdaterSlot().Lock);
  return std::exchange(UpdaterSlot().Held, {});
}

void RefuseObjConfUpdateReqs(bool Refuse) {
  std::lock_guard lock(UpdaterSlot().Lock);
  UpdaterSlot().Refused = Refuse;
}

}  // namespace qardoa::krn
