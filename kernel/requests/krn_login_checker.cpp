#include "kernel/requests/krn_login_checker.h"

#include <exception>

#include "kernel/transport/update_handler.h"

namespace qardoa::krn {

namespace {

// The data-change notice of a changed operator password.
constexpr std::int32_t kUserObjectCode = 15;
constexpr std::int32_t kPasswordChangedAction = 8;

TFbTransactionOptions CheckerTransactionOptions() {
  TFbTransactionOptions options;
  options.LockTimeout = kDmLockTimeoutSeconds;
  return options;
}

}  // namespace

TKrnLoginChecker::TKrnLoginChecker(TFbAttachment& AConnection)
    : fDB(AConnection),
      fTransaction(AConnection, "LoginChecker", CheckerTransactionOptions(), true),
      fQuery("LoginCheckerQuery", fTransaction, true) {}

TKrnLoginChecker::~TKrnLoginChecker() {
  fQuery.Close();
  fTransaction.Drop();
}

void TKrnLoginChecker::Finish() noexcept {
  try {
    fTransaction.Commit();
  } catch (const std::exception&) {
    fTransaction.Drop();
  }
  fQuery.Close();
}

std::int32_t TKrnLoginChecker::DoExecSQL(const std::string& ASQL, const TCheckerParams& Params) {
  if (!fDB.Connected()) return 0;
  try {
    fTransaction.Commit();
    fTransaction.Start();
    fQuery.Close();
    fQuery.SetSQL(ASQL);
    for (const auto& [name, value] : Params) fQuery.SetParam(name, value);
    const std::int64_t rows = fQuery.Run(false);
    Finish();
    return static_cast<std::int32_t>(rows);
  } catch (...) {
    Finish();
    throw;
  }
}

std::int32_t TKrnLoginChecker::DoOpenSQL(const std::string& ASQL, const TCheckerParams& Params,
                                         TCheckerRows& AResultSet) {
  AResultSet.clear();
  if (!fDB.Connected()) return 0;
  try {
    fTransaction.Commit();
    fTransaction.Start();
    fQuery.Close();
    fQuery.SetSQL(ASQL);
    for (const auto& [name, value] : Params) fQuery.SetParam(name, value);
    fQuery.Run(true);
    while (!fQuery.Eof()) {
      TCheckerRow row;
      for (std::size_t i = 0; i < fQuery.FieldCount(); ++i) {
        const TFbField field = fQuery.Field(i);
        row.Fields.push_back(field.IsNull() ? std::nullopt : std::optional<std::string>(field.AsString()));
      }
      AResultSet.push_back(std::move(row));
      fQuery.Next();
    }
    Finish();
    return static_cast<std::int32_t>(AResultSet.size());
  } catch (...) {
    Finish();
    throw;
  }
}

void TKrnLoginChecker::OnPasswordChange(std::int32_t XO_id) {
  if (TKrnUpdateHandler* applier = KrnUpdateHandler.load())
    applier->PushMSG(kUserObjectCode, kPasswordChangedAction, "<ID>" + std::to_string(XO_id) + "</ID>", 0, 0);
}

bool TKrnLoginChecker::CheckUserLogin(const std::string& AUserLogin, const std::string& AUserPass,
                                      const std::string& ANewPass, TFbAttachment& AConnection,
                                      const TGuidBytes& AGuid, std::int32_t AProg, std::int32_t& XO_id,
                                      std::string& CheckResults, std::uint64_t AUserPIN,
                                      TLoginResultInfo& LoginStuff) {
  TKrnLoginChecker checker(AConnection);
  const bool result = checker.CheckLogin(AUserLogin, AUserPass, ANewPass, GuidToString(AGuid), AProg, XO_id,
                                         CheckResults, static_cast<std::int64_t>(AUserPIN));
  checker.Finish();
  LoginStuff = checker.fLoginStatus;
  return result;
}

bool TKrnLoginChecker::CheckUserLoginEnabled(const std::string& AUserLogin, const TGuidBytes& AGuid,
                                             std::int32_t AProg, TFbAttachment& AConnection,
                                             std::string& CheckResults, TLoginResultInfo& LoginStuff) {
  TKrnLoginChecker checker(AConnection);
  const bool result = checker.CheckLoginEnabled(AUserLogin, GuidToString(AGuid), AProg, CheckResults);
  checker.Finish();
  LoginStuff = checker.fLoginStatus;
  return result;
}

bool TKrnLoginChecker::xGetOperatorNameByKey(TFbAttachment& AConnection, std::int64_t keyAuth,
                                             std::string& UserLogin) {
  TKrnLoginChecker checker(AConnection);
  const bool result = checker.GetOperatorNameByKey(keyAuth, UserLogin);
  checker.Finish();
  return result;
}

}  // namespace qardoa::krn
