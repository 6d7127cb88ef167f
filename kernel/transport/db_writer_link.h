// The link of the kernel instance that writes to the database (a client of application code
// 100): the first such client to register is remembered; once it has logged in with the
// right to run that program it is the link the request queue forwards its work to. It is
// forgotten when it closes.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// Remembers Link unless another link is remembered already; true when Link is (now) it.
bool RememberDbWriterKernelLink(std::uint64_t Link);
std::uint64_t DbWriterKernelLink();
// The remembered link logged in with the program right.
void ConfirmDbWriterKernelLink(std::uint64_t Link);
// The confirmed link, 0 while there is none.
std::uint64_t DbWriterKernelForwardingLink();
// Forgets Link when it is the remembered one.
void ForgetDbWriterKernelLink(std::uint64_t Link);

}  // namespace qardoa::krn
