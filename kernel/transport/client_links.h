// The kernel's binding of corra.so: the version gate, the server start, the one
// notification function through which the library reports connects, disconnects and
// received data of the kernel's server links and of its own client links, the registry
// records of connected clients with their request handlers, the queue of links the
// kernel timer closes later, and the unit's start and end.
//
// The notification function runs on the library's threads and never lets an exception
// out. The work after a connect or disconnect (ConnectFact, DisconnectFact) runs in
// event order on the unit's own thread, and nobody waits for it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace qardoa::krn {

// The library's event codes.
inline constexpr std::int32_t CLIENT_EVENT_CONNECT = 100;
inline constexpr std::int32_t CLIENT_EVENT_DISCONNECT = 101;
inline constexpr std::int32_t CLIENT_EVENT_RECEIVE = 102;
inline constexpr std::int32_t SERVER_EVENT_CONNECT = 200;
inline constexpr std::int32_t SERVER_EVENT_DISCONNECT = 201;
inline constexpr std::int32_t SERVER_EVENT_RECEIVE = 202;

// The newest library version the kernel refuses.
inline constexpr std::int32_t kCorraRefusedVersion = 0x03000007;
// The maximum message length the kernel start gives the server.
inline constexpr std::int32_t kKrnCorraMaxLen = 64000;
// A received message up to this size is picked without a heap buffer.
inline constexpr std::uint32_t kServerPickBufferSize = 64001;
inline constexpr std::uint32_t kClientPickBufferSize = 65536;
// Slots of the link-close queue; one always stays empty.
inline constexpr std::int32_t kLinkCloseQueueSlots = 64;
// The longest wait for the name of a new link's address.
inline constexpr std::chrono::milliseconds kLinkNameLookupLimit{2000};

// The server handle; 0 while no server runs.
extern std::atomic<std::uint64_t> serverhandle;

// "A.B.C.D", each byte of Version in decimal, the highest first.
std::string DllVersionToStr(std::uint32_t Version);

// The start's version gate: true above 0x03000007 with "Corra v." and the version in Text.
bool CheckCorraLibVersion(std::string& Text);
// Initialises the library once, then starts the server on Port: 0, or -1 when the
// initialisation failed. A library too old ends the process through the halt procedure.
std::int32_t InitCorraServer(std::int32_t Port, std::int32_t MaxLen);
// Stops the server the kernel runs (the kernel stop).
void StopCorraServer();
// The library's own log; true when it is on.
bool EnableLog2();

// The notification function installed into the library; always 0.
std::int32_t CorraNotifyFunction(std::int32_t Event, std::uint64_t Link) noexcept;

// Picks one message of a server link and hands it to the link's handler: the pick result.
std::int32_t GetServerDataFromConection2(std::uint64_t Link);
// Picks one message of a kernel client link for the client handler: the pick result.
std::int32_t GetClientDataFromConnection(std::uint64_t Link);
// "a.b.c.d:port" and the host name of a kernel client link; false when it is unknown.
bool GetClientLinkDescription(std::uint64_t Link, std::string& Text);

// Removes the link's record from the registry (clearing its Handler first with
// ClearHandler); true when a record was removed.
bool DropLinkByHandle2(std::uint64_t& Link, bool ClearHandler, bool Lock);
// Registers the kernel (application code 11) at another kernel over a client link: the
// library's result, -1 for an invalid link.
std::int32_t RegisterApp(std::uint64_t Link);

// The thread tick count in milliseconds, read under the unit's lock.
std::uint32_t GetTickCountLocked();

// The links the kernel timer closes later.
void InitLinkCloseQueue(bool Create);
bool QueueLinkToClose(std::uint64_t Link);
bool PopLinkToClose(std::uint64_t& Link);
// The names the kernel start and timers use for the same queue.
inline bool PutLinkToClose(std::uint64_t Link) { return QueueLinkToClose(Link); }
inline bool GetLinkToClose(std::uint64_t& Link) { return PopLinkToClose(Link); }

// The halt of a library too old at the server start: ends the process with code 12
// unless a test puts its own procedure in.
using TCorraHaltProc = void (*)();
TCorraHaltProc SetCorraHaltProc(TCorraHaltProc Proc);

// The name lookup of a new link's address (NameToIPAddress unless a test puts another in);
// InitCorraServer's callers wait at most kLinkNameLookupLimit for it.
using TLinkNameLookup = std::string (*)(const std::string& Address);
TLinkNameLookup SetLinkNameLookup(TLinkNameLookup Lookup);

// Unit start: server handle 0, the link-close queue, the registry and the thread that runs
// ConnectFact and DisconnectFact. Unit end: that thread drained and joined, the queue freed.
void InitKrnNetStuff();
void DoneKrnNetStuff();
// Waits until every queued ConnectFact and DisconnectFact has run, at most Timeout.
bool WaitLinkFactsDone(std::chrono::milliseconds Timeout);

}  // namespace qardoa::krn
