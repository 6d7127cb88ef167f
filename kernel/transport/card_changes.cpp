#include "kernel/transport/card_changes.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/applier_feed_operations.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/notify_kinds.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/transport/change_dispatch.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/link_sends.h"
#include "kernel/transport/update_handler.h"
#include "kernel/webclient/wardex_notices.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kCardWorkstationCodes[] = {4, 24, 25, 29, 30};
constexpr const char* kCaller = "krn_Update.DoUpdateQardoObject";

bool CardHas(const std::string& Xml, const char* Tag) { return XMLNodeAssigned(Xml, Tag); }
std::int32_t CardInt(const std::string& Xml, const char* Tag, std::int32_t Default = -1) {
  return GetValueFromXML(Xml, Tag, Default);
}

// The positive number of the next Tag element, taken out of Text; false at the end of the
// list or at an element that holds no number.
bool TakeInt(std::string& Text, const char* Tag, std::int32_t& Value) {
  std::string item;
  return TakeItem(Text, Tag, item) && TryStrToInt32(TrimBlanks(item), Value);
}

}  // namespace

void TKrnSCGNotice::SetLabel(const std::string& Text) {
  std::string bytes;
  TryStrToCodepage(Text, bytes, false);
  if (bytes.size() > 100) bytes.resize(100);
  Label.fill(0);
  Label[0] = static_cast<std::uint8_t>(bytes.size());
  std::memcpy(Label.data() + 1, bytes.data(), bytes.size());
}

void loadAddressUpdFromXML(TKrnAdressTableRec& A, const std::string& Item) {
  try {
    if (CardHas(Item, "ID_OWNER")) A.ID_OWNER = CardInt(Item, "ID_OWNER");
    if (CardHas(Item, "OWNER_TYPE")) A.OWNER_TYPE = CardInt(Item, "OWNER_TYPE");
    if (CardHas(Item, "ADDRESS_TYPE")) A.ADDRESS_TYPE = CardInt(Item, "ADDRESS_TYPE");
    if (CardHas(Item, "ID_STREET")) A.ID_STREET = CardInt(Item, "ID_STREET");
    if (CardHas(Item, "ID_SETTL")) A.ID_SETTL = CardInt(Item, "ID_SETTL");
    if (CardHas(Item, "HOUSE_NUM")) A.SetHOUSE_NUM(GetValueFromXML(Item, "HOUSE_NUM"));
    if (CardHas(Item, "BUILDING")) A.SetBUILDING(GetValueFromXML(Item, "BUILDING"));
    if (CardHas(Item, "KORPUS")) A.SetKORPUS(GetValueFromXML(Item, "KORPUS"));
    if (CardHas(Item, "BLOK_SECTION")) A.SetBLOK_SECTION(GetValueFromXML(Item, "BLOK_SECTION"));
    if (CardHas(Item, "FLAT_NUM")) A.SetFLAT_NUM(GetValueFromXML(Item, "FLAT_NUM"));
    if (CardHas(Item, "FIAS_ID")) A.SetFIAS_ID(GetValueFromXML(Item, "FIAS_ID"));
    if (CardHas(Item, "GAR_ID")) A.GAR_ID = StrToInt64OrDefault(TrimBlanks(GetValueFromXML(Item, "GAR_ID")), 0);
  } catch (const std::exception& E) {
    KrnLogError("TKrnUpdateHandler.loadAddressUpdFromXML", E.what());
  }
}

void loadPhoneUpdFromXML(TKrnPhoneRec& P, const std::string& Item) {
  try {
    if (CardHas(Item, "ID_OWNER")) P.ID_OWNER = CardInt(Item, "ID_OWNER");
    if (CardHas(Item, "OWNER_TYPE")) P.OWNER_TYPE = static_cast<std::int16_t>(CardInt(Item, "OWNER_TYPE"));
    if (CardHas(Item, "PHONE_TYPE")) P.PHONE_TYPE = static_cast<std::int16_t>(CardInt(Item, "PHONE_TYPE"));
    if (CardHas(Item, "PHONE")) P.SetPhone(GetValueFromXML(Item, "PHONE"));
    if (CardHas(Item, "COMMENT")) P.SetCOMMENT(GetValueFromXML(Item, "COMMENT"));
    if (CardHas(Item, "CODE")) P.CODE = CardInt(Item, "CODE", 0);
  } catch (const std::exception& E) {
    KrnLogError("TKrnUpdateHandler.loadPhoneUpdFromXML", E.what());
  }
}

void loadDogUpdFromXML(TKrnDogRec& D, const std::string& Item) {
  try {
    // The record is packed: its dates are read and written by value.
    const auto date = [&](const char* Tag, TDateTime Old) {
      return CardHas(Item, Tag) ? StrToDateTimeKrn(TrimBlanks(GetValueFromXML(Item, Tag))) : Old;
    };
    if (CardHas(Item, "DOG_NUM")) D.DOGNUM = CardInt(Item, "DOG_NUM");
    D.CUSTSTARTDATE = date("START_DATE", D.CUSTSTARTDATE);
    D.CUSTRESTARTDATE = date("RESTART_DATE", D.CUSTRESTARTDATE);
    D.CUSTEXPIRATIONDATE = date("EXPIRATION_DATE", D.CUSTEXPIRATIONDATE);
    D.PAUSESTARTDATE = date("PAUSE_START", D.PAUSESTARTDATE);
    D.PAUSEFINISHDATE = date("PAUSE_FINISH", D.PAUSEFINISHDATE);
    if (CardHas(Item, "IS_ACTIVE")) D.CONTRACTISACTIVE = static_cast<std::int16_t>(CardInt(Item, "IS_ACTIVE"));
    if (CardHas(Item, "IS_PAUSED")) D.CONTRACTISPAUSED = static_cast<std::int16_t>(CardInt(Item, "IS_PAUSED"));
    if (CardHas(Item, "LIT_DOG_NUM")) D.SetCUSTLITDOGNUM(GetValueFromXML(Item, "LIT_DOG_NUM"));
    if (CardHas(Item, "STR_DOG_NUM")) D.SetSTRDOGNUM(GetValueFromXML(Item, "STR_DOG_NUM"));
  } catch (const std::exception& E) {
    KrnLogError("TKrnUpdateHandler.loadDogUpdFromXML", E.what());
  }
}

// --- Customer cards (3).

void ApplyCardChange(TChangeMsg& M) {
  if (M.DM == nullptr) return;
  if (M.actCode == 8) {
    const std::string info = GetValueFromXML(M.Text, "INFO_CLIENT");
    std::int32_t id = 0;
    while (TakeInt(M.Text, "ID_CUST", id))
      if (id > 0) M.DM->xCustModifyOrAdd(id, "TKrnUpdateHandler.Execute->qrdObjCust->actCode", false, false);
    const std::int32_t cust = CardInt(info, "CLIENT_CUST_ID");
    const std::int32_t link = CardInt(info, "CLIENT_LINK");
    if (cust > 0 && link > 0)
      SendXmlDataToClientByLink(xBuildXmlCustInfoByCustId(*M.DM, cust), static_cast<std::uint64_t>(link), false);
    return;
  }
  if (M.Text == "<ALL>") {
    M.DM->xCustModifyOrAdd_All("TKrnUpdateHandler.Execute->qrdActMassUpd-><ALL>");
    return;
  }
  if (!M.DM->StartTransaction(M.DM->xROQuery)) return;
  std::int32_t id = 0;
  while (M.Text.find("<ID_CUST>") != std::string::npos && TakeInt(M.Text, "ID_CUST", id))
    if (id > 0) M.DM->xCustModifyOrAdd(id, "TKrnUpdateHandler.Execute->qrdActMassUpd", true, false);
  M.DM->CommitTransaction(M.DM->xROQuery);
}

// --- Addresses (9).

namespace {

void RefreshLabel(TChangeMsg& M, std::int32_t Id) {
  if (M.DM != nullptr && Id > 0) xUpdateLabelsLabelFromDb(*M.DM, Id, false);
}

void AddressAdd(TChangeMsg& M, TkrnCustsCh& Custs, const std::string& Xml, bool WithSettlement) {
  const std::int32_t id = CardInt(Xml, "ID_ADDRESS");
  const std::int32_t owner = CardInt(Xml, "ID_OWNER");
  const std::int32_t ownerType = CardInt(Xml, "OWNER_TYPE");
  const std::int32_t addrType = CardInt(Xml, "ADDRESS_TYPE");
  if (owner > 0 && ownerType < 1 && addrType < 1 && M.DM != nullptr) xAddAddressFromDbByOwner(*M.DM, owner, false);
  if (owner <= 0 || ownerType <= 0 || addrType <= 0) return;
  RefreshLabel(M, CardInt(Xml, "ID_STREET"));
  if (WithSettlement) RefreshLabel(M, CardInt(Xml, "ID_SETTL"));
  if (id <= 0) return;
  TKrnAdressTableRec a{};
  a.ID_ADDRESS = id;
  a.ID_OWNER = owner;
  a.OWNER_TYPE = ownerType;
  a.ADDRESS_TYPE = addrType;
  a.ID_STREET = -1;
  a.ID_SETTL = -1;
  loadAddressUpdFromXML(a, Xml);
  Custs.AddAddress(a, M.H.NameThr());
}

}  // namespace

void ApplyAddressChange(TChangeMsg& M) {
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr) return;
  std::string item;
  switch (M.actCode) {
    case 4:
      AddressAdd(M, *custs, M.Text, true);
      break;
    case 5:
      while (TakeItem(M.Text, "ADDRESS", item)) AddressAdd(M, *custs, item, false);
      break;
    case 6: {
      const std::int32_t id = CardInt(M.Text, "ID_ADDRESS");
      if (id < 1) {
        const std::int32_t owner = CardInt(M.Text, "ID_Owner");
        if (owner > 0) custs->DelAddress_ByIdOwner(owner, M.H.NameThr());
      } else {
        custs->DelAddress(id, M.H.NameThr());
      }
      break;
    }
    case 8: {
      RefreshLabel(M, CardInt(M.Text, "ID_STREET"));
      RefreshLabel(M, CardInt(M.Text, "ID_SETTL"));
      TKrnAdressTableRec a{};
      a.ID_OWNER = -1;
      a.OWNER_TYPE = -1;
      a.ADDRESS_TYPE = -1;
      a.ID_STREET = -1;
      a.ID_SETTL = -1;
      loadAddressUpdFromXML(a, M.Text);
      a.ID_ADDRESS = 0;
      custs->UpdAddress(a, M.H.NameThr());
      break;
    }
    case 9:
      if (!CardHas(M.Text, "ADDRESS")) TakeCompressedList(M);
      if (!CardHas(M.Text, "ADDRESS")) {
        if (M.Text.find("<ID_OWNER>") == std::string::npos || M.DM == nullptr) break;
        if (!M.DM->StartTransaction(M.DM->xROQuery)) break;
        if (!M.DM->StartTransaction(M.DM->xROQuery2)) {
          M.DM->CommitTransaction(M.DM->xROQuery);
          break;
        }
        std::int32_t owner = 0;
        while (TakeInt(M.Text, "ID_OWNER", owner))
          if (owner > 0) xAddAddressFromDbByOwner(*M.DM, owner, true);
        M.DM->CommitTransaction(M.DM->xROQuery);
        M.DM->CommitTransaction(M.DM->xROQuery2);
        break;
      }
      while (TakeItem(M.Text, "ADDRESS", item)) {
        const std::int32_t id = CardInt(item, "ID_ADDRESS");
        TKrnAdressTableRec a{};
        if (const PKrnAdressTableRec cached = custs->GetAddress(id, M.H.NameThr()))
          a = *cached;
        else
          a.ID_ADDRESS = id;
        loadAddressUpdFromXML(a, item);
        custs->AddAddress(a, M.H.NameThr());
      }
      break;
    default:
      break;
  }
}

// --- Phones (12).

namespace {

void PhoneAdd(TChangeMsg& M, TkrnPhonesCache& Phones, const std::string& Xml) {
  const std::int32_t id = CardInt(Xml, "ID_PHONE");
  const std::int32_t owner = CardInt(Xml, "ID_OWNER");
  const std::int32_t ownerType = CardInt(Xml, "OWNER_TYPE");
  if (id > 0) {
    TKrnPhoneRec p{};
    p.ID_PHONE = id;
    p.ID_OWNER = owner;
    p.OWNER_TYPE = static_cast<std::int16_t>(ownerType);
    p.PHONE_TYPE = static_cast<std::int16_t>(CardInt(Xml, "PHONE_TYPE"));
    p.SetPhone(GetValueFromXML(Xml, "PHONE"));
    p.SetCOMMENT(GetValueFromXML(Xml, "COMMENT"));
    p.CODE = CardInt(Xml, "CODE");
    p.STATUS_NOTIFY = static_cast<std::uint8_t>(TStatusNotifyPhoneHelper::getByInt(CardInt(Xml, "STATUS_NOTIFY", 1)));
    Phones.AddPhone(p);
  } else if (owner > 0 && ownerType > 0 && M.DM != nullptr) {
    M.DM->xAddPhoneByIdOwnerAdnOwnerType(owner, ownerType, "");
  }
}

// The card of a phone into the list of cards to reload, once.
void CollectCard(std::int32_t Card, std::vector<std::int32_t>& Cards, std::string& List) {
  if (Card < 0) return;
  const std::string entry = Format("<ID_CUST>%d</ID_CUST>", Card);
  if (List.find(entry) != std::string::npos) return;
  List += entry;
  Cards.push_back(Card);
}

}  // namespace

void ApplyPhoneChange(TChangeMsg& M) {
  TkrnPhonesCache* phones = krnPhonesCache.load();
  std::string item;
  switch (M.actCode) {
    case 4:
      if (phones != nullptr) PhoneAdd(M, *phones, M.Text);
      break;
    case 5:
      while (TakeItem(M.Text, "PHONE_REC", item))
        if (phones != nullptr) PhoneAdd(M, *phones, item);
      break;
    case 6: {
      if (phones == nullptr) break;
      const std::int32_t id = CardInt(M.Text, "ID_PHONE");
      const std::int32_t owner = CardInt(M.Text, "ID_OWNER");
      const std::int32_t ownerType = CardInt(M.Text, "OWNER_TYPE");
      const std::int32_t phoneType = CardInt(M.Text, "PHONE_TYPE");
      const auto ot = static_cast<std::int16_t>(ownerType);
      if (owner > 0 && id < 1 && phoneType < 1)
        for (const TKrnPhoneRec& p : phones->Get_Phones(owner, ot)) phones->DelPhone(p.ID_PHONE);
      if (owner < 1 && id > 0) phones->DelPhone(id);
      if (owner > 0 && id < 1 && phoneType > 0 && ownerType >= 0)
        for (const TKrnPhoneRec& p : phones->Get_PhonesByType(owner, ot, static_cast<std::int16_t>(phoneType)))
          phones->DelPhone(p.ID_PHONE);
      break;
    }
    case 7: {
      if (M.DM == nullptr) break;
      if (!CardHas(M.Text, "PHONE_REC")) TakeCompressedList(M);
      std::vector<std::int32_t> cards;
      std::string list;
      while (TakeItem(M.Text, "PHONE_REC", item)) {
        const std::int32_t id = CardInt(item, "ID_PHONE");
        if (id > 0) CollectCard(M.DM->xDelPhone(id), cards, list);
      }
      WardexNotyCustsModify("KrnUpdateHandler", cards);
      if (!list.empty()) M.H.PushMSG(3, 8, list, 0, 0);
      break;
    }
    case 8: {
      std::string info = GetValueFromXML(M.Text, "INFO_CLIENT");
      if (CardHas(M.Text, "INFO_CLIENT")) info = "<INFO_CLIENT>" + info + "</INFO_CLIENT>";
      std::int32_t id = GetValueFromXMLwithDeleteAnythere(M.Text, "ID", -1);
      if (id <= 0) {
        const std::int32_t phoneId = CardInt(M.Text, "ID_phone");
        if (phoneId > 0 && phones != nullptr)
          phones->UpdPhone(phoneId, static_cast<std::int16_t>(CardInt(M.Text, "PHONE_TYPE")),
                           GetValueFromXML(M.Text, "PHONE"), GetValueFromXML(M.Text, "COMMENT"));
        break;
      }
      if (M.DM == nullptr) break;
      std::vector<std::int32_t> cards;
      std::string list;
      for (;;) {
        if (id > 0) CollectCard(M.DM->xAddPhone(id), cards, list);
        const std::size_t before = M.Text.size();
        if (!XMLNodeAssigned(M.Text, "ID")) break;
        id = GetValueFromXMLwithDeleteAnythere(M.Text, "ID", -1);
        if (M.Text.size() >= before) break;
      }
      if (!list.empty()) M.H.PushMSG(3, 8, info + list, 0, 0);
      break;
    }
    case 9:
      if (phones == nullptr) break;
      if (!CardHas(M.Text, "PHONE_REC")) TakeCompressedList(M);
      while (TakeItem(M.Text, "PHONE_REC", item)) {
        const std::int32_t id = CardInt(item, "ID_PHONE");
        TKrnPhoneRec p{};
        if (const PKrnPhoneRec cached = phones->Get_PhoneByID(id))
          p = *cached;
        else
          p.ID_PHONE = id;
        loadPhoneUpdFromXML(p, item);
        phones->AddPhone(p);
      }
      break;
    default:
      break;
  }
}

// --- Contracts (13).

namespace {

void ContractFromElement(TChangeMsg& M, TkrnCustsCh& Custs, const std::string& Item) {
  const std::int32_t id = CardInt(Item, "ID_DOG");
  TKrnDogRec d{};
  d.ID_DOG = id;
  Custs.Get_Dog(id, d);
  d.ID_DOG = id;
  if (id <= 0) return;
  loadDogUpdFromXML(d, Item);
  Custs.AddDog(d, M.H.NameThr());
}

}  // namespace

void ApplyContractChange(TChangeMsg& M) {
  TkrnCustsCh* custs = kcusts.load();
  std::string item;
  switch (M.actCode) {
    case 4:
    case 8: {
      if (!CardHas(M.Text, "DOG")) TakeCompressedList(M);
      if (TakeItem(M.Text, "DOG", item)) {
        if (custs != nullptr) ContractFromElement(M, *custs, item);
        break;
      }
      if (M.DM == nullptr) break;
      TKrnMemoryStream ms;
      std::int32_t id = 0;
      while (TakeItem(M.Text, "ID_DOG", item)) {
        if (TryStrToInt32(TrimBlanks(item), id) && id > 0) M.DM->xDogModifyOrAdd(id, &ms, kCaller, false);
      }
      ms.Position = 0;
      for (const std::int32_t code : kCardWorkstationCodes) SendMSDataToClientsByAcCode2(ms, 384, "<CUSTSDOG/>", code);
      break;
    }
    case 6: {
      if (!CardHas(M.Text, "DOG")) TakeCompressedList(M);
      if (!TakeItem(M.Text, "DOG", item)) item = M.Text;
      const std::int32_t id = CardInt(item, "ID_DOG");
      std::vector<std::int32_t> deleted;
      if (id > 0 && custs != nullptr) {
        custs->DelDog(id, kCaller);
        deleted.push_back(id);
      }
      WardexNotyContractsModify("KrnUpdateHandler", deleted);
      break;
    }
    case 9:
      if (!CardHas(M.Text, "DOG")) TakeCompressedList(M);
      if (!CardHas(M.Text, "DOG")) {
        if (M.DM != nullptr) M.DM->xDogModifyOrAdd(-1, nullptr, "??????", false);
        break;
      }
      while (TakeItem(M.Text, "DOG", item))
        if (custs != nullptr) ContractFromElement(M, *custs, item);
      break;
    default:
      break;
  }
}

// --- Customer groups (21).

namespace {

void SendGroupNotice(const TKrnSCGNotice& N) {
  if (N.Kind <= 0) return;
  for (const std::int32_t code : kCardWorkstationCodes)
    SendSmallBufferDataToClientByLink2(&N, static_cast<std::int32_t>(sizeof(N)), 1375, 0, code);
}

bool TryInt(const std::string& Xml, const char* Tag, std::int32_t& Value) {
  std::string text;
  return TryGetTagValue(Xml, Tag, text) && TryStrToInt32(TrimBlanks(text), Value);
}

// A group's base card and label from the element: kinds 3 and 4, or 0 when the store fails.
void UpdateGroup(TChangeMsg& M, TkrnCustsCh& Custs, const std::string& Xml, std::int32_t Group, TKrnSCGNotice& N) {
  TKrnSoftCustGroupTableRec g{};
  if (!Custs.Get_SCG_ById(Group, g, M.H.NameThr())) {
    g = TKrnSoftCustGroupTableRec{};
    g.ID_GROUP = Group;
    g.ID_BASECUST = -1;
  }
  std::int32_t base = 0;
  if (TryInt(Xml, "ID_BASECUST", base)) {
    g.ID_BASECUST = base;
    N.Kind = 3;
  }
  std::string label;
  if (TryGetTagValue(Xml, "LABEL", label)) {
    g.SetLABEL_(label);
    N.Kind = 4;
  }
  N.ID_GROUP = Group;
  N.ID_BASECUST = g.ID_BASECUST;
  N.SetLabel(g.GetLABEL_());
  if (!Custs.Upd_SCG(g, M.H.NameThr())) N.Kind = 0;
}

}  // namespace

void ApplyGroupChange(TChangeMsg& M) {
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr) return;
  const std::string thr = M.H.NameThr();
  TKrnSCGNotice first{};
  TKrnSCGNotice second{};
  std::string item;
  std::int32_t group = 0;
  std::int32_t card = 0;
  switch (M.actCode) {
    case 4:
      if (TryInt(M.Text, "ID_GROUP", group)) {
        std::string label;
        TryGetTagValue(M.Text, "LABEL", label);
        std::int32_t base = -1;
        TryInt(M.Text, "ID_BASECUST", base);
        if (custs->Add_SCG(group, base, label, thr)) {
          first.Kind = 1;
          first.ID_GROUP = group;
          first.ID_BASECUST = base;
          first.SetLabel(label);
        }
      }
      break;
    case 5:
      while (TakeItem(M.Text, "SCG", item)) {
        TKrnSCGNotice n{};
        if (TryInt(item, "ID_GROUP", group) && TryInt(item, "ID_CUST", card) &&
            custs->Add_SCG_Member(group, card, thr)) {
          n.Kind = 5;
          n.ID_GROUP = group;
          n.ID_CUST = card;
        }
        SendGroupNotice(n);
      }
      return;
    case 6:
      if (!CardHas(M.Text, "SCG")) TakeCompressedList(M);
      if (!TakeItem(M.Text, "SCG", item)) item = M.Text;
      if (TryInt(item, "ID_GROUP", group) && custs->Del_SCG(group, true, thr)) {
        first.Kind = 2;
        first.ID_GROUP = group;
      }
      break;
    case 7:
      while (TakeItem(M.Text, "SCG", item)) {
        TKrnSCGNotice n{};
        TKrnSCGNotice base{};
        if (TryInt(item, "ID_GROUP", group) && TryInt(item, "ID_CUST", card) &&
            custs->Del_SCG_Member(group, card, thr)) {
          n.Kind = 6;
          n.ID_GROUP = group;
          n.ID_CUST = card;
          TKrnSoftCustGroupTableRec g{};
          if (custs->Get_SCG_ById(group, g, thr) && g.ID_BASECUST == card) {
            g.ID_BASECUST = -1;
            custs->Upd_SCG(g, thr);
            base.Kind = 3;
            base.ID_GROUP = group;
            base.ID_BASECUST = -1;
          }
        }
        SendGroupNotice(base);
        SendGroupNotice(n);
      }
      return;
    case 8:
      if (!CardHas(M.Text, "SCG")) TakeCompressedList(M);
      if (!TakeItem(M.Text, "SCG", item)) item = M.Text;
      if (TryInt(item, "ID_GROUP", group)) UpdateGroup(M, *custs, item, group, first);
      break;
    case 9:
      while (TakeItem(M.Text, "SCG", item)) {
        TKrnSCGNotice n{};
        TKrnSCGNotice moved{};
        if (!TryInt(item, "ID_GROUP", group)) continue;
        if (!TryInt(item, "ID_CUST", card)) {
          if (CardHas(item, "ID_BASECUST")) UpdateGroup(M, *custs, item, group, n);
        } else {
          TKrnSoftCustGroupMemberTableRec member{};
          if (custs->Get_SCGM_ById(card, member, thr) && custs->Del_SCG_Member(member.ID_GROUP, card, thr)) {
            moved.Kind = 6;
            moved.ID_GROUP = member.ID_GROUP;
            moved.ID_CUST = card;
          }
          if (custs->Add_SCG_Member(group, card, thr)) {
            n.Kind = 5;
            n.ID_GROUP = group;
            n.ID_CUST = card;
          }
        }
        SendGroupNotice(moved);
        SendGroupNotice(n);
      }
      return;
    default:
      return;
  }
  SendGroupNotice(second);
  SendGroupNotice(first);
}

}  // namespace qardoa::krn
