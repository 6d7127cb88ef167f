// The fixes of device parameters stored in OBJECTS_PROPERTIES.DATA.
// Each names its class, version and description; their changes are not built yet, so
// each run fails before anything is recorded.
#pragma once

#include "dbupdate/qrddbupdate/data_fix_product.h"

namespace qardoa::dbup {

// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixCheckingAfterCrash{"TFixCheckingAfterCrash", 3715, "базы для удаления параметр \"Реакция на АН\" и добавить параметр \"Выполнять проверку\""};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixCheckTime{"TFixCheckTime", 3713, "базы для установки в 0 параметра Мобильных ТС \"Время проверки\""};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixArmZonesToAlertAfterAlarm_modules{"TFixArmZonesToAlertAfterAlarm_modules", 37121, "базы для установки в НЕТ параметра модулей \"Переводить в тревогу после аварии\""};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixAutoRearmToOn_SarnixBoards{"TFixAutoRearmToOn_SarnixBoards", 37128, "базы для установки в \"Да\" параметра плат ЛПЗ, ЛПП \"Авт. брат взятые после устранения аварии\""};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixParamIccid{"TFixParamIccid", 37145, "базы для добавления в параметры приборов \"ICCIDSIM1/2 и TRELX_ICCIDSIM1/2\""};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixParamForOpSarnix{"TFixParamForOpSarnix", 37191, "базы для установки в \"Да\" параметра Сарниксовских приборов \"Снимать перед взятием из тревоги\""};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixParamForHUB{"TFixParamForHUB", 37168, "базы для установки в \"Да\" параметра всех концентраторов \"Переводить все взятые ответчики в тревогу при аварии связи\""};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixParamSP{"TFixParamSP", 37176, "базы для изменения параметров всех СП \"Кол-во попыток\" и \"Интервал передачи\""};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixMrr{"TFixMrr", 371812, "базы для изменения \"шлейфов-реле на выход-реле у мрр03\""};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixContactId{"TFixContactId", 37187, "базы для установки в \"Ручной\" параметра Базы ContactID \"Вид диапазона\""};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TFixUserTerminal{"TFixUserTerminal", 3721, "базы для добавления параметра \"Телефоны GSM-оповещения\" Абонентскому терминалу"};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TSetParamFailDevDisArmOff{"TSetParamFailDevDisArmOff", 37202702, "SET_PARAM_FAIL_DEV_DISARM_OFF\" | SETALARMBRANCHFAILEDWHENDISARM | \"0\" | 37202702 | \"= 157"};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TSetParamFailDevDisArmOn{"TSetParamFailDevDisArmOn", 37202703, "SET_PARAM_FAIL_DEV_DISARM_ON\" | SETALARMBRANCHFAILEDWHENDISARM | \"1\" | 37202703 | \"= 157"};
// pending: Device parameter fixes
inline constexpr TPendingFixClass TVekraPropIntOpSensors{"TVekraPropIntOpSensors", 38004101, "Для приборов серии Кардо-А-Векра добавляем в БД свойство INTOPSENSORS"};

}  // namespace qardoa::dbup
