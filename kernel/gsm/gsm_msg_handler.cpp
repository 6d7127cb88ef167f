#include "kernel/gsm/gsm_msg_handler.h"

namespace qardoa::krn {

std::atomic<TGSMMsgHandler*> ThruGSMMsgHandler{nullptr};

// pending: GSM channel
bool TGSMMsgHandler::sendNotifySMS(const std::string&, const std::string&) { return false; }

}  // namespace qardoa::krn
