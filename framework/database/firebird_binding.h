// The process-wide binding to the Firebird client library, shared by the access layer and
// the service calls, and the small wrappers of client objects they share. Internal to
// framework/database: callers use firebird_client.h and firebird_service.h.
#pragma once

#include <firebird/Interface.h>

#include <memory>
#include <string>

namespace qardoa {

Firebird::IMaster* FirebirdMaster();
// The client's dispatcher, created on first use and kept for the life of the process.
Firebird::IProvider* FirebirdProvider();
// Raises EFirebirdException with the status's text and codes.
[[noreturn]] void RaiseFirebirdStatus(Firebird::IStatus* Status);

namespace fbdetail {

using namespace Firebird;

// A status object of the client, disposed when it goes.
class TStatus {
 public:
  TStatus() : fStatus(FirebirdMaster()->getStatus()), fWrapper(fStatus) {}
  ~TStatus() { fStatus->dispose(); }
  TStatus(const TStatus&) = delete;
  TStatus& operator=(const TStatus&) = delete;

  CheckStatusWrapper* operator&() { return &fWrapper; }  // NOLINT(google-runtime-operator)
  bool Failed() const { return (fWrapper.getState() & IStatus::STATE_ERRORS) != 0; }
  void Check() {
    if (Failed()) RaiseFirebirdStatus(fStatus);
  }

 private:
  IStatus* fStatus;
  CheckStatusWrapper fWrapper;
};

template <class T>
struct TReleaser {
  void operator()(T* Object) const noexcept {
    if (Object) Object->release();
  }
};
template <class T>
using TRef = std::unique_ptr<T, TReleaser<T>>;

// An XPB builder of the client, disposed when it goes.
class TXpb {
 public:
  explicit TXpb(unsigned Kind) {
    TStatus St;
    fBuilder = FirebirdMaster()->getUtilInterface()->getXpbBuilder(&St, Kind, nullptr, 0);
    St.Check();
  }
  ~TXpb() {
    if (fBuilder) fBuilder->dispose();
  }
  TXpb(const TXpb&) = delete;
  TXpb& operator=(const TXpb&) = delete;

  void Tag(unsigned char T) { Call([&](TStatus& St) { fBuilder->insertTag(&St, T); }); }
  void Str(unsigned char T, const std::string& V) {
    Call([&](TStatus& St) { fBuilder->insertString(&St, T, V.c_str()); });
  }
  void Int(unsigned char T, int V) { Call([&](TStatus& St) { fBuilder->insertInt(&St, T, V); }); }
  void Bytes(unsigned char T, const void* V, unsigned Length) {
    Call([&](TStatus& St) { fBuilder->insertBytes(&St, T, V, Length); });
  }
  const unsigned char* Buffer() {
    TStatus St;
    const unsigned char* B = fBuilder->getBuffer(&St);
    St.Check();
    return B;
  }
  unsigned Length() {
    TStatus St;
    unsigned L = fBuilder->getBufferLength(&St);
    St.Check();
    return L;
  }

 private:
  template <class F>
  void Call(F&& Fn) {
    TStatus St;
    Fn(St);
    St.Check();
  }
  IXpbBuilder* fBuilder = nullptr;
};

}  // namespace fbdetail
}  // namespace qardoa
