// TKrnThrObjConfUpdater: the remote configuration update thread. Changes of cards and
// objects are reported to it as (card, object) requests; it merges them into sorted id
// lists and, once the lists have settled, sends the current records to the workstations in
// packets of up to 512, the deleted object ids, and the id lists to the web clients and
// the outside workstation link.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/core/thread_without_database.h"
#include "kernel/transport/client_broadcast.h"

namespace qardoa::krn {

// One request of the ring.
struct TObjConfUpdateReq {
  std::int32_t CustId = -1;  // a card id, a kind code (-5 … -8) or -1
  std::int32_t ObjId = -1;   // an object id, -112 or -1
};
static_assert(sizeof(TObjConfUpdateReq) == 8);

// Queues one request; false when the ring refuses it. The thread is created by the first
// call once the kernel's threads are up; requests made before are held and handed to it.
//   card id, -1: a card changed;      card id, object id: an object of a card changed;
//   -1, object id: an object changed; -5, object id: an object was deleted;
//   -6, object id: for web clients only; -7, object id: a web dictionary entry;
//   -8, label id: a label changed.
bool PushObjConfUpdateReq(std::int32_t ObjId, std::int32_t CustId);

// The packet sends of the updater: the client broadcasts unless a test records them.
struct TObjConfUpdaterSends {
  std::function<void(const std::uint8_t*, std::int32_t, std::int16_t, const std::string&, TAppCodeSet, bool)>
      ByAcCodes = &SendMSDataToClientsByAcCodes;
  std::function<void(const std::uint8_t*, std::int32_t, std::int16_t, const std::string&, bool)> ToAllClients =
      static_cast<void (*)(const std::uint8_t*, std::int32_t, std::int16_t, const std::string&, bool)>(
          &SendBufMSDataToClients2);
};

class TKrnThrObjConfUpdater : public TGlobalThreadNotBD {
 public:
  static constexpr std::int32_t kPacketRecords = 512;
  static constexpr std::size_t kListCapacity = 32768;
  static constexpr std::size_t kWebListCapacity = 8192;

  explicit TKrnThrObjConfUpdater(void* AOwner, TObjConfUpdaterSends Sends = {});
  ~TKrnThrObjConfUpdater() override;

  // Any thread; false when the ring refused the request.
  bool PushUpdateReq(std::int32_t CustId, std::int32_t ObjId);
  // Passes the thread's name and the first Count ids to SendProc; with Zerolize the list
  // is emptied.
  void SendSomeInts(std::vector<std::int32_t>& IntArray, std::int32_t Count,
                    const std::function<void(const std::string&, const std::vector<std::int32_t>&)>& SendProc,
                    bool Zerolize);

  // The collect and packet times from now (the start of the thread's run).
  void StartTimes();
  // One pass: collect, workstation packets, web side, deleted objects. The owning thread.
  void RunCycle();

 protected:
  void Execute() override;

 private:
  void Collect();
  void SendPackets();
  void WebSide();
  void SendDeleted();
  void Insert(std::vector<std::int32_t>& List, std::size_t Capacity, std::int32_t Id);
  bool ListsPending() const;

  TObjConfUpdaterSends fSends;
  // Card and object ids for workstations, deleted object ids, card, object and dictionary
  // ids for web clients; sorted, without repeats.
  std::vector<std::int32_t> pUCL, pUOL, pDOL, pGWCL, pGWOL, pGWLL;
  std::vector<std::uint8_t> pCustBuf, pObjBuf;
  std::int32_t fCustCount = 0, fObjCount = 0;
  TDateTime fT1 = 0, fT2 = 0;
  std::size_t fPrevCustSize = 0, fPrevObjSize = 0, fPrevWebCustSize = 0, fPrevWebObjSize = 0;
  bool fSettled = false;
  std::int64_t fDropped = 0;
  TDateTime fLastDropLog = 0;
};

// Stops and frees the thread (the kernel stop); requests still queued are not sent.
void DoneObjConfUpdater();

// Requests pushed while no thread runs, as (object id, card id); tests that never start
// the thread read them here. With Refuse set, such requests are refused as by a full ring.
std::vector<std::pair<std::int32_t, std::int32_t>> TakeObjConfUpdateReqs();
void RefuseObjConfUpdateReqs(bool Refuse);

}  // namespace qardoa::krn
