#include "kernel/dbops/card_info.h"

#include <exception>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

constexpr std::size_t kCustInfoColumnChars = 100;

std::string InfoPlace(const TDM_44& DM, std::string_view Name) {
  return "Трэд(" + DM.thrname + ") Функция(TDM_44." + std::string(Name) + ")";
}

// The first Count characters of a UTF-8 text.
std::string FirstChars(const std::string& Text, std::size_t Count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if ((static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == Count) return Text.substr(0, i);
  }
  return Text;
}

void QueuePasswordAndXO(std::int32_t CardId, const std::string& Pass, std::int32_t XO_Id) {
  KrnQueueQuery("update AnotherCust set CUSTINDIVIDUALPASSWORD=?,CURRENTXOID=? where ID_CUST=?",
                {Pass, XO_Id, CardId});
}

}  // namespace

bool xGetCustStatusInfo(TDM_44& DM, std::int32_t custId, std::int32_t& status,
                        std::int32_t& statusext, TDateTime& StateDT) {
  try {
    TkrnCustsCh* cards = kcusts.load();
    return cards != nullptr && cards->Get_CustStates(custId, status, statusext, StateDT);
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xGetCustStatusInfo"), e.what());
  }
  return false;
}

std::int32_t xGetOpidByCustIdFromDB(TDM_44&, std::int32_t custId) {
  TkrnCustsCh* cards = kcusts.load();
  return cards != nullptr ? cards->Get_ObjIdByCustId(custId) : -1;
}

void xSavePasswordandXO(TDM_44& DM, std::int32_t CardId, const std::string& Password,
                        std::int32_t XO_Id, bool DoDropPassword, bool DoUpdateXO,
                        std::int32_t SavePrevPassMode) {
  if (!DoDropPassword && !DoUpdateXO) return;
  try {
    TkrnCustsCh* cards = kcusts.load();
    const std::int32_t holder =
        DoUpdateXO ? XO_Id : (cards != nullptr ? cards->Get_XO_Id(CardId) : -1);
    if (DoDropPassword) {
      if (cards != nullptr) cards->Set_Password(CardId, Password, holder, SavePrevPassMode);
      QueuePasswordAndXO(CardId, Password, holder);
      return;
    }
    if (cards != nullptr) {
      cards->Set_Password(CardId, cards->Get_Password(CardId), holder, SavePrevPassMode);
    }
    KrnQueueQuery(Format("update AnotherCust set CURRENTXOID=%d where ID_CUST=%d", holder, CardId));
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xSavePasswordandXO"), e.what());
  }
}

void xSimpleSavePasswordsAndXO(TDM_44& DM, std::int32_t CardId, std::int32_t XO_Id,
                               const std::string& Pass, const std::string& PrevPass) {
  try {
    TkrnCustsCh* cards = kcusts.load();
    if (cards != nullptr && cards->Set_PasswordsAndXO(CardId, Pass, PrevPass, XO_Id)) {
      QueuePasswordAndXO(CardId, Pass, XO_Id);
    }
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xSimpleSavePasswordsAndXO"), e.what());
  }
}

std::string xGetPassword(TDM_44& DM, std::int32_t CardId, bool GetLocally) {
  try {
    TkrnCustsCh* cards = kcusts.load();
    if (GetLocally && cards != nullptr) return cards->Get_Password(CardId);
    return DM.xGetStringValueTemplateFunc(
        Format("select CUSTINDIVIDUALPASSWORD from AnotherCust where ID_CUST=%d", CardId),
        "xGetPassword", "xGetPassword");
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xGetPassword"), e.what());
  }
  return {};
}

std::int32_t xGetPassXO(TDM_44&, std::int32_t CardId, std::string& Pass, std::string& PrevPass) {
  TkrnCustsCh* cards = kcusts.load();
  if (cards == nullptr) return -1;
  Pass = cards->Get_CurAndPrevPasswords(CardId, PrevPass);
  return cards->Get_XO_Id(CardId);
}

void xSetCustInfo(TDM_44& DM, std::int32_t Id_Cust, const std::string& CustInfo) {
  try {
    if (TkrnCustsCh* cards = kcusts.load()) cards->Set_CustInfo(Id_Cust, CustInfo);
    KrnQueueQuery("update AnotherCust set CUSTINFO=?,LASTCUSTUPDATE=? where ID_CUST=?",
                  {FirstChars(CustInfo, kCustInfoColumnChars), TFbValue::DateTime(KrnNow()),
                   Id_Cust});
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xSetCustInfo"), e.what());
  }
}

}  // namespace qardoa::krn
