#pragma once

#include <cstdint>
#include <span>

// The two pictures of the status page: the mark as a GIF and as a JPEG,
// written by status_images.py.
namespace qardoa::devcore::netnode {

extern const std::span<const uint8_t> status_gif;
extern const std::span<const uint8_t> status_jpeg;

}  // namespace qardoa::devcore::netnode
