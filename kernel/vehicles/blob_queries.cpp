#include "kernel/vehicles/blob_queries.h"

#include <exception>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations
bool InsertUpdateBlobQuery(TDM_44& DM, TKrnQuery* Query, const std::string& SQLstr,
                           const std::string& BlobParam, const std::string& BlobValue, bool startTrans,
                           const std::string& PreviosFunction) {
  if (Query == nullptr || SQLstr.empty()) return false;
  if (!BlobValue.empty() && SQLstr.find(":" + BlobParam) == std::string::npos) return false;
  if (startTrans && !Query->Active() && !DM.StartTransaction(*Query)) return false;
  bool done = false;
  std::string failure = "the statement did not run";
  try {
    Query->SetSQL(SQLstr);
    if (!BlobValue.empty()) Query->SetParam(BlobParam, BlobValue);
    done = DM.Exec_SQL(*Query, "", false);
  } catch (const std::exception& E) {
    failure = E.what();
  }
  if (startTrans) {
    if (done) done = DM.CommitTransaction(*Query);
    else DM.RollbackTransaction(*Query);
  }
  if (!done) KrnLogError(PreviosFunction, failure);
  return done;
}

}  // namespace qardoa::krn
