// The hardware and customer tester: one background thread that once a second makes a pass
// over a fixed list of slots, each with its own due time. The slots poll controllers and
// servers through the device library, hand time commands and line tests to other threads,
// watch devices for missing test messages, ask multi-channel devices for their channels and
// keep the log folder within its limits; beside them run a few housekeeping duties.
//
// THWTesterSlots holds the slots and everything they keep between passes; the thread owns
// one and runs its pass. A test drives the slots directly on the kernel's clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/core/database_thread.h"
#include "kernel/objcache/object_node.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class TDM_44;
class TCfg;
class TkrnObjCh;
struct TKrnCmdQueueHandlerRec;

inline constexpr TDateTime kHWTesterSecond = 1.0 / 86400.0;
inline constexpr TDateTime kHWTesterMinute = 1.0 / 1440.0;
inline constexpr TDateTime kHWTesterHour = 1.0 / 24.0;

// The node exists and is switched on in the configuration.
bool ActiveNode(PKrnConfigTreeNodeRec2 Node);

// Settings the tester takes at its creation.
struct THWTesterSettings {
  bool IRZClientEnabled = false;  // the telematics client is configured
  std::int32_t LogLimitSize = 0;  // MB
  std::int32_t LogLimitAge = 0;   // months
  std::string LogPath;            // the log folder; empty: the kernel's own
};

// Raised inside a walk when the thread's gate says the body must end.
struct THWTesterExit {};

class THWTesterSlots {
 public:
  using TGate = std::function<bool()>;
  using TMarker = std::function<void(std::int32_t)>;

  THWTesterSlots(TDM_44* DM, std::string NameThr, TGate ExitGate, TMarker Marker,
                 THWTesterSettings Settings);

  void SetModule(TDM_44* DM) noexcept { fDM = DM; }
  // The first due times, relative to Now.
  void Start(TDateTime Now);
  // Steps 1 to 15 of one pass; false when the thread must end. Exceptions of the slots
  // reach the caller.
  bool RunPass();

  // The slots; each runs when called (the pass checks the gates and due times).
  void ControllerPoll();         // step 1
  void SkdTimeSetting();         // step 2
  void TelematicsList();         // step 3
  void RouteScheduleCheck();     // step 4
  void ContactIdPairTest();      // step 5
  void LogRetention();           // step 6
  void ChannelInfoPolling();     // step 7
  void ServerPoll();             // step 8
  void YxolSupervision();        // step 9
  void GsmDeviceTest();          // step 10
  void MobileTerminalTest();     // step 11
  void ContactIdObjectTest();    // step 12
  void SmsNotifyWatchdog();      // step 13
  void TestModeExpiry();         // step 14
  void ScriptServerSupervision();// step 15

  // The device-library probes.
  bool CheckProgIsLoadedFlag(PKrnConfigTreeNodeRec2 Device, PKrnConfigTreeNodeRec2 Owner, bool SkipRead,
                             std::int32_t EventLevel);
  std::int32_t ForcedEnableMessagesFlag(PKrnConfigTreeNodeRec2 Device, bool Send);

  // Due times.
  TDateTime fDTStartMChnDevPolling = 0;
  TDateTime fDTStartTestingGSMOPs = 0;
  TDateTime fDTStartTestingMobTC = 0;
  TDateTime fDTStartTestingCIdOPs = 0;
  TDateTime fDTStartTestingOK = 0;
  TDateTime fDTStartTestingSKD = 0;
  TDateTime fDTStartTestingSBS = 0;
  TDateTime fDTStartTestingCI = 0;
  TDateTime fDTStartCheckLogSize = 0;
  TDateTime fDTStartScriptServerControl = 0;
  TDateTime fDTStartWayPointCheck = 0;
  TDateTime fDTStartIRZ = 0;
  TDateTime fDTStartCheckWorkThreadGsmNotify = 0;
  TDateTime fDTstartCheckOffModeTestTimer = 0;
  std::int32_t fSBSNoVersionReplyCount = 0;
  std::int32_t fOKNoVersionReplyCount = 0;
  std::int32_t fSBSTestLogLevel = 1;
  std::int32_t fUserId = 0;

  // Pass state of the spread walks.
  Tabc OkList;
  std::int32_t OkIndex = -1;
  Tabc SbsList;
  std::int32_t SbsIndex = -1;
  std::int32_t SbsLastProbed = -1;
  std::int32_t SbsLastRetried = -1;
  Tabc ChnList;
  std::int32_t ChnIndex = -1;

 private:
  TDM_44& DM();
  // The object cache; raises without one.
  TkrnObjCh& Cache();
  void Mark(std::int32_t Position) { if (fMarker) fMarker(Position); }
  bool Exit() { return fExitGate && fExitGate(); }
  // Asks the gate; raises THWTesterExit when the body must end.
  void CheckExit();
  // Waits while the kernel starts or stops; false when the gate said to end meanwhile.
  bool WaitStartStop();

  // Parts of the server poll.
  bool ServerStep(PKrnConfigTreeNodeRec2 Node, bool& Leave);
  void HwWarning(std::int32_t DevId, bool Recovered);
  void EquipmentAlarm(std::int32_t DevId, std::uint32_t EventId, std::int32_t Status, std::int32_t View,
                      const std::string& Caller);
  std::int32_t AdjustedView(std::int32_t DevId, std::int32_t View);
  bool QueueVersionRequest(PKrnConfigTreeNodeRec2 Device, PKrnConfigTreeNodeRec2 Owner);

  // Parts of the supervision slots.
  struct TSilencePot {
    std::int32_t Pot = 3;
    std::int32_t Status = 4;
    std::uint32_t Mask = 0;
  };
  static TSilencePot SilencePot();
  void SilenceAlarm(PKrnConfigTreeNodeRec2 Dev, std::uint32_t EventId, std::int32_t Pot, std::int32_t Code,
                    std::int32_t Status, const std::string& Caller);
  void CardIntoAlarm(PKrnConfigTreeNodeRec2 Dev, std::int32_t Ext);
  std::uint32_t SilenceEvent(PKrnConfigTreeNodeRec2 Dev, std::int32_t Code, const std::string& Text);

  // The time setting's walk of one group.
  void SkdGroup(char Group, const Tabc& Objects, std::int32_t ObjMarker, std::int32_t CtlMarker);

  TDM_44* fDM;
  const std::string fNameThr;
  TGate fExitGate;
  TMarker fMarker;
  THWTesterSettings fSettings;
  // Type-157 subtypes that count as object controllers and servers, and those polled for
  // channel information.
  const std::vector<std::int32_t> fOkSubtypes{356, 357};
  std::vector<std::int32_t> fChnSubtypes;
};

class TThrHWTester : public TGlobalThread {
 public:
  TThrHWTester(void* AOwner, const TDM_44& maindb, THWTesterSettings Settings, TModuleFactory Factory = {});
  ~TThrHWTester() override;

  THWTesterSlots& Slots() noexcept { return fSlots; }

 protected:
  void Execute() override;

 private:
  THWTesterSlots fSlots;
};

// The wait of a pass held by the kernel's start or stop.
inline constexpr std::int32_t kHWTesterHeldWaitMs = 100;

THWTesterSettings HWTesterSettings(const TCfg& Settings);
// Starts a tester on the main data module's connection; the caller keeps it (the kernel
// start in its thread registry). Null, logged, when it could not be made.
TThreadPtr<TThrHWTester> InitThrHWTester(void* AOwner, const THWTesterSettings& Settings);

}  // namespace qardoa::krn
