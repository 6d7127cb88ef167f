// Access-control controllers below a communication module, served by the Mixor thread:
// writing their parameter set, asking their state, the first step of a program load and
// single parameter reads and writes.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;

// Writes parameters 0 to 18, 22 and 23 of the controller by Mixor command 260; false when
// nothing was sent (no tracker-kind module above it, no Mixor thread).
bool InitQardoSKD(std::int32_t Id, TDM_44* DM);
// Queues the state request (229) of the controller.
void GetStatusControllerSKD(std::int32_t Id, TDM_44* DM);
// Starts loading a controller program through module ModuleId and awaits its answer (800)
// for Link for three minutes.
void LoadControllerStep1(std::int32_t ModuleId, std::int32_t ControllerId, std::uint64_t Link, TDM_44* DM,
                         std::int32_t XOId);
// Reads (Mode 0) or writes (Mode 2) parameter ParamNo of the object.
void LoadControllerStep1(std::int32_t Id, std::int32_t Mode, std::int32_t ParamNo, std::int32_t ReadValue,
                         std::int32_t WriteValue, TDM_44* DM);

}  // namespace qardoa::krn
