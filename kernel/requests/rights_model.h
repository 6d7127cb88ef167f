// The operator rights model: may this user, in this workstation program, do this
// operation on this object or customer card. The kernel has one instance, KrnUsersRights,
// absent until the data module builds it; callers that find it absent refuse every check.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace qardoa::krn {

class TRightUsers {
 public:
  virtual ~TRightUsers() = default;

  // Operation is a mask: 1 view, 2 edit, 4 control.
  virtual bool CheckRight(std::int32_t UserId, std::int32_t AppCode, std::int32_t ObjId,
                          std::int32_t CustId, std::uint8_t Operation);
};

// The kernel's rights model; empty until loaded.
extern std::atomic<std::shared_ptr<TRightUsers>> KrnUsersRights;

}  // namespace qardoa::krn
