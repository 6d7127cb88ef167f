// The patrol-car list state, saved and reloaded around a whole hardware re-initialisation.
#pragma once

namespace qardoa::krn {

// pending: kernel start-up, configuration and thread base
void SaveCarListStat();
void RefillCarListStat();

}  // namespace qardoa::krn
