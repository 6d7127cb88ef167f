// What the card load and the single-card and contract reloads share: the contract record
// of a Dogovora row and the rule of the generated-alarm card list.
#pragma once

#include "kernel/custcache/cust_record.h"
#include "kernel/custcache/cust_side_records.h"

namespace qardoa::krn {

class TKrnQuery;

// The contract of the row the query stands on (DogNum is never used: -1).
TKrnDogRec DogRecOfRow(const TKrnQuery& Q);
// Whether the card belongs on the list of cards checked for arming or disarming outside
// their schedule.
bool CustGenAlarmRuleHolds(const TKrnCustRec& Card);

}  // namespace qardoa::krn
