#include "kernel/links/outside_links.h"

#include <stdexcept>
#include <string>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

namespace {

// A test makes the call for one node fail by setting that id as the routine's answer.
void NoteLinkCall(const char* Name, std::int32_t Id, bool HasDM) {
  NotePendingCall(Name, {Id, HasDM ? 1 : 0});
  if (PendingAnswer(Name).Value == Id) throw std::runtime_error(std::string(Name) + " failed");
}

}  // namespace

// pending: outside-system links
void Init_i_SMP(std::int32_t Id, TDM_44* DM) { NoteLinkCall("Init_i_SMP", Id, DM != nullptr); }
// pending: outside-system links
void Done_i_SMP(std::int32_t Id, TDM_44* DM) { NoteLinkCall("Done_i_SMP", Id, DM != nullptr); }
// pending: outside-system links
void Init_i_Wardex(std::int32_t Id, TDM_44* DM, bool) { NoteLinkCall("Init_i_Wardex", Id, DM != nullptr); }
// pending: outside-system links
void Done_i_Wardex(std::int32_t Id, TDM_44* DM) { NoteLinkCall("Done_i_Wardex", Id, DM != nullptr); }
// pending: outside-system links
void EGTS_ServerStart(std::int32_t Id, TDM_44* DM) { NoteLinkCall("EGTS_ServerStart", Id, DM != nullptr); }
// pending: outside-system links
void EGTS_ServerStop(std::int32_t Id, TDM_44* DM) { NoteLinkCall("EGTS_ServerStop", Id, DM != nullptr); }
// pending: outside-system links
void Init_i_Morvik(std::int32_t Id, TDM_44* DM) { NoteLinkCall("Init_i_Morvik", Id, DM != nullptr); }
// pending: outside-system links
void Done_i_Morvik(std::int32_t Id, TDM_44* DM) { NoteLinkCall("Done_i_Morvik", Id, DM != nullptr); }
// pending: outside-system links
void Init_i_DominationV2(std::int32_t Id, TDM_44* DM) {
  NoteLinkCall("Init_i_DominationV2", Id, DM != nullptr);
}

}  // namespace qardoa::krn
