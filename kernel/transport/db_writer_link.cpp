#include "kernel/transport/db_writer_link.h"

#include <mutex>

namespace qardoa::krn {

namespace {

struct TDbWriterLink {
  std::mutex Lock;
  std::uint64_t Link = 0;
  bool Confirmed = false;
};

TDbWriterLink& Writer() {
  static TDbWriterLink writer;
  return writer;
}

}  // namespace

bool RememberDbWriterKernelLink(std::uint64_t Link) {
  std::lock_guard lock(Writer().Lock);
  if (Writer().Link != 0) return Writer().Link == Link;
  Writer().Link = Link;
  Writer().Confirmed = false;
  return true;
}

std::uint64_t DbWriterKernelLink() {
  std::lock_guard lock(Writer().Lock);
  return Writer().Link;
}

void ConfirmDbWriterKernelLink(std::uint64_t Link) {
  std::lock_guard lock(Writer().Lock);
  if (Link != 0 && Writer().Link == Link) Writer().Confirmed = true;
}

std::uint64_t DbWriterKernelForwardingLink() {
  std::lock_guard lock(Writer().Lock);
  return Writer().Confirmed ? Writer().Link : 0;
}

void ForgetDbWriterKernelLink(std::uint64_t Link) {
  std::lock_guard lock(Writer().Lock);
  if (Link == 0 || Writer().Link != Link) return;
  Writer().Link = 0;
  Writer().Confirmed = false;
}

}  // namespace qardoa::krn
