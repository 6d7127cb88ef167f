// The records of the customer-side caches as the start-up loads and the single-row reloads
// read them from a row.
#pragma once

#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// Columns ID_CUST, ID_XO, XO_NUMBER, WHO_IS_XO_HERE.
TKrnACustsXORec ACustsXoFromRow(const TKrnQuery& q);
// Columns ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, COMMENT, CODE, STATUS_NOTIFY.
TKrnPhoneRec PhoneFromRow(const TKrnQuery& q);

}  // namespace qardoa::krn
