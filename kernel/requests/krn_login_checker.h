// The kernel's login checker: the password policy on a handler's own database connection,
// each check in a transaction and query of its own, committed when done.
#pragma once

#include <cstdint>
#include <string>

#include "framework/database/firebird_client.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/requests/password_checker.h"
#include "kernel/types/guid_text.h"

namespace qardoa::krn {

class TKrnLoginChecker : public TPasswordChecker {
 public:
  explicit TKrnLoginChecker(TFbAttachment& AConnection);
  ~TKrnLoginChecker() override;

  static bool CheckUserLogin(const std::string& AUserLogin, const std::string& AUserPass,
                             const std::string& ANewPass, TFbAttachment& AConnection, const TGuidBytes& AGuid,
                             std::int32_t AProg, std::int32_t& XO_id, std::string& CheckResults,
                             std::uint64_t AUserPIN, TLoginResultInfo& LoginStuff);
  static bool CheckUserLoginEnabled(const std::string& AUserLogin, const TGuidBytes& AGuid, std::int32_t AProg,
                                    TFbAttachment& AConnection, std::string& CheckResults,
                                    TLoginResultInfo& LoginStuff);
  static bool xGetOperatorNameByKey(TFbAttachment& AConnection, std::int64_t keyAuth, std::string& UserLogin);

 protected:
  std::int32_t DoExecSQL(const std::string& ASQL, const TCheckerParams& Params) override;
  std::int32_t DoOpenSQL(const std::string& ASQL, const TCheckerParams& Params, TCheckerRows& AResultSet) override;
  // Tells the data-change applier that the user's password changed.
  void OnPasswordChange(std::int32_t XO_id) override;

 private:
  // Commits whatever runs and closes the query (also when a statement failed).
  void Finish() noexcept;

  TFbAttachment& fDB;
  TKrnTransaction fTransaction;
  TKrnQuery fQuery;
};

}  // namespace qardoa::krn
