// Lookups for the interpreter, the channels, the request server and the card feeds: a key
// holder's passport data, a branch's guard mask, the cards of a customer group, report
// blanks, and the short contract and pause text of a card.
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/date_labels.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kDeviceType = 157;
constexpr const char* kUnavailable = "Временно недоступно";
constexpr const char* kNotGiven = "Не указано";
// Lines of the hint are separated by these four characters, never by control characters.
constexpr const char* kHintLine = "/r/n";

std::string ShortDate(TDateTime Value) { return FormatDateTimeWith("dd.mm.yy", Value, KrnFormatSettings); }

// " c <start>" and " по <finish>", each only for a date that is present.
std::string PeriodText(TDateTime Start, TDateTime Finish) {
  std::string text;
  if (Start > 0) text += " c " + ShortDate(Start);
  if (Finish > 0) text += " по " + ShortDate(Finish);
  return text;
}

}  // namespace

void TDM_44::getPassportDataFromDB(std::int32_t id, std::string& passportS, std::string& passportN,
                                   std::string& passportAgency, std::string& passportDate) {
  passportS.clear();
  passportN.clear();
  passportAgency.clear();
  passportDate.clear();
  if (!DbConnected()) {
    passportS = passportN = passportAgency = passportDate = kUnavailable;
    return;
  }
  try {
    if (StartTransaction(xROQuery)) {
      Exec_Query(xROQuery,
                 Format("select CERTIFICATESERIES, CERTIFICATENUM, CERTIFICATESTART, LABELS.LABEL as ALABEL from XO  "
                        "left join LABELS on LABELS.ID=CERTIFICATEAGENCY where ID_XO=%d",
                        id),
                 true, false);
      if (xROQuery.Eof()) {
        passportS = passportN = passportAgency = passportDate = kNotGiven;
      } else {
        passportS = xROQuery.FieldByName("CERTIFICATESERIES").AsString();
        passportN = xROQuery.FieldByName("CERTIFICATENUM").AsString();
        const TFbField start = xROQuery.FieldByName("CERTIFICATESTART");
        passportDate = start.IsNull() ? std::string(kNotGiven) : DateTimeToKrnStr(start.AsDateTime());
        const TFbField agency = xROQuery.FieldByName("ALABEL");
        passportAgency = agency.IsNull() ? std::string(kNotGiven) : agency.AsString();
      }
    }
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("getPassportDataFromDB"), E.what());
  }
  CommitTransaction(xROQuery);
}

std::uint32_t TDM_44::xGetBranchMask(std::int32_t OP_Id) {
  std::uint32_t mask = 0;
  try {
    TkrnObjCh* objs = kc.load();
    TKrnConfigTreeNodeRec2 node{};
    if (objs == nullptr || !objs->Get_ObjectById2(OP_Id, &node, fOwnerThreadName) || node.id != OP_Id) return 0;
    const bool zones = objs->Get_ZonesPresent(OP_Id);
    for (const std::int32_t childId : objs->Get_ChildsIdsByObjID(OP_Id, false, fOwnerThreadName)) {
      TKrnConfigTreeNodeRec2 child{};
      if (!objs->Get_ObjectById2(childId, &child, fOwnerThreadName) || child.id != childId) continue;
      std::int32_t bitNo = 0;
      if (zones) {
        if (child.objType == kDeviceType) continue;
        bitNo = child.LA - 1;
      } else {
        if (child.objType != kDeviceType) continue;
        bitNo = child.LA;
      }
      std::int32_t state = 0;
      std::int32_t stateEx = 0;
      TDateTime when = 0;
      if (!xGetCustStatusInfo(*this, child.cust_id, state, stateEx, when)) continue;
      const bool guarded = (state == 7 && stateEx == 49) || (state == 2 && stateEx != 6 && stateEx != 50);
      if (guarded && bitNo >= 0 && bitNo <= 31) mask |= std::uint32_t{1} << bitNo;
    }
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xGetBranchMask"), E.what());
  }
  return mask;
}

void TDM_44::xGetGroupCardByBaseCard(std::int32_t tCardId, std::vector<std::pair<std::string, std::int32_t>>* List) {
  if (List == nullptr) return;
  try {
    const std::int64_t group =
        xGetIntValueTemplateFunc(Format("select id_group from grouptable where id_basecust=%d", tCardId),
                                 "TDM_44.xGetGroupCardByBaseCard", "");
    List->clear();
    if (group > 0 && StartTransaction(xROQuery2)) {
      Exec_Query(xROQuery2, Format("select id_cust from anothercust where group_id=%d", group), true, true);
      for (; !xROQuery2.Eof(); xROQuery2.Next()) {
        const std::int32_t card = static_cast<std::int32_t>(xROQuery2.Field(0).AsInt64());
        List->emplace_back(std::to_string(card), card);
      }
    }
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xGetGroupCardByBaseCard"), E.what());
  }
  CommitTransaction(xROQuery2);
}

bool TDM_44::xGetFR3BlankFromDB(std::int32_t ID_REPORT, std::string& as1) {
  if (ID_REPORT <= 0) return false;
  bool result = false;
  try {
    if (!StartTransaction(xROQuery2)) return false;
    Exec_Query(xROQuery2, Format("SELECT REPORT FROM REPORTS_FILES WHERE ID_REPORT = %d", ID_REPORT), true, false);
    if (!xROQuery2.Eof() && !xROQuery2.Field(0).IsNull()) as1 = xROQuery2.Field(0).AsString();
    result = true;
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xGetFR3BlankFromDB"), E.what());
    result = false;
  }
  CommitTransaction(xROQuery2);
  return result;
}

bool TDM_44::xGetFR3BlanksListByTypeFromDB(std::int32_t FORM_TYPE, std::string& as1) {
  if (FORM_TYPE <= 0) return false;
  bool result = false;
  try {
    as1.clear();
    if (!StartTransaction(xROQuery2)) return false;
    Exec_Query(xROQuery2,
               Format("SELECT REPORTS_FILES.id_report FROM REPORTS_FILES JOIN REPORTS_OPERATIVE ON "
                      "REPORTS_FILES.id_report=REPORTS_OPERATIVE.or_report WHERE REPORTS_FILES.FORM_TYPE = %d",
                      FORM_TYPE),
               true, false);
    const std::int64_t operative = xROQuery2.Eof() ? -1 : xROQuery2.Field(0).AsInt64();
    Exec_Query(xROQuery2, Format("SELECT ID_REPORT, REPORT_TITLE FROM REPORTS_FILES WHERE FORM_TYPE = %d", FORM_TYPE),
               true, true);
    as1 = "<BLANKS_LIST>";
    for (; !xROQuery2.Eof(); xROQuery2.Next()) {
      const TFbField id = xROQuery2.FieldByName("ID_REPORT");
      const TFbField title = xROQuery2.FieldByName("REPORT_TITLE");
      as1 += "<BLANK><ID_REPORT>" + id.AsString() + "</ID_REPORT><REPORT_TITLE>" +
             XMLEscapeAngles(title.IsNull() ? std::string() : title.AsString()) + "</REPORT_TITLE>";
      if (id.AsInt64() == operative) as1 += "<CURRENT_REPORT>0</CURRENT_REPORT>";
      as1 += "</BLANK>";
    }
    as1 += "</BLANKS_LIST>";
    result = true;
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xGetFR3BlanksListByypeFromDB"), E.what());
    result = false;
  }
  CommitTransaction(xROQuery2);
  return result;
}

std::string TDM_44::xGetContractPauseAndActiveInfo(std::int32_t Id_Cust, std::string& hintInfo) {
  hintInfo.clear();
  try {
    TkrnCustsCh* custs = kcusts.load();
    if (custs == nullptr) return {};
    std::int32_t dogId = 0;
    bool custPaused = false;
    bool contractPaused = false;
    bool supportPaused = false;
    TDateTime custStart = 0, custFinish = 0, contractStart = 0, contractFinish = 0, supportStart = 0,
              supportFinish = 0;
    custs->Get_PauseParams(Id_Cust, dogId, custPaused, custStart, custFinish, contractPaused, contractStart,
                           contractFinish, supportPaused, supportStart, supportFinish);

    const bool byInterval = parUseDateTimeIntervalForBlockedContracts.load();
    struct TPause {
      std::int32_t Kind;
      bool On;
      TDateTime Start;
      TDateTime Finish;
    };
    const TPause pauses[] = {{1, dogId > 0 && contractPaused, contractStart, contractFinish},
                             {2, custPaused, custStart, custFinish},
                             {3, supportPaused, supportStart, supportFinish}};
    const TPause* current = nullptr;
    for (const TPause& p : pauses)
      if (p.On && (!byInterval || IsTodayInPeriod(p.Start, p.Finish))) {
        current = &p;
        break;
      }

    TKrnDogRec dog{};
    const bool found = dogId >= 1 && custs->Get_Dog(dogId, dog);
    std::string number;
    if (found) {
      number = dog.GetSTRDOGNUM();
      const std::string letters = dog.GetCUSTLITDOGNUM();
      if (!letters.empty()) number = number.empty() ? letters : number + " " + letters;
    }
    const std::string prefix = number.empty() ? std::string() : "№" + number + " ";

    std::string state;
    if (current != nullptr) {
      state = current->Kind == 1 ? "Приостановлен" : current->Kind == 2 ? "Приостановка" : "Приостановка по обслуживанию";
    } else if (found && dog.CONTRACTISACTIVE == 1) {
      state = "Заключен";
      if (parShowDogRegDate.load() && dog.CUSTSTARTDATE > 0) state += " (" + ShortDate(dog.CUSTSTARTDATE) + ")";
      const TDateTime renewal = dog.CUSTRESTARTDATE;
      if (parShowWarningIfDogIsNotProlonged.load()) {
        if (renewal > 0 && renewal >= parDogProlongationDate.load()) {
          state += ". Перезаключен";
          if (parShowDateProlonged.load()) state += " (" + ShortDate(renewal) + ")";
        } else if (renewal < parDogProlongationDate.load()) {
          state = "НЕ перезаключен!";
        }
      } else if (renewal > 0 && parShowDateProlonged.load()) {
        state += ". Перезаключен (" + ShortDate(renewal) + ")";
      }
    } else if (found) {
      if (parShowWarningIfDogIsNotActive.load()) state = "НЕ заключен";
    } else if (parShowWarningIfDogIsNotActive.load()) {
      state = "НЕ указан";
    }
    if (current != nullptr && byInterval) state += PeriodText(current->Start, current->Finish);
    const std::string result = prefix + state;

    hintInfo = result + kHintLine;
    if (found) {
      hintInfo += std::string(kHintLine) + "Номер договора: " + number +
                  (dog.CONTRACTISACTIVE == 1 ? " (заключен)" : " (НЕ заключен)");
      hintInfo += std::string(kHintLine) + FormatDateWithLabel("Дата заключения: ", dog.CUSTSTARTDATE) + kHintLine +
                  FormatDateWithLabel("Дата окончания: ", dog.CUSTEXPIRATIONDATE) + kHintLine +
                  FormatDateWithLabel("Дата перезаключения: ", dog.CUSTRESTARTDATE);
    }
    std::string pauseLines;
    if (found && contractPaused)
      pauseLines += std::string(kHintLine) + "  по договору:" + PeriodText(contractStart, contractFinish);
    if (custPaused) pauseLines += std::string(kHintLine) + "  по карточке:" + PeriodText(custStart, custFinish);
    if (supportPaused)
      pauseLines += std::string(kHintLine) + "  обслуживания:" + PeriodText(supportStart, supportFinish);
    if (pauseLines.empty()) pauseLines = std::string(kHintLine) + "  <не указано>";
    hintInfo += std::string(kHintLine) + "Приостановки: " + pauseLines;
    return result;
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xGetContractPauseAndActiveInfo"), E.what());
    return {};
  }
}

}  // namespace qardoa::krn
