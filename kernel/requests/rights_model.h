// The operator rights model: may this user, in this workstation program, do this
// operation on this object or customer card. Four levels: a right (one list of permitted
// ids of one kind, read from one XML element), a program (the rights of one monitoring
// workstation program), a user entry (the programs of one user or one group) and the
// cache of all entries under one read/write lock. The kernel has one instance,
// KrnUsersRights, absent until the data module builds it; callers that find it absent
// refuse every check.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "kernel/types/shared_types.h"

namespace qardoa::krn {

// Operations of a check; a masked right needs the operation's bits in its item's mask.
inline constexpr std::uint8_t kRightView = 1;
inline constexpr std::uint8_t kRightEdit = 2;
inline constexpr std::uint8_t kRightControl = 4;

// Which ids of a check a right looks at.
inline constexpr std::uint8_t kCheckRange = 2;
inline constexpr std::uint8_t kCheckCust = 4;
inline constexpr std::uint8_t kCheckObj = 8;
inline constexpr std::uint8_t kCheckCustObj = 16;

class TAbstractRight {
 public:
  virtual ~TAbstractRight() = default;

  virtual std::string GetTagXml() const = 0;
  virtual std::string GetTagIdXml() const { return "ID"; }
  virtual std::uint8_t GetCheckKinds() const = 0;
  virtual bool GetIdAndMaskRightByTagXml(const std::string& Text, const std::string& Attrs, std::int32_t& Id,
                                         std::uint8_t& Mask) const;
  virtual bool GetMaskRightByTagXml(const std::string& Attrs, std::uint8_t& Mask) const;
  virtual bool CheckMaskRight(std::uint8_t Operation, std::uint8_t Mask) const;
  virtual bool IsCheckParent() const { return false; }
  virtual bool IsCheckObjByCust() const { return false; }
  virtual bool NeedCheckById(std::int32_t ObjId, std::int32_t ObjType) const;
  virtual bool NeedCheckByType(std::int32_t ObjType) const;

  // Checks the tags and takes the class's identity; run once the object is whole.
  void AfterCreate();
  void SetXml(const std::string& Xml);
  bool CheckRight(std::int32_t Id, std::uint8_t Operation) const;
  bool GetObjIdByCustId(std::int32_t CustId, std::int32_t& ObjId) const;
  bool NeedCheck(std::int32_t ObjId, std::int32_t ObjType) const;
  std::string GetInfoObj() const;

  std::int32_t HashCode() const noexcept { return fHashCode; }
  std::size_t Count() const noexcept { return fDictRight.size(); }

 protected:
  std::string fXmlRight;
  std::map<std::int32_t, std::uint8_t> fDictRight;
  std::int32_t fHashCode = 0;
};

class TAbstractRightWithMask : public TAbstractRight {
 public:
  using TAbstractRight::GetMaskRightByTagXml;
  std::uint8_t GetCheckKinds() const override { return kCheckObj | kCheckCustObj; }
  bool GetMaskRightByTagXml(const std::string& Attrs, std::uint8_t& Mask) const override;
  bool CheckMaskRight(std::uint8_t Operation, std::uint8_t Mask) const override;
  // The mask one attribute gives.
  virtual std::uint8_t GetMaskRightByTagXml(const std::string& Name, const std::string& Value) const = 0;
  virtual std::uint8_t GetMaskByOperation(std::uint8_t Operation) const = 0;
};

class TAbstractRightWithMaskAndCheckParent : public TAbstractRightWithMask {
 public:
  bool IsCheckParent() const override { return true; }
};

class TAbstractRightWithType : public TAbstractRight {
 public:
  bool NeedCheckById(std::int32_t, std::int32_t) const override { return false; }
  // The object's type from the object cache; -1 when unknown.
  std::int32_t GetTypeByObjId(std::int32_t ObjId) const;
};

class TRightByRange : public TAbstractRight {
 public:
  std::string GetTagXml() const override { return "RANGES"; }
  std::uint8_t GetCheckKinds() const override { return kCheckRange; }
};

class TRightByObj : public TAbstractRightWithMaskAndCheckParent {
 public:
  using TAbstractRightWithMask::GetMaskRightByTagXml;
  std::string GetTagXml() const override { return "SOME_DEVICES"; }
  bool IsCheckObjByCust() const override { return true; }
  bool NeedCheckById(std::int32_t, std::int32_t) const override { return !fDictRight.empty(); }
  bool NeedCheckByType(std::int32_t) const override { return false; }
  std::uint8_t GetMaskRightByTagXml(const std::string& Name, const std::string& Value) const override;
  std::uint8_t GetMaskByOperation(std::uint8_t Operation) const override;
};

class TRightByCust : public TAbstractRight {
 public:
  std::string GetTagXml() const override { return "ALL_CUSTS"; }
  std::uint8_t GetCheckKinds() const override { return kCheckCust; }
};

class TRightByFireCust : public TAbstractRight {
 public:
  std::string GetTagXml() const override { return "CUSTS"; }
  std::uint8_t GetCheckKinds() const override { return kCheckCust; }
};

class TRightBySKD : public TAbstractRightWithType {
 public:
  std::string GetTagXml() const override { return "READERS"; }
  std::uint8_t GetCheckKinds() const override { return kCheckObj; }
  bool NeedCheckByType(std::int32_t ObjType) const override { return ObjType == 173; }
};

class TRightByVideoCam : public TAbstractRightWithType {
 public:
  std::string GetTagXml() const override { return "VIDEOCAM"; }
  std::uint8_t GetCheckKinds() const override { return kCheckObj; }
  bool NeedCheckByType(std::int32_t ObjType) const override { return ObjType == 178; }
};

class TAbstactProgram {
 public:
  explicit TAbstactProgram(std::int16_t AppCode) : fTypeProgram(AppCode) {}
  virtual ~TAbstactProgram() = default;

  bool CheckTypeProgram(std::int16_t AppCode) const noexcept { return AppCode == fTypeProgram; }
  std::int16_t TypeProgram() const noexcept { return fTypeProgram; }
  void AddRight(std::unique_ptr<TAbstractRight> Right);
  void SetXml(const std::string& Xml);
  bool CheckRight(std::int32_t ObjId, std::int32_t CustId, std::int32_t RangeId, std::uint8_t Operation) const;
  std::string GetInfoObj() const;

 protected:
  std::int16_t fTypeProgram;
  std::string fXmlProgram;
  std::vector<std::unique_ptr<TAbstractRight>> fListRight;
};

// The program of a monitoring workstation (codes 4, 24, 25, 29 and 30); raises for any
// other code.
class TArmMonOP : public TAbstactProgram {
 public:
  explicit TArmMonOP(std::int16_t AppCode);
};

// The rights of one user (fUserId, fUserGroupId -1) or one group (-1, the group).
class TRightUser {
 public:
  TRightUser(std::int32_t UserId, std::int32_t GroupId);

  void AddRef() noexcept { ++fCntRef; }
  void DelRef() noexcept {
    if (fCntRef > 0) --fCntRef;
  }
  std::uint32_t CntRef() const noexcept { return fCntRef; }
  bool CheckIds(std::int32_t UserId, std::int32_t GroupId) const noexcept;
  void SetXml(const std::string& Xml);
  const std::string& GetXml() const noexcept { return fXmlUser; }
  bool CheckRight(std::int16_t AppCode, std::int32_t ObjId, std::int32_t CustId, std::int32_t RangeId,
                  std::uint8_t Operation) const;
  std::string GetInfoObj() const;
  std::int32_t UserId() const noexcept { return fUserId; }
  std::int32_t UserGroupId() const noexcept { return fUserGroupId; }

 private:
  void _AddProgram(std::int16_t AppCode);

  std::int32_t fUserId = -1;
  std::int32_t fUserGroupId = -1;
  std::string fXmlUser;
  std::map<std::int16_t, std::unique_ptr<TAbstactProgram>> fDictProg;
  std::uint32_t fCntRef = 0;
};

class TRightUsers {
 public:
  TRightUsers() = default;
  virtual ~TRightUsers();

  bool AddOrSetGroup(std::int32_t GroupId, const std::string& Xml);
  bool AddOrSetUser(std::int32_t UserId, std::int32_t GroupId, const std::string& Xml);
  bool AddOrSetUserInfo(std::int32_t UserId, const std::string& Name, const std::string& Login);
  void DelGroup(std::int32_t GroupId);
  void DelUser(std::int32_t UserId);
  void DelUserInfo(std::int32_t UserId);
  bool ExistsGroup(std::int32_t GroupId);
  bool ExistsUser(std::int32_t UserId);
  std::string GetGroupXmlRight(std::int32_t GroupId);
  void Clear();
  // Operation is a mask: 1 view, 2 edit, 4 control.
  virtual bool CheckRight(std::int32_t UserId, std::int32_t AppCode, std::int32_t ObjId, std::int32_t CustId,
                          std::uint8_t Operation);
  bool CheckRightByCustId(std::int32_t UserId, std::int32_t AppCode, std::int32_t CustId, std::uint8_t Operation);
  std::string GetInfoObj();
  bool GetUserInfo(std::int32_t UserId, TQardoUserInfoWithId& Info);

 private:
  using TEntry = std::shared_ptr<TRightUser>;
  bool _AddOrSetGroup(std::int32_t GroupId, const std::string& Xml);
  bool _AddOrSetUser(std::int32_t UserId, std::int32_t GroupId, const std::string& Xml);
  static void Release(TEntry& Entry) noexcept;
  bool Check(std::int32_t UserId, std::int32_t AppCode, std::int32_t ObjId, std::int32_t CustId,
             std::uint8_t Operation);

  std::shared_mutex fSync;
  std::map<std::int32_t, TQardoUserInfo> fDictUserInfo;
  std::map<std::int32_t, TEntry> fDictUser;
  std::map<std::int32_t, TEntry> fDictGroup;
};

// The kernel's rights model; empty until loaded.
extern std::atomic<std::shared_ptr<TRightUsers>> KrnUsersRights;

}  // namespace qardoa::krn
