// The resources a build carries: each a name and its stored bytes (a 4-byte little-endian
// length, then that many bytes), and the last update id. The definitions come from the
// generated source of the one resource set linked in: the shipped set in the library, a
// fixture set in a test binary that wants one.
#pragma once

#include <cstddef>
#include <span>

namespace qardoa::dbup {

struct TEmbeddedResource {
  const char* Name;
  const unsigned char* Begin;
  const unsigned char* End;
};

std::span<const TEmbeddedResource> EmbeddedResources() noexcept;
const char* EmbeddedLastUpdateId() noexcept;

}  // namespace qardoa::dbup
