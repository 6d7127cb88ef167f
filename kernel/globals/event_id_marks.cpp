#include "kernel/globals/event_id_marks.h"

namespace qardoa::krn {

std::atomic<std::uint32_t> MaxEventId{0};
std::atomic<std::uint32_t> MaxVisibleEventId{0};

}  // namespace qardoa::krn
