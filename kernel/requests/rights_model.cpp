#include "kernel/requests/rights_model.h"

#include <charconv>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <typeinfo>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/app_codes.h"

namespace qardoa::krn {

std::atomic<std::shared_ptr<TRightUsers>> KrnUsersRights;

namespace {

constexpr const char* kUnknownAppName = "Неизвестное приложение";
constexpr std::int16_t kModelledPrograms[] = {4, 24, 25};
constexpr std::int32_t kMaxParentSteps = 1 << 20;

std::string ProgramName(std::int16_t AppCode) {
  return TAppCodeHelper::toString(static_cast<TAppCode>(AppCode), kUnknownAppName);
}

// "<tag attr="value">content</tag>", or "<tag attr="value"/>" without content.
std::string Element(const std::string& Tag, const std::string& AttrName, const std::string& AttrValue,
                    const std::string& Content) {
  std::string text = "<" + Tag;
  if (!AttrName.empty()) text += " " + AttrName + "=\"" + AttrValue + "\"";
  return Content.empty() ? text + "/>" : text + ">" + Content + "</" + Tag + ">";
}

bool WholeNumber(const std::string& Text, std::int32_t& Value) {
  const std::string_view t = TrimBlanks(Text);
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), Value);
  return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

std::string LowerAscii(std::string Text) {
  for (char& c : Text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return Text;
}

// Where the first "<OPERATOR ID="n">" of Xml starts, letters compared without case.
std::size_t FindOperatorTag(const std::string& Xml, const std::string& Tag) {
  const std::string upper = XmlUpperAscii(Xml);
  return upper.find(XmlUpperAscii(Tag));
}

}  // namespace

// --- a right

bool TAbstractRight::GetIdAndMaskRightByTagXml(const std::string& Text, const std::string& Attrs,
                                               std::int32_t& Id, std::uint8_t& Mask) const {
  Id = -1;
  Mask = 0;
  std::int32_t value = 0;
  if (!WholeNumber(Text, value)) return false;
  Id = value;
  return GetMaskRightByTagXml(Attrs, Mask);
}

bool TAbstractRight::GetMaskRightByTagXml(const std::string&, std::uint8_t& Mask) const {
  Mask = 0;
  return true;
}

bool TAbstractRight::CheckMaskRight(std::uint8_t, std::uint8_t) const { return true; }

bool TAbstractRight::NeedCheckById(std::int32_t, std::int32_t) const { return true; }

bool TAbstractRight::NeedCheckByType(std::int32_t) const { return true; }

void TAbstractRight::AfterCreate() {
  try {
    fHashCode = static_cast<std::int32_t>(std::hash<std::string>{}(typeid(*this).name()));
    if (GetTagXml().empty() || GetTagIdXml().empty())
      KrnLogError("TAbstractRight.Create",
                  Format("Ошибка создания экземпляра прав %s один из тэгов пустой", typeid(*this).name()));
  } catch (const std::exception& E) {
    KrnLogError("TAbstractRight.Create", E.what());
  }
}

void TAbstractRight::SetXml(const std::string& Xml) {
  try {
    if (Xml == fXmlRight) return;
    fXmlRight = Xml;
    fDictRight.clear();
    std::string work = Xml;
    std::string attrs, text;
    while (GetValueAndAttrFromXMLwithDelete(work, GetTagIdXml(), attrs, text, true)) {
      std::int32_t id = -1;
      std::uint8_t mask = 0;
      if (GetIdAndMaskRightByTagXml(text, std::string(TrimBlanks(attrs)), id, mask)) fDictRight[id] = mask;
    }
  } catch (const std::exception& E) {
    KrnLogError("TAbstractRight.SetXml", E.what());
  }
}

bool TAbstractRight::CheckRight(std::int32_t Id, std::uint8_t Operation) const {
  try {
    bool result = false;
    // Hits nearer the root decide: the walk goes on after one. A broken tree with a cycle
    // ends the walk after as many steps as the cache could hold.
    std::int32_t steps = 0;
    for (std::int32_t id = Id; id > 0 && ++steps < kMaxParentSteps;) {
      const auto found = fDictRight.find(id);
      if (found != fDictRight.end()) result = CheckMaskRight(Operation, found->second);
      std::int32_t next = -1;
      TkrnObjCh* cache = kc.load();
      if (IsCheckParent() && cache != nullptr) {
        if (const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectById(id, "TAbstractRight"))
          next = NodeLoad(node->parID);
      }
      id = next;
    }
    return result;
  } catch (const std::exception& E) {
    KrnLogError("TAbstractRight.CheckRight", E.what());
    return false;
  }
}

bool TAbstractRight::GetObjIdByCustId(std::int32_t CustId, std::int32_t& ObjId) const {
  ObjId = -1;
  try {
    TkrnObjCh* cache = kc.load();
    if (!IsCheckObjByCust() || CustId <= 0 || cache == nullptr) return false;
    const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectByCustId(CustId, "TAbstractRight");
    if (node == nullptr) return false;
    ObjId = NodeLoad(node->id);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("TAbstractRight.GetObjIdByCustId", E.what());
    return false;
  }
}

bool TAbstractRight::NeedCheck(std::int32_t ObjId, std::int32_t ObjType) const {
  return NeedCheckById(ObjId, ObjType) || NeedCheckByType(ObjType);
}

std::string TAbstractRight::GetInfoObj() const {
  try {
    return Element("RIGHT", "name", GetTagXml(), std::to_string(fDictRight.size()));
  } catch (const std::exception& E) {
    KrnLogError("TAbstractRight.GetInfoObj", E.what());
    return {};
  }
}

bool TAbstractRightWithMask::GetMaskRightByTagXml(const std::string& Attrs, std::uint8_t& Mask) const {
  Mask = 0;
  std::string rest = Attrs;
  std::string name, value;
  while (GetNextXMLAttr(rest, name, value)) Mask |= GetMaskRightByTagXml(name, value);
  return Mask != 0;
}

bool TAbstractRightWithMask::CheckMaskRight(std::uint8_t Operation, std::uint8_t Mask) const {
  const std::uint8_t needed = GetMaskByOperation(Operation);
  if (needed == 0) return false;
  return (Mask & needed) == needed;
}

std::int32_t TAbstractRightWithType::GetTypeByObjId(std::int32_t ObjId) const {
  TkrnObjCh* cache = kc.load();
  if (ObjId <= 0 || cache == nullptr) return -1;
  const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectById(ObjId, "TAbstractRight");
  return node == nullptr ? -1 : NodeLoad(node->objType);
}

std::uint8_t TRightByObj::GetMaskRightByTagXml(const std::string& Name, const std::string& Value) const {
  if (std::string(TrimBlanks(Value)) != "1") return 0;
  const std::string name = LowerAscii(std::string(TrimBlanks(Name)));
  if (name == "view") return kRightView;
  if (name == "edit") return kRightView | kRightEdit;
  if (name == "control") return kRightView | kRightControl;
  return 0;
}

std::uint8_t TRightByObj::GetMaskByOperation(std::uint8_t Operation) const {
  return Operation == kRightView || Operation == kRightEdit || Operation == kRightControl ? Operation : 0;
}

// --- a program

void TAbstactProgram::AddRight(std::unique_ptr<TAbstractRight> Right) {
  if (!Right) {
    KrnLogError("TAbstactProgram.AddRight",
                Format("Ошибка добавление не созданого экземпляра прав к программе \"%s\"", ProgramName(fTypeProgram)));
    return;
  }
  for (const auto& right : fListRight)
    if (right->HashCode() == Right->HashCode()) {
      KrnLogError("TAbstactProgram.AddRight",
                  Format("Ошибка добавление двух одинаковых кэшей прав (%s) к программе \"%s\"",
                         typeid(*Right).name(), ProgramName(fTypeProgram)));
      return;
    }
  fListRight.push_back(std::move(Right));
}

void TAbstactProgram::SetXml(const std::string& Xml) {
  try {
    if (Xml == fXmlProgram) return;
    fXmlProgram = Xml;
    std::string work = Xml;
    std::string dropped;
    GetValueAndAttrFromXMLwithDelete(work, "ACTIONS", dropped);
    for (const auto& right : fListRight) {
      std::string text;
      GetValueAndAttrFromXMLwithDelete(work, right->GetTagXml(), text);
      right->SetXml(text);
    }
  } catch (const std::exception& E) {
    KrnLogError("TAbstactProgram.SetXml", E.what());
  }
}

bool TAbstactProgram::CheckRight(std::int32_t ObjId, std::int32_t CustId, std::int32_t RangeId,
                                 std::uint8_t Operation) const {
  try {
    std::int32_t tried = 0;
    std::int32_t custObj = 0;
    std::int32_t objType = 0;
    for (const auto& right : fListRight) {
      std::vector<std::int32_t> ids;
      bool objAdded = false;
      const auto put = [&ids](std::int32_t Id) {
        if (Id > 0) ids.push_back(Id);
      };
      const std::uint8_t kinds = right->GetCheckKinds();
      if ((kinds & kCheckRange) != 0) put(RangeId);
      if ((kinds & kCheckCust) != 0) put(CustId);
      if ((kinds & kCheckObj) != 0) {
        if (const auto* typed = dynamic_cast<const TAbstractRightWithType*>(right.get()))
          objType = typed->GetTypeByObjId(ObjId);
        if (right->NeedCheck(ObjId, objType)) {
          const std::size_t before = ids.size();
          put(ObjId);
          objAdded = ids.size() > before;
        }
      }
      if ((kinds & kCheckCustObj) != 0) {
        if (custObj == 0) right->GetObjIdByCustId(CustId, custObj);
        if (custObj == 0) custObj = -1;
        if (custObj > 0 && (!objAdded || custObj != ObjId)) put(custObj);
      }
      for (const std::int32_t id : ids) {
        ++tried;
        if (right->CheckRight(id, Operation)) return true;
      }
    }
    return tried == 0;
  } catch (const std::exception& E) {
    KrnLogError("TAbstactProgram.CheckRight", E.what());
    return false;
  }
}

std::string TAbstactProgram::GetInfoObj() const {
  try {
    std::string rights;
    for (const auto& right : fListRight) rights += right->GetInfoObj();
    return Element("PROGRAM", "name", ProgramName(fTypeProgram),
                   Element("RIGHTS", "count", std::to_string(fListRight.size()), rights));
  } catch (const std::exception& E) {
    KrnLogError("TAbstactProgram.GetInfoObj", E.what());
    return {};
  }
}

TArmMonOP::TArmMonOP(std::int16_t AppCode) : TAbstactProgram(AppCode) {
  if (AppCode != 4 && AppCode != 24 && AppCode != 25 && AppCode != 29 && AppCode != 30)
    throw std::invalid_argument("Программа не является АРМом мониторинга стационарных объектов");
  std::unique_ptr<TAbstractRight> rights[] = {
      std::make_unique<TRightByRange>(), std::make_unique<TRightByObj>(),  std::make_unique<TRightByCust>(),
      std::make_unique<TRightByFireCust>(), std::make_unique<TRightBySKD>(), std::make_unique<TRightByVideoCam>(),
  };
  for (auto& right : rights) {
    right->AfterCreate();
    AddRight(std::move(right));
  }
}

// --- a user entry

TRightUser::TRightUser(std::int32_t UserId, std::int32_t GroupId) {
  if (GroupId <= 0)
    fUserId = UserId;
  else
    fUserGroupId = GroupId;
  for (const std::int16_t code : kModelledPrograms) _AddProgram(code);
}

void TRightUser::_AddProgram(std::int16_t AppCode) {
  const std::string label = Format("TRightUser._AddProgram(prog = %d): ", AppCode);
  try {
    auto program = std::make_unique<TArmMonOP>(AppCode);
    if (!program->CheckTypeProgram(AppCode)) {
      KrnLogError(label, "Ошибка добавления программы");
      return;
    }
    fDictProg[AppCode] = std::move(program);
  } catch (const std::exception&) {
    KrnLogError(label, "Добавление неподдерживомой программы");
  }
}

bool TRightUser::CheckIds(std::int32_t UserId, std::int32_t GroupId) const noexcept {
  if (GroupId < 1) return fUserId == UserId && fUserGroupId == -1;
  return fUserId == -1 && fUserGroupId == GroupId;
}

void TRightUser::SetXml(const std::string& Xml) {
  try {
    if (Xml == fXmlUser) return;
    fXmlUser = Xml;
    for (const auto& [code, program] : fDictProg)
      program->SetXml(findNodeFromXMLByAttribute(Xml, "PROGRAM", "ID", std::to_string(code)));
  } catch (const std::exception& E) {
    KrnLogError("TRightUser.SetXml", E.what());
  }
}

bool TRightUser::CheckRight(std::int16_t AppCode, std::int32_t ObjId, std::int32_t CustId, std::int32_t RangeId,
                            std::uint8_t Operation) const {
  try {
    const auto found = fDictProg.find(AppCode);
    return found != fDictProg.end() && found->second->CheckRight(ObjId, CustId, RangeId, Operation);
  } catch (const std::exception& E) {
    KrnLogError("TRightUser.CheckRight", E.what());
    return false;
  }
}

std::string TRightUser::GetInfoObj() const {
  try {
    std::string programs;
    for (const auto& [code, program] : fDictProg) programs += program->GetInfoObj();
    return Element("PROGRAMS", "count", std::to_string(fDictProg.size()), programs);
  } catch (const std::exception& E) {
    KrnLogError("TRightUser.GetInfoObj", E.what());
    return {};
  }
}

// --- the cache

TRightUsers::~TRightUsers() { Clear(); }

void TRightUsers::Release(TEntry& Entry) noexcept {
  if (Entry) Entry->DelRef();
  Entry.reset();
}

bool TRightUsers::_AddOrSetGroup(std::int32_t GroupId, const std::string& Xml) {
  TEntry& entry = fDictGroup[GroupId];
  if (!entry) {
    entry = std::make_shared<TRightUser>(-1, GroupId);
    entry->AddRef();
  }
  entry->SetXml(Xml);
  return true;
}

bool TRightUsers::AddOrSetGroup(std::int32_t GroupId, const std::string& Xml) {
  try {
    std::unique_lock lock(fSync);
    return _AddOrSetGroup(GroupId, Xml);
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.AddOrSetGroup", E.what());
    return false;
  }
}

bool TRightUsers::_AddOrSetUser(std::int32_t UserId, std::int32_t GroupId, const std::string& Xml) {
  const auto current = fDictUser.find(UserId);
  if (current != fDictUser.end() && current->second->CheckIds(UserId, GroupId)) {
    current->second->SetXml(Xml);
    return true;
  }
  TEntry replacement;
  if (GroupId <= 0) {
    replacement = std::make_shared<TRightUser>(UserId, -1);
    replacement->SetXml(Xml);
  } else {
    std::string groupXml = Xml;
    const std::string own = Format("<OPERATOR ID=\"%d\">", UserId);
    const std::size_t at = FindOperatorTag(groupXml, own);
    if (at != std::string::npos) groupXml.replace(at, own.size(), Format("<OPERATOR ID=\"%d\">", GroupId));
    _AddOrSetGroup(GroupId, groupXml);
    const auto group = fDictGroup.find(GroupId);
    if (group == fDictGroup.end() || !group->second) {
      KrnLogError("TRightUsers._AddOrSetUser", "Ошибка поиска пользователя по группе");
      return false;
    }
    replacement = group->second;
  }
  if (current != fDictUser.end()) Release(current->second);
  replacement->AddRef();
  fDictUser[UserId] = std::move(replacement);
  return true;
}

bool TRightUsers::AddOrSetUser(std::int32_t UserId, std::int32_t GroupId, const std::string& Xml) {
  try {
    std::unique_lock lock(fSync);
    return _AddOrSetUser(UserId, GroupId, Xml);
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers._AddOrSetUser", E.what());
    return false;
  }
}

bool TRightUsers::AddOrSetUserInfo(std::int32_t UserId, const std::string& Name, const std::string& Login) {
  try {
    std::unique_lock lock(fSync);
    const auto found = fDictUserInfo.find(UserId);
    if (found == fDictUserInfo.end()) {
      TQardoUserInfo info;
      info.ffio.Set(Name);
      info.flogin.Set(Login);
      fDictUserInfo.emplace(UserId, info);
      return true;
    }
    TQardoUserInfo probe;
    probe.ffio.Set(Name);
    probe.flogin.Set(Login);
    if (found->second.ffio.Get() == probe.ffio.Get() && found->second.flogin.Get() == probe.flogin.Get())
      return false;
    found->second.ffio = probe.ffio;
    found->second.flogin = probe.flogin;
    return true;
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.AddOrSetUserInfo", E.what());
    return false;
  }
}

void TRightUsers::DelGroup(std::int32_t GroupId) {
  try {
    std::unique_lock lock(fSync);
    const auto found = fDictGroup.find(GroupId);
    if (found == fDictGroup.end()) return;
    Release(found->second);
    fDictGroup.erase(found);
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.DelGroup", E.what());
  }
}

void TRightUsers::DelUser(std::int32_t UserId) {
  try {
    std::unique_lock lock(fSync);
    const auto found = fDictUser.find(UserId);
    if (found == fDictUser.end()) return;
    Release(found->second);
    fDictUser.erase(found);
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.DelUser", E.what());
  }
}

void TRightUsers::DelUserInfo(std::int32_t UserId) {
  try {
    std::unique_lock lock(fSync);
    const auto found = fDictUserInfo.find(UserId);
    if (found != fDictUserInfo.end()) found->second.isDel = true;
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.DelUserInfo", E.what());
  }
}

bool TRightUsers::ExistsGroup(std::int32_t GroupId) {
  std::shared_lock lock(fSync);
  return fDictGroup.contains(GroupId);
}

bool TRightUsers::ExistsUser(std::int32_t UserId) {
  std::shared_lock lock(fSync);
  return fDictUser.contains(UserId);
}

std::string TRightUsers::GetGroupXmlRight(std::int32_t GroupId) {
  try {
    std::shared_lock lock(fSync);
    const auto found = fDictGroup.find(GroupId);
    return found == fDictGroup.end() ? std::string() : found->second->GetXml();
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.GetGroupXmlRight", E.what());
    return {};
  }
}

void TRightUsers::Clear() {
  try {
    std::unique_lock lock(fSync);
    for (auto& [id, entry] : fDictGroup) Release(entry);
    for (auto& [id, entry] : fDictUser) Release(entry);
    fDictGroup.clear();
    fDictUser.clear();
    fDictUserInfo.clear();
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.Clear", E.what());
  }
}

bool TRightUsers::Check(std::int32_t UserId, std::int32_t AppCode, std::int32_t ObjId, std::int32_t CustId,
                        std::uint8_t Operation) {
  std::int32_t rangeId = -1;
  if (TkrnCustsCh* custs = kcusts.load())
    if (const PKrnCustRec card = custs->Get_CustById(CustId)) rangeId = card->RangeId;
  std::shared_lock lock(fSync);
  const auto found = fDictUser.find(UserId);
  return found != fDictUser.end() &&
         found->second->CheckRight(static_cast<std::int16_t>(AppCode), ObjId, CustId, rangeId, Operation);
}

bool TRightUsers::CheckRight(std::int32_t UserId, std::int32_t AppCode, std::int32_t ObjId, std::int32_t CustId,
                             std::uint8_t Operation) {
  try {
    if (ObjId < 0 && CustId > 0) {
      TkrnObjCh* cache = kc.load();
      const PKrnConfigTreeNodeRec2 node = cache ? cache->Get_ObjectByCustId(CustId, "TRightUsers") : nullptr;
      ObjId = node ? NodeLoad(node->id) : -1;
    }
    return Check(UserId, AppCode, ObjId, CustId, Operation);
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.CheckRight", E.what());
    return false;
  }
}

bool TRightUsers::CheckRightByCustId(std::int32_t UserId, std::int32_t AppCode, std::int32_t CustId,
                                     std::uint8_t Operation) {
  try {
    return Check(UserId, AppCode, -1, CustId, Operation);
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.CheckRightByCustId", E.what());
    return false;
  }
}

std::string TRightUsers::GetInfoObj() {
  std::string text = "<?xml version=\"1.0\" encoding=\"Windows-1251\" standalone=\"yes\"?>";
  try {
    std::shared_lock lock(fSync);
    std::string groups;
    for (const auto& [id, entry] : fDictGroup)
      groups += Element("GROUP", "id", std::to_string(id), entry->GetInfoObj());
    std::string users;
    for (const auto& [id, entry] : fDictUser) {
      const std::string part = entry->UserGroupId() > 0
                                   ? Element("VIEW_GROUP", "id", std::to_string(entry->UserGroupId()), "")
                                   : entry->GetInfoObj();
      users += Element("USER", "id", std::to_string(id), part);
    }
    text += Element("INFO", "", "",
                    Element("GROUPS", "count", std::to_string(fDictGroup.size()), groups) +
                        Element("USERS", "count", std::to_string(fDictUser.size()), users));
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.GetInfoCnt", E.what());
  }
  return text;
}

bool TRightUsers::GetUserInfo(std::int32_t UserId, TQardoUserInfoWithId& Info) {
  try {
    std::shared_lock lock(fSync);
    const auto found = fDictUserInfo.find(UserId);
    if (found == fDictUserInfo.end()) return false;
    Info.id = UserId;
    Info.info = found->second;
    return true;
  } catch (const std::exception& E) {
    KrnLogError("TRightUsers.GetUserInfo", E.what());
    return false;
  }
}

}  // namespace qardoa::krn
