// Operator profiles and login data in the database: the profile and settings of an
// operator for a program, the check of a login for an operator change, and the one-day
// password.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// pending: database operations: client feeds, persons and imports
// The operator's profile and settings from USERS_PROFILES; false when the operator has no
// row. UpdateProfile is not applied yet.
bool xGetOperatorProfile(TDM_44& DM, std::int32_t ProgramCode, std::int32_t UserId, std::string& Profile,
                         std::string& Settings, const std::string& CallerName, bool UpdateProfile);

// pending: database operations: client feeds, persons and imports
// The operator of a name and password, or of a key (Key not 0), with profile, settings, id
// and login name; RunRight when the profile lets the operator run the program.
bool xCheckLoginData2(TDM_44& DM, std::int32_t ProgramCode, const std::string& UserName,
                      const std::string& Password, std::string& Profile, std::string& Settings,
                      std::string& UserText, std::int32_t& UserId, std::string& Login, bool& RunRight,
                      const std::string& CallerName, std::uint64_t Key);

// pending: database operations: client feeds, persons and imports
// The one-day password, removed once taken; false when none is stored. A test stores one.
bool GetOneDayPass(TDM_44& DM, std::string& Password);
void SetOneDayPass(std::string Password);

}  // namespace qardoa::krn
