// The program's Corra hooks: registration text, handler factories and link events. Each
// program fills the table once at start, before it opens links (the replicator and rekon
// supply theirs); every entry left empty does nothing: an empty handler drops messages,
// an empty factory serves no application, an empty registration text hook makes the
// link register with the program's full version text.
//
// Entry names drop the program module's "___Corra___" prefix, which C++ reserves.
#pragma once

#include <functional>
#include <string>

#include "framework/corra/corra_handler.h"

namespace qardoa {

struct TCorraHooks {
  using TSenderEvent = std::function<void(ICorraMsgSender& Sender)>;

  // Client links.
  // True: Text is the registration text; false: the full version text is used.
  std::function<bool(std::string& Text)> RegistrationText;
  // Handles what arrives before the registration answer.
  TCorraMsgHandler UnknownClientMsgHandler;
  // The kernel link's server answered with the kernel's code.
  TSenderEvent OnKernelRegistered;
  // Handler of the kernel link after registration; it first gets REGISTER_REPLY itself.
  TCorraMsgHandler KernelMsgHandler;
  TCorraMsgHandler DbmgrMsgHandler;
  // Factory of the links opened by CorraClient_Connect.
  TCorraMsgHandlerFactory PeerMsgHandlerFactory;
  // At the end of every client link's disconnect.
  TSenderEvent OnClientDisconnect;

  // Server links.
  // Chooses a server link's handler at REGISTER_QUERY.
  TCorraMsgHandlerFactory ServerMsgHandlerFactory;
  // Installed at every connect: links that never register (the kernel's) use it.
  TCorraMsgHandler UnknownServerMsgHandler;
  // The registration text of every REGISTER_QUERY.
  std::function<void(const std::string& Text)> OnRegistration;
  TSenderEvent OnServerConnect;
  TSenderEvent OnServerDisconnect;
};

// Replaces the program's table.
void SetCorraHooks(TCorraHooks Hooks);
// A copy of the program's table (all empty until SetCorraHooks).
TCorraHooks CorraHooks();

}  // namespace qardoa
