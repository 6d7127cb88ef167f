// The further data fixes of device parameters, templates and tables.
// Each names its class, version and description; their changes are not built yet, so
// each run fails before anything is recorded.
#pragma once

#include "dbupdate/qrddbupdate/data_fix_product.h"

namespace qardoa::dbup {

// pending: Further data fixes
inline constexpr TPendingFixClass TVekraPropSkdLockState{"TVekraPropSkdLockState", 38004402, "Для приборов серии Кардо-А-Векра добавляем в БД свойство SKDLOCKSTATE"};
// pending: Further data fixes
inline constexpr TPendingFixClass TTechShleifParamUpdate{"TTechShleifParamUpdate", 38005101, "Для технологических шлейфов обновляем значение параметра \"Помещать в тревоги\""};
// pending: Further data fixes
inline constexpr TPendingFixClass TVekraPropGroupKeyState{"TVekraPropGroupKeyState", 38005501, "Для приборов серии Кардо-А-Векра добавляем в БД свойство GROUP_KEY_STATE"};
// pending: Further data fixes
inline constexpr TPendingFixClass TUpdParamImeiBootVerOnTempl{"TUpdParamImeiBootVerOnTempl", 38006001, "Делаем параметры imei и bootver только для чтения"};
// pending: Further data fixes
inline constexpr TPendingFixClass TDropWrong011BalanceValues{"TDropWrong011BalanceValues", 38006301, "Удаляем ошибочные значения баланса SIM-карт GSM-приборов"};
// pending: Further data fixes
inline constexpr TPendingFixClass TFixEncodingInXml{"TFixEncodingInXml", 38008701, "Изменяем значение encoding в xml"};
// pending: Further data fixes
inline constexpr TPendingFixClass TFixEncodingInXml2{"TFixEncodingInXml2", 38008801, "Принудительно изменяем значение encoding в xml"};
// pending: Further data fixes
inline constexpr TPendingFixClass TFixCodeKey{"TFixCodeKey", 38009001, "Меняем местами ключ код в таблице zone_xo_key"};
// pending: Further data fixes
inline constexpr TPendingFixClass TFixSyncDevType{"TFixSyncDevType", 38009501, "Устраняем различия между типами в таблицах OBJECTS_PROPERTIES и OBJECTS"};
// pending: Further data fixes
inline constexpr TPendingFixClass TFixSyncCarCards{"TFixSyncCarCards", 38100801, "Синхронизация таблицы CARCARD и поля ID_CARCARD параметров устройства"};
// pending: Further data fixes
inline constexpr TPendingFixClass TFix112Params{"TFix112Params", 38100802, "Отключаем частные настройки для работы с Системой 112"};
// pending: Further data fixes
inline constexpr TPendingFixClass TFixPlatformParam{"TFixPlatformParam", 38200401, "параметров устройств для инициализации параметра \"Платформа\" в соответствии с шаблоном"};
// pending: Further data fixes
inline constexpr TPendingFixClass TFixSrvinfoParam{"TFixSrvinfoParam", 38200402, "параметров устройств для инициализации параметра \"Информация о сервере\" в соответствии с шаблоном"};
// pending: Further data fixes
inline constexpr TPendingFixClass TSetMonitoringGuardMode{"TSetMonitoringGuardMode", 38300001, " Устанавливаем \"Мониторинг\" как способ охраны для всех приборов, и также по умолчанию"};
// pending: Further data fixes
inline constexpr TPendingFixClass TSetNewVekraParams{"TSetNewVekraParams", 38200801, " Добавляем параметры INFO, SN1, SN2, KOD для всех приборов серии Кардо-А-Векра"};
// pending: Further data fixes
inline constexpr TPendingFixClass TInitGrdtmlists{"TInitGrdtmlists", 38300002, " Добавляем списки для подсчета времени охраны"};
// pending: Further data fixes
inline constexpr TPendingFixClass TSetVekraGSMModemInfo{"TSetVekraGSMModemInfo", 38300003, " Добавляем тип GSM-модема и версию ПО для всех приборов серии Кардо-А-Векра"};

}  // namespace qardoa::dbup
