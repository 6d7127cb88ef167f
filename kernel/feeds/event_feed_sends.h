// The events a client link is fed: the live feed from the event tape (1372), its two older
// forms from the events table (1351 records, 1353 XML), and the armed-time question of
// the card checker, which fills the tape from the database when it knows too little.
#pragma once

#include <cstdint>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// The events after DM.fLastEventId that the link's operator may see, or on a link's first
// feed the cntEvent newest; always false.
bool xSendAllAnotherEvent32(TDM_44& DM, std::uint64_t Link, std::int32_t progType,
                            std::int32_t cntEvent, bool checkLastEventSend);
// The events table from the last sent id on, as records (1351, "<EventTape2End/>").
bool xSendAllAnotherEvent22(TDM_44& DM, std::uint64_t Link);
// The same as an XML document (1353, "<EVENTSEND/>").
bool xSendAllAnotherEvent3(TDM_44& DM, std::uint64_t Link);
// Whether the card has been armed for at least Duration hours by its events.
bool xIsArmedNotLessThan(TDM_44& DM, std::int32_t custId, std::int32_t Duration);

}  // namespace qardoa::krn
