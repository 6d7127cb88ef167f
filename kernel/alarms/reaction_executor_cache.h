// The executors of reactions: rapid-response crews (type 280) and reaction organisations
// (type 360), each a row of the label dictionary, with name, state text, active flag and,
// for crews, the identifier of the on-board kit in the crew's car; and the organisations
// connected at the moment with their logged-in users. One instance per kernel process,
// reached through KrnCacheReactexec(). Readers get copies; the records themselves never
// leave the cache.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/alarms/reaction_lock.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/shared_types.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

inline constexpr std::uint16_t kExecTypeCrew = 280;
inline constexpr std::uint16_t kExecTypeOrganisation = 360;
// The public emergency service as an executor.
inline constexpr std::int32_t kExecEmergencyService = -112;

#pragma pack(push, 1)
struct TExecInfo {
  std::int32_t idExec = 0;
  std::uint16_t execType = 0;
  TShortStr<32> fyxolIdent{};
  TShortStr<64> fstate{};
  TShortStr<100> fname{};
  std::int16_t isActive = 0;

  std::string GetYxolIdent() const { return fyxolIdent.Get(); }
  std::string GetState() const { return fstate.Get(); }
  std::string GetName() const { return fname.Get(); }
};
#pragma pack(pop)
static_assert(sizeof(TExecInfo) == 207);

// The record of a user; a record with id 0 for an unknown user.
using TAlarmreactGetInfoUserFunc = std::function<void(TQardoUserInfoWithId& rec, std::int32_t idUser)>;

class TKrnCacheReactexec;
// The process's instance; null before CreateReactCaches and after FreeReactCaches.
TKrnCacheReactexec* KrnCacheReactexec() noexcept;

class TKrnCacheReactexec {
 public:
  static constexpr std::int32_t kStartCapacity = 128;
  static constexpr std::int32_t kCapacityStep = 128;
  static constexpr std::int32_t kMaxCapacity = 16384;

  TKrnCacheReactexec();
  ~TKrnCacheReactexec();
  TKrnCacheReactexec(const TKrnCacheReactexec&) = delete;
  TKrnCacheReactexec& operator=(const TKrnCacheReactexec&) = delete;

  // A record with the same id is replaced, its state text and kit identifier emptied.
  // False only at the capacity limit.
  bool Add(std::uint16_t execType, std::int32_t idExec, std::int16_t isActive, std::string_view name);
  // delStatus: the removed executor had a state text. True whether or not it was there.
  bool Del(std::int32_t idExec, bool& delStatus);
  std::optional<TExecInfo> Get(std::int32_t idExec);
  std::string GetName(std::int32_t idExec);
  bool ContainsExec(std::int32_t idExec);
  // The type of a cached executor, or none.
  std::optional<std::uint16_t> GetType(std::int32_t idExec);

  // True when the executor exists.
  bool UpdateName(std::int32_t idExec, std::string_view name);
  bool UpdateState(std::int32_t idExec, std::string_view state);
  bool UpdateYxolIdent(std::int32_t idExec, std::string_view identYxol);
  // A negative flag is ignored and answers false.
  bool UpdateIsActive(std::int32_t idExec, std::int16_t isActive);

  // Crews whose kit identifier equals identYxol exactly; none for an empty text.
  Tabc GetAllReactByYxolIdent(std::string_view identYxol);
  // Executors of the type, in id order.
  Tabc GetAllReactByType(std::uint16_t execType);

  // Replaces both online lists, only when arr differs from the stored list (count,
  // organisation ids, user counts, user ids and masks); answers whether it did.
  bool RefreshOnline(const std::vector<TExecOnline>& arr, const std::vector<std::int32_t>& arrUser);
  // Whether the user is one of the connected organisations' users.
  bool RefreshUser(std::int32_t id);

  std::int32_t Count();

  // Body 16722: the connected organisations, their users with masks, the users' records.
  bool GetAllReactexec4Halvek(std::uint8_t ver, std::string_view thrname, bool sendEmptyList,
                              TKrnMemoryStream& ms, const TAlarmreactGetInfoUserFunc& func);
  // Body 16723: the state texts of all executors, or of the given ones.
  bool GetAllState4Halvek(TKrnMemoryStream& ms);
  bool GetState4Halvek(std::int32_t id, TKrnMemoryStream& ms);
  bool GetState4Halvek(const std::vector<std::int32_t>& ids, TKrnMemoryStream& ms);
  // Body 16724: the records of the online users after a change of a user's rights.
  bool GetUpdUser4Halvek(std::uint8_t ver, std::int32_t id, TKrnMemoryStream& ms,
                         const TAlarmreactGetInfoUserFunc& func);

 private:
  std::int32_t _Find(std::int32_t idExec, bool& found) const;
  TExecInfo* _Get(std::int32_t idExec);
  template <class TChange>
  bool _Update(std::int32_t idExec, std::int32_t TraceNo, TChange&& Change);
  void _GetState4Halvek(const std::vector<std::int32_t>* ids, TKrnMemoryStream& ms);
  bool _GetUpdUser4Halvek(std::uint8_t ver, const std::vector<std::int32_t>& ids, TKrnMemoryStream& ms,
                          const TAlarmreactGetInfoUserFunc& func);

  TReactCacheLock mutex;
  std::vector<std::unique_ptr<TExecInfo>> cacheReactexec;
  std::int32_t cacheReactexecCapacity = kStartCapacity;
  std::vector<TExecOnline> idxReactexecOnline;
  std::vector<std::int32_t> idxReactexecOnlineUser;
};

}  // namespace qardoa::krn
