// The fixes of reaction actions, zones and reports.
// Each names its class, version and description; their changes are not built yet, so
// each run fails before anything is recorded.
#pragma once

#include "dbupdate/qrddbupdate/data_fix_product.h"

namespace qardoa::dbup {

// pending: Journal, zone and report fixes
inline constexpr TPendingFixClass TUpdateProgrammingList{"TUpdateProgrammingList", 37202701, "Меняем отчет лист программирования ИС (версия 2) с сохранением пользовательских изменений"};
// pending: Journal, zone and report fixes
inline constexpr TPendingFixClass TSanitationReactActions{"TSanitationReactActions", 38025, "базы для санации таблицы REACTION_GZ_ALARM_ACTION"};
// pending: Journal, zone and report fixes
inline constexpr TPendingFixClass TZonesShlFix{"TZonesShlFix", 38004401, "Добавляем zones для шлейфов однозонных приборов у которых их по какой-то причине нет"};

}  // namespace qardoa::dbup
