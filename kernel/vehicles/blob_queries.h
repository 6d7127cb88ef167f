// Statements that carry one text blob as a bound parameter.
// pending: vehicles, maps and miscellaneous database operations
#pragma once

#include <string>

namespace qardoa::krn {

class TDM_44;
class TKrnQuery;

// Runs SQLstr on Query with BlobValue bound to ":" + BlobParam (left unbound when empty);
// with startTrans in a transaction of its own, committed at once. Acts only for a given
// statement and text that holds the parameter; false (logged under PreviosFunction) when
// it did not run.
bool InsertUpdateBlobQuery(TDM_44& DM, TKrnQuery* Query, const std::string& SQLstr,
                           const std::string& BlobParam, const std::string& BlobValue, bool startTrans,
                           const std::string& PreviosFunction);

}  // namespace qardoa::krn
