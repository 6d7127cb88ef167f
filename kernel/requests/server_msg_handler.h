// TCorraNetServerMsgHandler: the request handler thread of one client link. It owns the
// link's queue of received requests, its own data module, the request being served, the
// operator logged in on the link, the protocol versions the client negotiated and the
// reaction executors the client shows. Its body takes the requests off the queue in
// arrival order, drops runs of identical requests and hands the rest to the dispatcher
// (ServerMessageHandler) or, for the event-feed codes 1280 and 1312, to the event feed.
//
// The handler waits on its ring through a condition variable with fLongDelay (15 ms) as
// its timeout, so a request on an idle link is served at once.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/core/database_thread.h"
#include "kernel/feeds/key_zone_uploads.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/requests/repeat_filter.h"
#include "kernel/requests/request_access.h"
#include "kernel/requests/request_item.h"
#include "kernel/requests/version_map.h"
#include "kernel/types/corra_messages.h"
#include "kernel/types/link_info.h"
#include "kernel/types/shared_types.h"

namespace qardoa::krn {

class TCorraNetServerMsgHandler;

using TExecOnlineArr = std::vector<TExecOnline>;
// One video-analytics client of a link, kept as the client sent it.
using TIntelClientRec = std::array<std::uint8_t, 68>;

// The request-processor hook a registration installs: true when it handled the request
// completely, answers included.
using TCorraNetServerMsgHandlerProcessor =
    std::function<bool(TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
                       TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms)>;

// The hooks a registration installs for the service links (request_dispatcher.cpp): each
// hands its arguments unchanged to the request handler of its service and answers what
// that handler answers.
TCorraNetServerMsgHandlerProcessor WebApiProcessor();
TCorraNetServerMsgHandlerProcessor DbmgrProcessor();
TCorraNetServerMsgHandlerProcessor RekonProcessor();
TCorraNetServerMsgHandlerProcessor ReplicatorProcessor();

class TCorraNetServerMsgHandler : public TGlobalThread {
 public:
  static constexpr std::int32_t kIdleDelayMs = 15;
  static constexpr std::int32_t kClearLimit = 24577;

  // Built through TThread::Create; the body starts once the object is whole.
  TCorraNetServerMsgHandler(const TDM_44& maindb, std::uint32_t ip, std::uint32_t port, std::uint64_t alink,
                            std::uint32_t linkid, TModuleFactory Factory = {});
  ~TCorraNetServerMsgHandler() override;

  // Queues a received message (6-byte header and body); the buffer is taken: Received is
  // empty afterwards, whether the message was queued or dropped.
  void AddMsg2(std::vector<std::uint8_t>& Received, std::uint64_t ALink);
  void AddMsg2(const std::uint8_t* Buffer, std::int32_t Length, std::uint64_t ALink);
  // The event-feed timer: bit 0 of newCode, new events exist; bit 1, the period elapsed.
  void AddMsgByBufferEvUpdate(std::uint64_t ALink, std::uint8_t newCode);
  void ContinueControllerLoad(std::int32_t Id_Server, std::int32_t Id_Dev, std::uint64_t ALink);
  // True when the queue was emptied.
  bool ClearInputQueues();

  std::uint8_t getVersionWrite(std::int16_t pktype) const noexcept { return vermap.getVersionWrite(pktype); }
  void SetVermap(std::shared_ptr<const TVersionMapData> Map) noexcept { vermap.SetVermap(std::move(Map)); }
  std::int32_t getArrConnReact(TExecOnlineArr& arr);
  bool hasConnReact(std::int32_t idExec);
  bool SetConnReact(const TExecOnlineArr& newExecOnlineArr);

  void OnConnect();
  void OnDisconnect(std::int16_t appType, const std::string& HostName, const std::string& AuthKey);
  // The link went: queued and new messages are no longer served.
  void SetModuleOffline() noexcept;
  bool ModuleOffline() const noexcept { return fModuleOffline.load(); }
  // Off line: the link went or the thread's database connection is parked.
  bool IsOffline() const noexcept { return fModuleOffline.load() || offline(); }

  // The event feed of codes 1280 and 1312; always -1.
  std::int32_t ServerMessageHandlerForEventsSend(const TCorraNetMessage& msg, TLinkInfo* li);
  // The dispatcher of every other request (request_dispatcher.cpp).
  void ServerMessageHandler(TCorraNetMessage& msg);
  // Sends Len bytes of Msg to its link; the send result.
  std::int32_t SendReply(const TCorraNetMessage& Msg, std::int32_t Len);
  std::int32_t QueueLength() const { return GetGTMsgBufferCount(); }
  // The per-code access rule: false, with the refusal logged once per code, when the link
  // may not make the request.
  bool AccessAllowed(const TLinkInfo& li, std::int16_t Code);

  std::uint64_t link() const noexcept { return flink.load(); }
  void SetLink(std::uint64_t Value) noexcept { flink.store(Value); }
  std::int32_t ftotal() const noexcept { return fTotal.load(); }

  // Fields of the dispatcher and its cases; the handler thread's own.
  TCorraNetServerMsgHandlerProcessor processor;
  std::vector<TIntelClientRec> arrIntelClient;
  std::atomic<std::uint32_t> EventsCount{0};
  TKrnMemoryStream tms;
  TKrnMemoryStream tms2;
  std::vector<std::string> StrList;
  std::atomic<std::int32_t> EvCount{0};
  std::int32_t LastEvCount = 0;
  std::int32_t fReplys = 0;
  std::int32_t status = 0;
  std::int32_t statusext = 0;
  TDateTime StateDT = 0;
  TDateTime LastSendEv = 0;
  const std::uint8_t* pHugeBuf = nullptr;
  std::int32_t pHugeBufSize = 0;
  TCorraNetMessage LRHR{};
  TCorraNetMessage LMHR{};
  std::int32_t US_op_id = -1;
  std::int32_t US_xo_id = -1;
  std::string US_Op_Login;
  std::string US_xo_idtxt;
  bool IsNewStyleRVDevice = false;
  std::atomic<bool> isAddInQueueSendEventsRarm{false};
  bool EvEnable = false;
  std::int32_t fQueryLoopCount = 0;
  TKrnMemoryStream LocalMS;
  std::string LocalMSXML;
  TKrnMemoryStream longDataBuffer;
  // The bulk upload in longDataBuffer passed its cap and is dropped up to its end marker.
  bool longDataDiscarded = false;
  static constexpr TDateTime onesec = 1.0 / 86400;
  // The data module's key, time-zone and holiday uploads, bound at creation.
  TAddTZbyNCNToAllDevicesProc AddTZbyNCNToAllDevices = &krn::AddTZbyNCNToAllDevices;
  TDelTZbyNCNFromAllDevicesProc DelTZbyNCNFromAllDevices = &krn::DelTZbyNCNFromAllDevices;
  TAddHolydayByIdToAllDevicesProc AddHolydayByIdToAllDevices = &krn::AddHolydayByIdToAllDevices;
  TDeleteHolydayByIdFromAllDevicesProc DeleteHolydayByIdFromAllDevices = &krn::DeleteHolydayByIdFromAllDevices;
  TChangeKeysIntoDevsProc ChangeKeysIntoDevs = &krn::ChangeKeysIntoDevs;
  TChangeReadersTZNCNProc ChangeReadersTZNCN = &krn::ChangeReadersTZNCN;
  // The refusals of the access rule on this link, each code logged once.
  TRefusedRequests Refused;

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  bool PutItem(TRequestItem* Item);
  void Serve(TRequestItem* Item);
  void WaitForItem();
  // The access rule for an event-feed request from the wire; a refused one still gets the
  // application-type query of an unregistered link.
  bool ApplyAccessRule(const TCorraNetMessage& Msg);

  std::atomic<std::uint64_t> flink;
  std::atomic<bool> fModuleOffline{false};
  std::atomic<std::int32_t> fTotal{0};
  TVersionMap vermap;
  TExecOnlineArr arrConnReact;
  std::shared_mutex arrConnReactSync;
  std::string fSyncName;
  TRepeatFilter fFilter;
  std::vector<std::uint8_t> fHugeBody;
  // Items the kernel queued itself (the event-feed timer), which the access rule lets by.
  std::mutex fOwnLock;
  std::unordered_set<const void*> fOwnItems;
  std::mutex fWakeLock;
  std::condition_variable fWake;
};

// The database the handlers copy their connection from, and the maker of their modules
// (TDM_44::Create unless given). The kernel start sets it before the server runs; without
// it the handlers work with a module that is never connected.
void SetServerMsgHandlerDatabase(std::shared_ptr<const TDM_44> maindb,
                                 TGlobalThread::TModuleFactory Factory = {});

// A new running handler for the link of li; none when it could not be made (logged).
TCorraNetServerMsgHandler* InitCorraNetServerMsgHandler3(const TLinkInfo& li);
// Frees the handlers whose thread has ended at least Grace ago (the receive path may still
// hold one a moment after its link went).
void FreeFinishedServerMsgHandlers(std::chrono::milliseconds Grace);
// Stops and frees every handler (the kernel stop).
void ClearCorraNetServerMsgHandlers();

// Told of every message a handler is handed while on line, before it is queued (tests of
// the receive path watch there); none by default.
using TReceivedMsgObserver = std::function<void(TCorraNetServerMsgHandler& Handler,
                                                std::span<const std::uint8_t> Received, std::uint64_t Link)>;
void SetReceivedMsgObserver(TReceivedMsgObserver Observer);

// The handler stored in a registry record's Handler field.
inline TCorraNetServerMsgHandler* HandlerOf(std::uint64_t Field) noexcept {
  return reinterpret_cast<TCorraNetServerMsgHandler*>(static_cast<std::uintptr_t>(Field));
}
inline std::uint64_t HandlerField(TCorraNetServerMsgHandler* Handler) noexcept {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Handler));
}

}  // namespace qardoa::krn
