// Values the kernel start reads once and every thread then reads: the ids of the kernel's
// own objects and the kernel settings the worker threads consult on every message.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace qardoa::krn {

// pending: kernel start-up — the start sequence reads these from the object table.
// The kernel application's object (type 144, number 11): user of the events it raises.
extern std::atomic<std::int32_t> KrnAppObjId;
// This computer's server object (type 152): the default object of an event.
extern std::atomic<std::int32_t> KrnCompId;
// The time zones that always (type 220, number 2) and never (number 1) hold the time.
extern std::atomic<std::int32_t> KrnTzAlwaysId;
extern std::atomic<std::int32_t> KrnTzNeverId;

// pending: kernel global parameters — global parameter 53 at start.
// The kernel's option word: bit 0x10 sends direction failures to the operative alarm pot.
extern std::atomic<std::uint32_t> KrnOptionFlags;

// pending: kernel start-up — copied from the kernel settings at start.
// "Update Device State By Thread": device-state work and the repeat count go to the
// request thread.
extern std::atomic<bool> KrnUseStateUpdQueue;
// "Show PinCode In Event": access events show the presented key code.
extern std::atomic<bool> KrnShowPinInEvent;
// The card-checker ("CustChecker") and awaited-answer ("AOT") log switches.
extern std::atomic<bool> KrnLogCustChecker;
extern std::atomic<bool> KrnLogAOT;
// "Find XO By PinCode In All Custs": an unknown key of an arm or disarm request is looked
// up over the key holders of all cards.
extern std::atomic<bool> KrnFindXoByPinInAllCusts;
// The black-listed key code (0: none): a request with it becomes a black-listed key
// request.
extern std::atomic<std::int64_t> KrnBlackListedKeyCode;
bool KrnIsBlackListedKey(std::int64_t Code) noexcept;

// The entry time of a card without its own, in seconds.
inline constexpr std::int32_t KrnDefaultSecsForCall = 120;
// pending: kernel global parameters — the PIN transport key of the mobile workstations.
extern std::atomic<std::uint32_t> KrnPinTransportKey[4];
// "Pult Id": the station number that card documents carry.
extern std::atomic<std::int32_t> KrnPultId;
// "Synchronize Time": clients may ask the kernel's time.
extern std::atomic<bool> KrnEnableTimeSync;
// The trouble-to-alarm delay of a loop whose troubled siblings' cards give none, in
// seconds.
extern std::atomic<std::int32_t> DefaultT2ADelay;
// "{mpo}.DefaultTrackerPIN": the PIN new tracker objects get; "7095" until the kernel
// settings set it when the caches are made.
std::string KrnDefaultTrackerPIN();
void SetKrnDefaultTrackerPIN(std::string Pin);

}  // namespace qardoa::krn
