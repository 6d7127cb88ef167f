#include "dbupdate/qrddbupdate/data_fix_factory.h"

#include "dbupdate/qrddbupdate/device_param_fixes.h"
#include "dbupdate/qrddbupdate/further_data_fixes.h"
#include "dbupdate/qrddbupdate/journal_zone_report_fixes.h"
#include "dbupdate/qrddbupdate/missing_param_completion.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/script_conversion_fix.h"
#include "dbupdate/qrddbupdate/user_role_group_fixes.h"
#include "framework/base/format.h"

namespace qardoa::dbup {

namespace {

template <const TPendingFixClass& Class>
std::unique_ptr<TAbstractProduct> MakePending(const TFixInputs& Inputs) {
  return std::make_unique<TPendingFix>(Class, Inputs);
}

// Compared in this order; the first equal key wins.
constexpr TFixKey FixKeys[] = {
    {"TIMEFAILTOALARM", &MakePending<TFixCheckingAfterCrash>},
    {"CHECKTIME", &MakePending<TFixCheckTime>},
    {"TIMEFAILTOALARM_MODULES", &MakePending<TFixArmZonesToAlertAfterAlarm_modules>},
    {"AUTOREARM_SARNIXBOARDS", &MakePending<TFixAutoRearmToOn_SarnixBoards>},
    {"ICCIDSIM", &MakePending<TFixParamIccid>},
    {"REMOVE_BEFOR_TAKING", &MakePending<TFixParamForOpSarnix>},
    {"SETALLARMSLAVETOALARM", &MakePending<TFixParamForHUB>},
    {"NMCMD_NMTIK", &MakePending<TFixParamSP>},
    {"PROFILE_GROUPS", &MakePending<TFixProfileGroup>},
    {"NEWMRR", &MakePending<TFixMrr>},
    {"BASECONTACTID_TACTIC", &MakePending<TFixContactId>},
    {"AFTER_CONVERSION", &MakePending<TFixSetAllParam>},
    {"SET_USER_ROLE_BY_RIGHT_PROFILE", &MakePending<TFixUserSetRole>},
    {"USERTERMINAL_ADDITIONALPHONE", &MakePending<TFixUserTerminal>},
    {"UPDATE_PROG_LIST_REPORT", &MakePending<TUpdateProgrammingList>},
    {"SET_PARAM_FAIL_DEV_DISARM_OFF", &MakePending<TSetParamFailDevDisArmOff>},
    {"SET_PARAM_FAIL_DEV_DISARM_ON", &MakePending<TSetParamFailDevDisArmOn>},
    {"SANITATION_REACT_ACTIONS", &MakePending<TSanitationReactActions>},
    {"DB_CLEAR_ARM_OPER", &MakePending<TDBClearARMOper>},
    {"VEKRA_PROP_INTOPSENSORS", &MakePending<TVekraPropIntOpSensors>},
    {"ZONES_SHL_FIX", &MakePending<TZonesShlFix>},
    {"VEKRA_PROP_SKDLOCKSTATE", &MakePending<TVekraPropSkdLockState>},
    {"TECH_SHL_PARAM_UPDATE", &MakePending<TTechShleifParamUpdate>},
    {"GROUP_KEY_STATE_PARAM_UPDATE", &MakePending<TVekraPropGroupKeyState>},
    {"SCRIPTS_PY2TO3", &MakePending<TScriptsPy2To3>},
    {"UPD_PARAM_IMEI_BOOTVER_ON_TEMPL", &MakePending<TUpdParamImeiBootVerOnTempl>},
    {"DROP_WRONG_011_BALANCE_VALUES", &MakePending<TDropWrong011BalanceValues>},
    {"FIX_ENCODING_IN_XML", &MakePending<TFixEncodingInXml>},
    {"REPLACE_ENCODING_IN_XML", &MakePending<TFixEncodingInXml2>},
    {"FIX_CODE_KEY", &MakePending<TFixCodeKey>},
    {"SYNC_DEV_TYPE", &MakePending<TFixSyncDevType>},
    {"SYNC_CARCARDS", &MakePending<TFixSyncCarCards>},
    {"FIX_112_PARAMS", &MakePending<TFix112Params>},
    {"FIX_PLATFORM_PARAM", &MakePending<TFixPlatformParam>},
    {"FIX_SRVINFO_PARAM", &MakePending<TFixSrvinfoParam>},
    {"SET_MONITORING_MODE", &MakePending<TSetMonitoringGuardMode>},
    {"SET_NEW_VEKRA_PARAMS", &MakePending<TSetNewVekraParams>},
    {"INIT_GRDTMLISTS", &MakePending<TInitGrdtmlists>},
    {"SET_VEKRA_GSM_MODEM_INFO", &MakePending<TSetVekraGSMModemInfo>},};
static_assert(std::size(FixKeys) == 39);

std::unique_ptr<TAbstractProduct> Make(std::span<const TFixKey> Keys, const std::string& Name,
                                       const TFixInputs& Inputs, bool& Found) {
  for (const TFixKey& K : Keys)
    if (Name == K.Key) {
      Found = true;
      return K.Make(Inputs);
    }
  return nullptr;
}

}  // namespace

std::span<const TFixKey> TFactory::Keys() noexcept { return FixKeys; }

std::unique_ptr<TAbstractProduct> TFactory::getObject(const std::string& aName) {
  try {
    bool Found = false;
    std::unique_ptr<TAbstractProduct> Fix = Make(FixKeys, aName, fIn, Found);
    if (!Found) Fix = Make(AdditionalFixKeys(), aName, fIn, Found);
    if (!Found) {
      fIn.addLog(Format(
          "В файле обновления найдена команда для модификации БД %s. Но объект не создан. о_О", aName));
      return nullptr;
    }
    fIn.addLog("В файле обновления найдена команда для модификации БД. Создаем объект " + Fix->ClassName());
    return Fix;
  } catch (...) {
    fIn.addErr("TFactory.getObject() -> " + ErrorMessage(std::current_exception()));
    return nullptr;
  }
}

}  // namespace qardoa::dbup
