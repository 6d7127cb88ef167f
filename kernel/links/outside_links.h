// The per-node start and stop routines of the links to outside systems.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;

// pending: outside-system links
void Init_i_SMP(std::int32_t Id, TDM_44* DM);
void Done_i_SMP(std::int32_t Id, TDM_44* DM);
void Init_i_Wardex(std::int32_t Id, TDM_44* DM, bool Flag);
void Done_i_Wardex(std::int32_t Id, TDM_44* DM);
void EGTS_ServerStart(std::int32_t Id, TDM_44* DM);
void EGTS_ServerStop(std::int32_t Id, TDM_44* DM);
void Init_i_Morvik(std::int32_t Id, TDM_44* DM);
void Done_i_Morvik(std::int32_t Id, TDM_44* DM);
void Init_i_DominationV2(std::int32_t Id, TDM_44* DM);

}  // namespace qardoa::krn
