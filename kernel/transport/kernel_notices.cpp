#include "kernel/transport/kernel_notices.h"

#include <span>

#include "kernel/globals/hex_texts.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: client transport and change propagation
void SendEVENTKERNEL(const std::string& Text) { NotePendingCall("SendEVENTKERNEL", {}, Text); }

// pending: client transport and change propagation
void SendXmlDataToClients2(const std::string& Xml, std::int32_t Flag) {
  NotePendingCall("SendXmlDataToClients2", {Flag}, Xml);
}

// pending: client transport and change propagation
void SendDebugInfoToClients2(const std::uint8_t* Data, std::int32_t Length, const std::string& Label,
                             std::int32_t Direction, std::int32_t Flag) {
  const std::size_t count = Data != nullptr && Length > 0 ? static_cast<std::size_t>(Length) : 0;
  NotePendingCall("SendDebugInfoToClients2", {Length, Direction, Flag},
                  Label + " " + BufToHexStrSep(std::span(Data, count), ' '));
}

}  // namespace qardoa::krn
