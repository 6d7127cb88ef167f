// Requests by which an operator overrides what the devices reported: a device's and its
// card's state set by hand, an alarm moved to another pot, a panel's serial number, the
// re-arming of a device and a card's map coordinates. None answers on the link; the state,
// alarm and event notices of the data module tell the clients.
#pragma once

#include <span>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

void ServeDoRefreshEvents(TRequestContext& Ctx);
void ServeSetUpdateState(TRequestContext& Ctx);
void ServeSetNewGlass(TRequestContext& Ctx);
void ServeSetUpdateStateD(TRequestContext& Ctx);
void ServeUpdateSerialNum(TRequestContext& Ctx);
void ServeReArmByAlarmUT(TRequestContext& Ctx);
void ServeSetCustCord(TRequestContext& Ctx);

std::span<const TRequestCaseRow> ManualStateCases();

}  // namespace qardoa::krn
