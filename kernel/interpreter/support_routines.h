// The routines that the interpreter's frame and its per-code handlers share: the event
// writer, the zone checks, the pass decision, the communication-device table update, the
// SMS notice of the common tail, the key-holder notices and the record fillers. All run
// on the caller's thread with the caller's data module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/interpreter/interpreter_frame.h"
#include "kernel/types/command_records.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn {

// The cached node of an object id above 0, else null.
PKrnConfigTreeNodeRec2 FrameNode(const TMHFrame& F, std::int32_t Id);
// The code value a channel put in the low 32 bits of AER.
std::uint32_t AerCodeValue(const TKrnMsgHandlerRec& MHR) noexcept;
// An arming (501, command 1) or disarming (502, command 2) the rapid-response crew asked
// for from the mobile or web client: the crew's assignment text and whether the crew's
// action goes on. ClassOnResend also marks a repeated command's event.
void CrewCommandCase(TMHFrame& F, std::int32_t EventCode, std::int32_t CmdCode, bool ClassOnResend);

// The user of a frame's event: EvUserId when above 0, else the kernel application.
std::int32_t GetEvUserId(const TMHFrame& F);
// Writes (or, with Queue, queues on the request thread) the event the record describes.
// Mode bit 0 puts the event on the device rather than on its loop or slave.
void xLogMHREvent(TMHFrame& F, TKrnMsgHandlerRec& MHR, const std::string& Text, TDM_44& DM,
                  bool Queue, std::int32_t Mode);

// True when the message's loop, zone or device exists and is active; with Report each
// refusal queues the record's event with its reason.
bool CheckValidZone(TKrnMsgHandlerRec& MHR, TDM_44& DM, bool Report);
// The record's UnknownZone; reports the unknown zone (event 512 with an alarm, or the
// record's event). Works on its own copy of the record.
bool CheckUnknownZone(TKrnMsgHandlerRec MHR, TDM_44& DM, bool Silent, bool RaiseAlarm);
// The zone gate of a handler: false (the handler stops) when the message's loop or zone is
// unknown, which queues its refusal event, or not valid, which is reported.
bool PassesZoneGate(TKrnMsgHandlerRec& MHR, TDM_44& DM);

// The access decision for a key presented at a reader, with its event; Text is the
// decision's text.
bool IsPassAdmitted(const TKrnPersonKey& Key, TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t AzId,
                    std::int32_t XoId, std::int32_t CustId, std::int32_t& EventCode,
                    TDateTime& PassTime, std::int32_t UserId, std::uint32_t EvClass,
                    std::string& Text);

// Keeps the object cache's communication-device table in step with the path the message
// came by; true when the device's row was found and updated.
bool UpdateTrelxComDevs(TKrnMsgHandlerRec& MHR, TDM_44& DM);
// The current communicating device and channel states along the record's object chain,
// before a message's loop states are applied.
void UpdateComDevChainForMHR(TKrnMsgHandlerRec& MHR, TDM_44& DM);

// The SMS notice of the common tail: the card's state to the phone of its awaited
// event 1072.
void QrdCheckSmsNotify(std::int32_t CustId, std::int32_t ObjId, std::int32_t CustStatus,
                       std::int32_t CustStatusEx);

// The key holder's photo notice to the clients of the pass and photo applications.
void SendShowPhotoToClients(std::int32_t ObjId, std::int32_t OwnerId, std::int32_t PhotoId,
                            const std::string& OwnerName, const std::string& AddInfo,
                            const std::string& Duty, TDateTime DateTime,
                            const std::string& PassportSer, const std::string& PassportNum,
                            const std::string& PassportAgency, const std::string& PassportDate,
                            std::int32_t Code);
// One line of the access-control log.
void LogCkudPass(std::int32_t ObjId, std::int32_t PersonId, std::int32_t SlaveId,
                 std::int32_t ZoneId, std::int64_t KeyCode, const std::string& MsgName,
                 const std::string& Text);

// "КЗ", "ОБ" or "АВ" for fault kinds 132, 136 and 140, before Text.
void AddLoopFaultPrefix(std::int32_t FaultKind, std::string& Text);
// Sets the quasi-loops 7 and 8 of a subtype-403 device to state 3; always false.
bool CheckYOOJupiterQuasiShleifs(TKrnMsgHandlerRec MHR, TDM_44& DM);
// Applies an arming result of a command to its device and card.
bool ApplyArmCommandResult(TKrnEventHandlerRec& Cmd, TDM_44& DM);
// Stores NewByte as the sensor byte of the message's zone (or device) and gives the old one.
bool SetZoneIntOPSensors(TMHFrame& F, TKrnMsgHandlerRec& MHR, std::int32_t ZoneNum,
                         std::uint8_t NewByte, std::uint8_t& OldByte);
// Hands the frame's spare record (filled from MHR by the handler) on under NewCode: Mode 0
// to the card state machine, Mode 1 to the interpreter.
bool ForwardMHRCopy(TMHFrame& F, TKrnMsgHandlerRec& Rec, std::int32_t ZoneNum, std::int32_t NewCode,
                    std::int64_t Number, const std::string& Text, std::int32_t Mode);
// Checks one device information value (IMEI, ICCID), writes event 141 and queues the value
// into the device's configuration; true when the value is long enough.
bool CheckDeviceInfoValue(TMHFrame& F, const std::string& Tag, const std::string& Value,
                          std::size_t MinLength, const std::string& Caption);
// Binds the record to its device and that device's card; true when the card changed.
bool ResolveDeviceCard(TKrnMsgHandlerRec& MHR, TDM_44& DM);
// Fills the device chain and card of a record from its first known id; true when that
// id's node was not found.
bool FillInMHR(TKrnMsgHandlerRec& MHR, TDM_44& DM);
// Interprets the record as code 189; whether the result is above 1.
bool PostPmSpecAlarm(TKrnMsgHandlerRec& MHR, TDM_44& DM);

}  // namespace qardoa::krn
