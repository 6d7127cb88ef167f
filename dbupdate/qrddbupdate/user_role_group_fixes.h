// The fixes of user profiles, roles and groups.
// Each names its class, version and description; their changes are not built yet, so
// each run fails before anything is recorded.
#pragma once

#include "dbupdate/qrddbupdate/data_fix_product.h"

namespace qardoa::dbup {

// pending: User, role and group fixes
inline constexpr TPendingFixClass TFixProfileGroup{"TFixProfileGroup", 37181, "базы для добавления \"профиля группы\""};
// pending: User, role and group fixes
inline constexpr TPendingFixClass TFixUserSetRole{"TFixUserSetRole", 37200101, "Устанавливаем роли пользователей по правам из профиля"};
// pending: User, role and group fixes
inline constexpr TPendingFixClass TDBClearARMOper{"TDBClearARMOper", 38003501, "Очищаем БД от профилей и настроек для АРМ Оператора"};

}  // namespace qardoa::dbup
