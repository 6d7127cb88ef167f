// Working without the database while the replicator defragments it: the handshake that
// lets the database go, the reconnect that takes it back, and the switch of every worker
// thread between running without the database and needing it.
#pragma once

#include <cstdint>
#include <functional>

namespace qardoa::krn {

void SetThreadsExecWoDBConnect(bool Allow);
// Called repeatedly by the replicator link while it waits.
void PrepareForDefragmentation();
// Called once the replicator is done; true when the kernel works with the database again.
bool ReconnectKernelDB();

// Ends the process when no event id can be reserved; QardoApp::Halt unless a test
// replaces it.
void SetDefragHalt(std::function<void(int ExitCode)> Halt);

// How often a failed reconnection is retried, and the replay wait's polls.
inline constexpr std::int32_t kReconnectAttempts = 50;
inline constexpr std::int32_t kReplayWaitPolls = 150;

}  // namespace qardoa::krn
