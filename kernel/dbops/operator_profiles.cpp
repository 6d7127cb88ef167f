#include "kernel/dbops/operator_profiles.h"

#include <exception>
#include <mutex>
#include <optional>

#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/stored_passwords.h"
#include "kernel/globals/request_texts.h"

namespace qardoa::krn {

namespace {

struct TOneDayPass {
  std::mutex Lock;
  std::optional<std::string> Password;
};

TOneDayPass& OneDayPass() {
  static TOneDayPass pass;
  return pass;
}

// Reads one user row of Sql (bound :V): id, name, stored password, profile, settings.
bool ReadUser(TDM_44& DM, const std::string& Sql, const TFbValue& Value, std::int32_t& Id, std::string& Name,
              std::string& Stored, std::string& Profile, std::string& Settings) {
  TKrnQuery& q = DM.xROQuery;
  if (!DM.StartTransaction(q)) return false;
  q.SetSQL(Sql);
  q.SetParam("V", Value);
  q.Run(true);
  const bool found = !q.Eof();
  if (found) {
    Id = q.Field(0).AsInteger();
    Name = q.Field(1).AsString();
    Stored = q.Field(2).AsString();
    Profile = q.Field(3).AsString();
    Settings = q.Field(4).AsString();
  }
  q.Close();
  DM.CommitTransaction(q);
  return found;
}

}  // namespace

// pending: database operations: client feeds, persons and imports
bool xGetOperatorProfile(TDM_44& DM, std::int32_t, std::int32_t UserId, std::string& Profile, std::string& Settings,
                         const std::string& CallerName, bool) {
  Profile.clear();
  Settings.clear();
  try {
    std::int32_t id = 0;
    std::string name, stored;
    return ReadUser(DM, "select ID_XO, NAME, PASSWD, PROFILE, SETTINGS from USERS_PROFILES where ID_XO = :V",
                    UserId, id, name, stored, Profile, Settings);
  } catch (const std::exception& E) {
    KrnLogError(CallerName + " --> xGetOperatorProfile", E.what());
    return false;
  }
}

// pending: database operations: client feeds, persons and imports
bool xCheckLoginData2(TDM_44& DM, std::int32_t ProgramCode, const std::string& UserName,
                      const std::string& Password, std::string& Profile, std::string& Settings,
                      std::string& UserText, std::int32_t& UserId, std::string& Login, bool& RunRight,
                      const std::string& CallerName, std::uint64_t Key) {
  Profile.clear();
  Settings.clear();
  UserText.clear();
  Login.clear();
  UserId = -1;
  RunRight = false;
  try {
    std::int32_t id = -1;
    std::string name, stored;
    const bool found =
        Key != 0 ? ReadUser(DM,
                            "select up.ID_XO, up.NAME, up.PASSWD, up.PROFILE, up.SETTINGS from USERS_PROFILES up, "
                            "xo_keys xk where up.id_xo = xk.id_xo and xk.xo_key = :V",
                            static_cast<std::int64_t>(Key), id, name, stored, Profile, Settings)
                 : ReadUser(DM, "select ID_XO, NAME, PASSWD, PROFILE, SETTINGS from USERS_PROFILES where NAME = :V",
                            UserName, id, name, stored, Profile, Settings);
    if (!found || id <= 0 || (Key == 0 && HexStrToRawStr(stored) != Password)) {
      Profile.clear();
      Settings.clear();
      return false;
    }
    UserId = id;
    Login = name;
    UserText = name;
    std::string rights = Profile, fragment;
    SetProgramRunRight(ProgramCode, rights, fragment, RunRight);
    return true;
  } catch (const std::exception& E) {
    KrnLogError(CallerName + " --> xCheckLoginData2", E.what());
    return false;
  }
}

// pending: database operations: client feeds, persons and imports
bool GetOneDayPass(TDM_44&, std::string& Password) {
  std::lock_guard lock(OneDayPass().Lock);
  if (!OneDayPass().Password) return false;
  Password = *OneDayPass().Password;
  OneDayPass().Password.reset();
  return true;
}

void SetOneDayPass(std::string Password) {
  std::lock_guard lock(OneDayPass().Lock);
  OneDayPass().Password = std::move(Password);
}

}  // namespace qardoa::krn
