// How a program's message handlers see a link: the handler and factory types, the
// sender interface of a link, its handler provider and its reassembly buffer.
//
// A handler gets the message by reference. To keep it, it moves the message out (and
// answers true); whatever stays in the caller's message is released by the caller. So a
// message always has exactly one owner, whatever a handler answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/corra/corra_msg.h"

namespace qardoa {

class ICorraMsgSender;

// True: the handler took the message over (moved it out).
using TCorraMsgHandler = std::function<bool(TCorraMsg& Msg, ICorraMsgSender& Sender)>;
// The handler for the peer's application; empty when it is not served. May raise to
// refuse one.
using TCorraMsgHandlerFactory =
    std::function<TCorraMsgHandler(ICorraMsgSender& Sender, std::int16_t AppId)>;

class ICorraMsgHandlerProvider {
 public:
  // The link's current handler (empty when there is none).
  virtual TCorraMsgHandler GetMsgHandler() = 0;

 protected:
  ~ICorraMsgHandlerProvider() = default;
};

class ICorraAssbuffer {
 public:
  // Hands out the message assembled for ACode into AMsg (overwritten, so pass an empty
  // one); false, AMsg empty, when nothing is under assembly for it.
  virtual bool Get(std::uint16_t ACode, TCorraMsg& AMsg) = 0;
  // Appends the unread rest of AMsg's body to the message under assembly for its code.
  virtual void Put(const TCorraMsg& AMsg) = 0;

 protected:
  ~ICorraAssbuffer() = default;
};

// A link as a handler sees it. The link owns the object behind it.
class ICorraMsgSender {
 public:
  virtual ICorraAssbuffer& Assbuffer() = 0;
  // The message stays the caller's.
  virtual bool Send(TCorraMsg& AMsg) = 0;
  virtual std::uint64_t GetHandle() = 0;
  virtual std::string GetName() = 0;
  // The peer's application code from the registration; 0 before it.
  virtual std::int16_t GetAppId() = 0;
  virtual std::string GetRemoteAddr() = 0;
  virtual std::string Info() = 0;
  virtual std::string ToString() = 0;
  virtual std::string ToPrettyString() = 0;
  // Frees the link; the sender is dead afterwards. A handler may disconnect its own link
  // and must not use the sender after that.
  virtual void Disconnect() = 0;

 protected:
  ~ICorraMsgSender() = default;
};

}  // namespace qardoa
