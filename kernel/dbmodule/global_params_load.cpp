// The start-up read of the global operating parameters from PR_PARAMS into the values of
// the parameter table, with a warning line for every stored value that is empty or does
// not convert.
#include <exception>
#include <optional>
#include <string>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {

namespace {

// The label of a parameter for its warning line.
std::string ParamWarningLabel(TDM_44& Dm, std::int32_t Id) {
  Dm.Exec_Query(Dm.xROQuery, "select label from pr_params where id=" + std::to_string(Id), true, true);
  const std::string label = Dm.xROQuery.Eof() ? std::string() : Dm.xROQuery.Field(0).AsString();
  if (!label.empty()) return label;
  return "<id=" + std::to_string(Id) + ">";
}

void AddParamWarning(std::string& Warnings, const std::string& Label, const std::string& Stored,
                     std::string_view Default) {
  if (!Warnings.empty()) Warnings += ";\r\n";
  Warnings += "  - Для параметра \"" + Label + "\" значение \"" + (Stored.empty() ? "<NULL>" : Stored) +
              "\" является некорретным, вместо него взято значение по умолчанию \"" + std::string(Default) + "\"";
}

}  // namespace

bool TDM_44::xGetAllQardoGlobalParams(std::string& Errors, const std::string& PreviosFunction) {
  Errors.clear();
  if (!StartTransaction(xROQuery)) {
    Errors = RuleATransactionProblem();
    return false;
  }
  bool ok = true;
  try {
    for (const TGlobalParamDef& def : GlobalParamsOfRule(TParamRule::A)) {
      Exec_Query(xROQuery, RuleASql(def.Id), true, true);
      std::optional<std::string> stored;
      if (!xROQuery.Eof()) stored = xROQuery.Field(0).AsString();
      TParamProblems problems;
      bool handed = false;
      ApplyRuleA(def, stored, problems, &handed);
      if (stored.has_value() && (stored->empty() || !problems.Empty())) {
        const std::string shown = def.Id == 594 ? std::string("***") : *stored;
        AddParamWarning(Errors, ParamWarningLabel(*this, def.Id), stored->empty() ? std::string() : shown,
                        def.Absent);
      }
      if (def.Id == 586) ppSetEnableReact112(handed, PreviosFunction + ";xGetAllQardoGlobalParams");
    }
  } catch (const std::exception& E) {
    ok = false;
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xGetAllQardoGlobalParams)  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  return ok;
}

bool TDM_44::xInitTacticsParams(const std::string& PreviosFunction) {
  if (!StartTransaction(xROQuery)) return false;
  bool found = false;
  try {
    Exec_Query(xROQuery, "select id,ncn from objects where ncntype = 243", true, true);
    std::atomic<std::int32_t>* const tactics[] = {&TacticArmAtOnceId, &TacticArmAfterExitId, &TacticArmWithDelayId};
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const std::int32_t ncn = xROQuery.FieldByName("NCN").IsNull() ? 0 : xROQuery.FieldByName("NCN").AsInteger();
      if (ncn < 1 || ncn > 3) continue;
      tactics[ncn - 1]->store(xROQuery.FieldByName("ID").AsInteger());
      found = true;
    }
  } catch (const std::exception& E) {
    KrnLogError("Функция(TDM_44.xInitTacticsParams)  Ошибка:", std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  return found;
}

void TDM_44::xReadDamage2AlarmParam(const std::string& PreviosFunction) {
  if (!StartTransaction(xROQuery)) return;
  try {
    Exec_Query(xROQuery, RuleASql(26), true, true);
    std::int32_t value = 0;
    parDamage2Alarm.store(!xROQuery.Eof() && TryStrToInt32(xROQuery.Field(0).AsString(), value) && value == 1);
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xReadDamage2AlarmParam)  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
}

}  // namespace qardoa::krn
