// The SMS notification thread TKrnGsmNotify: producers on any thread register events with
// AddGsmNotify, which only appends to an input buffer. Once a second the thread moves the
// buffer into the queue (one entry per subscribed phone), drops entries a later event made
// stale, reports a queue that stopped moving, composes texts per device and phone and
// hands them to the GSM channel through a chosen terminal. It also recomputes the time
// zones' biases and tells the web clients of changes.
//
// Lock order: the buffer lock, then the list lock. The buffer hand-off swaps the buffer out
// under the buffer lock and fills the queue after releasing it, so producers wait only for
// the swap.
//
// Logs "smsInform", "smsInformExt" and "smsInformDebugLog" are written at log levels 1, 2
// and 3 and above; from level 2 each line carries a running number. A login-data text
// (code -4) reaches no log and no event row.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/alarms/sms_composer.h"
#include "kernel/alarms/sms_notify_queue.h"
#include "kernel/alarms/sms_senders.h"
#include "kernel/core/database_thread.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_info/kernel_info_fields.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/sender_backwards.h"

namespace qardoa::krn {

inline constexpr const char* kGsmNotifyThrName = "TKrnGsmNotify";

// Milliseconds from From to Now (negative when From is later).
inline std::int64_t GsmNotifyMsSince(TDateTime From, TDateTime Now) {
  return static_cast<std::int64_t>((Now - From) * 86400000.0 + (Now >= From ? 0.5 : -0.5));
}

// Special event codes.
inline constexpr std::int32_t kNotifyExpress = -1;
inline constexpr std::int32_t kNotifyContractPaused = -2;
inline constexpr std::int32_t kNotifySimBalance = -3;
inline constexpr std::int32_t kNotifyLoginData = -4;
inline constexpr std::int32_t kNotifyTechnician = -30;
// What logs and event rows show in place of a login-data text.
inline constexpr const char* kLoginDataSubstitute = " - логин/пароль пользователя";

// -30 and -4: texts sent to a given phone, not to the card's contacts.
bool IsTechPmCode(std::int32_t Code);
// The codes whose texts never share an SMS with other codes.
bool IsOwnSmsPmCode(std::int32_t Code);

// The setting DoLogGSMNotifyLevel, taken from the kernel settings at start.
extern std::atomic<std::int32_t> GsmNotifyLogLevel;
// The map service's address for the device map link; empty: no link is built.
extern TKrnTextParam GsmNotifyMapService;

struct TBufferNotifyRec {
  std::int32_t fId_Cust = -1;
  std::int32_t fpmCode = 0;
  std::string fAddInfo;
  std::int32_t fId_XO = -1;
  std::int32_t fXO_Num = -1;
  std::string fphone;
  std::string foperatorName;
  std::int32_t fvalue_ = kNotifyNoValue;
  TDateTime faddDT = 0;
  std::int32_t fmask = 0;
  std::int32_t fId_Obj = -1;
  TSenderBackwards fBackwards;

  // Card form.
  static TBufferNotifyRec Create(std::int32_t AId_Cust, std::int32_t ApmCode, const std::string& AAddInfo,
                                 std::int32_t AId_XO, std::int32_t AXO_Num, const std::string& Aphone,
                                 const std::string& AoperatorName, std::int32_t Avalue_,
                                 const TSenderBackwards* Backwards);
  // Device form; with a position and a map service the additional text is the map link.
  static TBufferNotifyRec Create(std::int32_t AId_Obj, std::int32_t ApmCode, double Lat, double Lon);
};

// The device map link: the service address followed by the position query.
std::string MakeMapLink(const std::string& Service, double Lat, double Lon);

class TKrnGsmNotify : public TGlobalThread {
 public:
  static constexpr std::int32_t kCycleMs = 1000;

  TKrnGsmNotify(void* AOwner, const TDM_44& maindb, std::int32_t InitialCapacity = 0,
                TModuleFactory Factory = {});
  ~TKrnGsmNotify() override;

  // Card form; true when buffered.
  bool AddGsmNotify(const std::string& NameFuncCall, std::int32_t id_cust, std::int32_t pmCode,
                    const std::string& AddInfo, std::int32_t Id_XO, std::int32_t XO_Num,
                    const std::string& phone, const std::string& operatorName,
                    const TSenderBackwards* backwards = nullptr);
  // Device form (code 14 of a type-169 subtype-13 device only); true when buffered.
  bool AddGsmNotify(const std::string& NameFuncCall, std::int32_t Id_Obj, std::int32_t pmCode, double Lat,
                    double Lon);

  // One cycle's work after the exit check: terminal refresh, parameters, time zones, stall
  // check, buffer hand-off, live-time check, composition.
  void DoCycle();

  // Steps of the cycle.
  void ProcessBufferNotify();
  void CheckLiveTimeEvents(std::int32_t& Cursor);
  void CheckAndLogProblemSendSMS(std::int32_t Cursor, std::int32_t SenderIndex);
  void CheckParamValues();
  void TimeZoneDuty();

  // Queue access, under the list lock.
  bool AddNotifyByCust(const TRecNotifyByCust& Entry, std::string* Description = nullptr);
  bool DeleteNotifyByCust(const TRecNotifyByCust& Entry);
  std::optional<TRecNotifyByCust> GetNotifyByIndex(std::int32_t Index);
  std::optional<TRecNotifyByCust> GetNotifyById(std::uint32_t Id);
  TNotifyArray getNotifyByCustByDevIdPhone(std::int32_t Device, const std::string& Phone);
  std::int32_t QueueCount();
  bool QueueConsistent();
  std::int32_t BufferCount();
  // Copies of the buffered records not moved yet.
  std::vector<TBufferNotifyRec> BufferedNotifies();

  // Terminals.
  std::int32_t AddSenderOnArray();
  std::int32_t GetSenderId();
  bool SendSMS(const std::string& Text, const std::string& Phone, std::int32_t pmCode,
               const TSenderBackwards& Backwards, std::int32_t SenderIndex, std::int32_t Limit,
               std::int32_t IdDevice, std::int32_t IdCust, std::int32_t IdXo, std::int32_t MergedCount);
  std::vector<TRecSenderSMS> Senders();
  void SetLastUseSender(std::int32_t Value);

  // Composition.
  bool GenerateSMSByNotifyStack(std::int32_t& Cursor, std::int32_t& SenderIndex);
  TNotifyArray getNotifyByCust(std::int32_t Device, std::int32_t pmCode, const std::string& Phone,
                               const std::vector<std::int32_t>& Ignore);

  TDateTime lastUpdArrSender() const noexcept { return flastUpdArrSender.load(); }
  void SetLastUpdArrSender(TDateTime Value) noexcept { flastUpdArrSender.store(Value); }
  void* componentForInit() const noexcept { return fcomponentForInit; }
  TDateTime lastSendSMS() const noexcept { return flastSendSMS.load(); }

 protected:
  void Execute() override;

 private:
  // Log lines of the three logs, each at its level.
  void LogInform(const std::string& Text);
  void LogExt(const std::string& Text);
  void LogDebug(const std::string& Text);
  void WriteLog(const char* Name, std::int32_t MinLevel, const std::string& Text);
  void LogParamValue(std::int32_t Param, bool Changed, std::int32_t NewValue, std::int32_t OldValue);

  void AddGsmNotifyInStack(const TBufferNotifyRec& Rec);
  std::string DescribeEntry(const TRecNotifyByCust& Entry);
  // The device the card's node stands for: a zone's parent, a module's parent.
  // False when no node is bound to the card; Device stays empty when none results.
  bool ResolveCardDevice(std::int32_t CustId, TKrnConfigTreeNodeRec2& CardNode,
                         std::optional<TKrnConfigTreeNodeRec2>& Device);
  std::optional<TKrnConfigTreeNodeRec2> NodeCopy(std::int32_t Id);

  // An entry of the terminal list before its rebuild.
  struct TOldSender {
    std::int32_t Id;
    std::int32_t CountSend;
    std::string Name;
    bool Seen;
  };
  void AddToArray(const TKrnConfigTreeNodeRec2& Terminal, const std::string& Name, std::uint8_t Usage, bool Translit,
                  std::vector<TOldSender>& Old, std::int32_t NotedLastId, std::int64_t NotedSeconds);

  std::string TextSms(TNotifyArray& Selection, std::int32_t SpaceLeft, bool Latin, std::int32_t& Consumed,
                      std::int32_t& CustForEvent, bool& FirstItem, bool& WholeObject, bool& Fit);
  std::int32_t TrimItemsSMS(TSmsItemPieces& Pieces, std::int32_t Space, bool Latin, std::string& Text);
  bool IsArmOrDisArmAllZone(TNotifyArray& Selection, std::size_t Index, std::vector<std::size_t>& Merge);
  bool CheckAndAddInTmpArr(const TNotifyArray& Selection, std::size_t Index, std::size_t Candidate);
  std::int32_t MarkMergedNotify(TNotifyArray& Selection, std::size_t Start);
  void CollectMergedNotifyIds(TNotifyArray& Selection, std::vector<std::uint32_t>& Ids);
  void DeleteMergedNotifies(const std::vector<std::uint32_t>& Ids);
  // Whether the additional texts of two entries must match for one to absorb the other.
  bool CompareAddInfo(const TRecNotifyByCust& Entry);

  std::shared_mutex krnGsmNotifyAccessSynchronizer;
  std::mutex krnBufferNotifyAccessSynchronizer;
  std::atomic<TDateTime> flastSendSMS{0};
  TDateTime dtFirstSMSList = 0;
  TDateTime lastWriteErrSendSMS = 0;
  TDateTime lastCheckProblemSendSMS = 0;
  TDateTime lastCheckParamValue = 0;
  std::mutex fSendersLock;  // the terminal list, read by tests and the hardware tester
  std::int32_t lastUseSender = -1;
  std::vector<TRecSenderSMS> arrSender;
  std::uint32_t cntIdNotifyObj = 0;
  std::int32_t activeSender = 0;
  std::atomic<std::uint32_t> logRecNum{0};
  bool fParAddInfoXOInSMS = false;
  std::int32_t fParObjInfoInSMS = 0;
  std::int32_t fParZoneInfoInSMS = 0;
  TNotifyQueue fQueue;
  std::vector<TBufferNotifyRec> bufferNotify;
  TDateTime dtCheckNotifyLive = 0;
  TDateTime dtStartThread = 0;
  std::atomic<TDateTime> flastUpdArrSender{0};
  void* fcomponentForInit = nullptr;
  std::int32_t fCursor = 0;
  std::int32_t fSenderIndex = -1;
};

// The single instance; null while no SMS thread exists.
extern std::atomic<TKrnGsmNotify*> KrnGsmNotify;

// Creates and starts the thread when none exists; the settings give the log level and the
// map service. True when it runs.
bool InitGsmNotifySender(void* Owner, const TDM_44& maindb);
// Stops the thread and waits for it; the instance is cleared first.
void FreeGsmNotifySender();
// Clears the instance, asks the thread to end and waits at most WaitMs for it. True when it
// ended (it is freed) or none existed; false when it still runs: it is then let go, left
// running and never freed, so a thread stuck in its cycle is not destroyed under itself.
bool DoneGsmNotifySender(std::int32_t WaitMs);

// Makes the thread InitGsmNotifySender starts; empty: a TKrnGsmNotify. Tests put in their
// own; set it only while no thread can call InitGsmNotifySender.
using TGsmNotifyMaker = std::function<TThreadPtr<TKrnGsmNotify>(void* Owner, const TDM_44& maindb)>;
extern TGsmNotifyMaker GsmNotifyMaker;

}  // namespace qardoa::krn
