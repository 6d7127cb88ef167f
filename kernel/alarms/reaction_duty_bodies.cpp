#include "kernel/alarms/reaction_duty_bodies.h"

#include <algorithm>
#include <cstring>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/globals/date_number_formats.h"

namespace qardoa::krn {
namespace {

constexpr std::size_t kDutyCommentChars = 200;

std::string DutyPlace(std::string_view Routine) { return "TKrnCacheReactexec." + std::string(Routine); }

}  // namespace

std::string TActionPacketTypeHelper::toString(TActionPacketType Value) {
  switch (Value) {
    case aptDelete:
      return "Удалить тревогу";
    case aptAdd:
      return "Добавить тревогу";
    case aptEdit:
      return "Изменить тревогу";
    default:
      return {};
  }
}

bool TActionPacketTypeHelper::isSendActionToARM(TActionPacketType Value) noexcept {
  return Value == aptDelete || Value == aptAdd || Value == aptEdit;
}

void TReactBodyWriter::Clear() {
  fStream.Bytes.clear();
  fStream.Position = 0;
}

void TReactBodyWriter::Raw(const void* Bytes, std::size_t Count) {
  const std::size_t end = fStream.Position + Count;
  if (fStream.Bytes.size() < end) fStream.Bytes.resize(end);
  std::memcpy(fStream.Bytes.data() + fStream.Position, Bytes, Count);
  fStream.Position = end;
}

void TReactBodyWriter::ShortStr(std::span<const std::uint8_t> Field) {
  if (Field.empty()) return U8(0);
  const std::size_t length = std::min<std::size_t>(Field[0], Field.size() - 1);
  U8(static_cast<std::uint8_t>(length));
  Raw(Field.data() + 1, length);
}

void TReactBodyWriter::Text(std::string_view Value, std::size_t MaxChars) {
  TShortStr<255> field{};
  field.Set(Value);
  const std::size_t length = std::min<std::size_t>(field.Length(), MaxChars);
  U8(static_cast<std::uint8_t>(length));
  Raw(field.Bytes.data() + 1, length);
}

void TReactBodyWriter::User(const TQardoUserInfoWithId& Rec) {
  I32(Rec.id);
  Raw(Rec.info.ffio.Bytes.data(), Rec.info.ffio.Bytes.size());
  Raw(Rec.info.flogin.Bytes.data(), Rec.info.flogin.Bytes.size());
  U8(Rec.info.isDel ? 1 : 0);
}

void TReactBodyWriter::PatchI32(std::size_t Offset, std::int32_t V) {
  const std::size_t back = fStream.Position;
  fStream.Position = Offset;
  I32(V);
  fStream.Position = back;
}

bool TKrnCacheAlarmreact::GetAllAlarmreacts4Halvek(std::uint8_t ver, std::string_view, TKrnMemoryStream& ms) {
  return ReactCallGuarded([] { return std::string("TKrnCacheAlarmreact.GetAllAlarmreacts4Halvek:"); }, false, [&] {
    TReactBodyWriter w(ms);
    TReactReadGuard guard(mutex, 4);
    ver = std::min<std::uint8_t>(ver, 2);
    w.U8(ver);
    if (ver == 1 || ver == 2) {
      const std::size_t alarmCountAt = w.Position();
      w.I32(0);
      std::int32_t alarmCount = 0;
      for (const auto& alarm : cacheAlarmreact) {
        w.U32(alarm->idAlarm);
        w.I32(alarm->idCust);
        if (ver == 2) w.I32(alarm->idDevice);
        w.F64(AddMinutes(alarm->dtOffset, alarm->dtEvent));
        const std::size_t execCountAt = w.Position();
        w.I32(0);
        std::int32_t execCount = 0;
        for (const TAlarmreactExec& e : alarm->execs) {
          if ((e.state & kReactClosed) != 0) continue;
          w.I32(e.idExec);
          w.U16(e.state);
          w.I32(static_cast<std::int32_t>(e.actions.size()));
          for (const TAlarmreactExecAct& a : e.actions) {
            w.F64(AddMinutes(a.dtOffset, a.dt));
            w.I32(a.idOper);
            w.U16(a.action);
            w.ShortStr(a.fcomment.Bytes);
          }
          ++execCount;
        }
        w.PatchI32(execCountAt, execCount);
        ++alarmCount;
      }
      w.PatchI32(alarmCountAt, alarmCount);
    }
    return !ms.Bytes.empty();
  });
}

bool TKrnCacheAlarmreact::InfoAlarmPacketHalvek(TActionPacketType actionPacket, TKrnMemoryStream& ms,
                                                std::int32_t& numAlarm, bool supplement, std::uint32_t idAlarm,
                                                std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice,
                                                std::uint16_t state, TDateTime dtEvent, std::int32_t dtEventOffset,
                                                std::uint16_t cntAction, std::uint16_t action, TDateTime dtAction,
                                                std::int32_t, const std::string& comment, std::int32_t idOper) {
  return ReactCallGuarded(
      [&] {
        return Format("TKrnCacheAlarmreact.InfoAlarmPacketHalvek(actionPacket = %s):",
                      TActionPacketTypeHelper::toString(actionPacket));
      },
      false, [&] {
        if (!TActionPacketTypeHelper::isSendActionToARM(actionPacket)) return false;
        TReactBodyWriter w(ms);
        if (supplement && numAlarm != 0) {
          ++numAlarm;
        } else {
          w.Clear();
          w.U8(2);
          numAlarm = 1;
          w.I32(numAlarm);
        }
        w.U8(actionPacket);
        w.U32(idAlarm);
        w.I32(idExec);
        if (actionPacket != aptDelete) {
          w.I32(idCust);
          w.I32(idDevice);
          w.U16(state);
          if (actionPacket == aptAdd) w.F64(AddMinutes(dtEventOffset, dtEvent));
          w.U16(cntAction);
          w.U16(action);
          if (action != 0) {
            w.F64(UTCToLocalTime(dtAction));
            w.I32(idOper);
            w.Text(comment, kDutyCommentChars);
          }
        }
        w.PatchI32(1, numAlarm);
        return true;
      });
}

bool TKrnCacheReactexec::GetAllReactexec4Halvek(std::uint8_t ver, std::string_view, bool sendEmptyList,
                                                TKrnMemoryStream& ms, const TAlarmreactGetInfoUserFunc& func) {
  return ReactCallGuarded([] { return DutyPlace("GetAllReactexec4Halvek"); }, false, [&] {
    TReactBodyWriter w(ms);
    w.Clear();
    // Copies, so that the user callback runs without this cache's lock.
    std::vector<TExecOnline> online;
    std::vector<std::int32_t> users;
    {
      TReactReadGuard guard(mutex, 0);
      TExecOnlineArrHelper::Copy(idxReactexecOnline, online);
      users = idxReactexecOnlineUser;
    }
    if (online.empty() && !sendEmptyList) return false;
    ver = std::min<std::uint8_t>(ver, 1);
    if (ver == 0) return false;
    w.U8(ver);
    w.I32(static_cast<std::int32_t>(online.size()));
    for (const TExecOnline& org : online) w.I32(org.idExec);
    const std::size_t usersSizeAt = w.Position();
    w.I32(0);
    for (const TExecOnline& org : online) {
      w.U16(static_cast<std::uint16_t>(org.users.size()));
      for (const TUserMask& u : org.users) {
        w.I32(u.id);
        w.I32(u.mask);
      }
    }
    w.PatchI32(usersSizeAt, static_cast<std::int32_t>(w.Position() - usersSizeAt - 4));
    const std::size_t recCountAt = w.Position();
    w.I32(0);
    std::int32_t recCount = 0;
    for (const std::int32_t id : users) {
      TQardoUserInfoWithId rec{};
      func(rec, id);
      if (rec.id <= 0) continue;
      w.User(rec);
      ++recCount;
    }
    w.PatchI32(recCountAt, recCount);
    return true;
  });
}

void TKrnCacheReactexec::_GetState4Halvek(const std::vector<std::int32_t>* ids, TKrnMemoryStream& ms) {
  TReactBodyWriter w(ms);
  w.Clear();
  w.U8(1);
  w.U8(1);
  const std::size_t countAt = w.Position();
  w.I32(static_cast<std::int32_t>(ids != nullptr ? ids->size() : cacheReactexec.size()));
  std::int32_t count = 0;
  const auto entry = [&](const TExecInfo& rec) {
    w.U16(static_cast<std::uint16_t>(rec.fstate.Length() + 5));
    w.I32(rec.idExec);
    w.ShortStr(rec.fstate.Bytes);
    ++count;
  };
  if (ids != nullptr) {
    for (const std::int32_t id : *ids)
      if (const TExecInfo* rec = _Get(id)) entry(*rec);
  } else {
    for (const auto& rec : cacheReactexec) entry(*rec);
  }
  w.PatchI32(countAt, count);
}

bool TKrnCacheReactexec::GetAllState4Halvek(TKrnMemoryStream& ms) {
  return ReactCallGuarded([] { return DutyPlace("GetAllState4Halvek"); }, false, [&] {
    TReactReadGuard guard(mutex, 8);
    _GetState4Halvek(nullptr, ms);
    return true;
  });
}

bool TKrnCacheReactexec::GetState4Halvek(std::int32_t id, TKrnMemoryStream& ms) {
  return ReactCallGuarded([] { return DutyPlace("GetState4Halvek(id)"); }, false,
                          [&] { return GetState4Halvek(std::vector<std::int32_t>{id}, ms); });
}

bool TKrnCacheReactexec::GetState4Halvek(const std::vector<std::int32_t>& ids, TKrnMemoryStream& ms) {
  return ReactCallGuarded([] { return DutyPlace("_GetState4Halvek"); }, false, [&] {
    TReactReadGuard guard(mutex, 0);
    _GetState4Halvek(&ids, ms);
    return true;
  });
}

bool TKrnCacheReactexec::_GetUpdUser4Halvek(std::uint8_t ver, const std::vector<std::int32_t>& ids,
                                            TKrnMemoryStream& ms, const TAlarmreactGetInfoUserFunc& func) {
  return ReactCallGuarded([] { return DutyPlace("_GetUpdUser4Halvek"); }, false, [&] {
    TReactBodyWriter w(ms);
    w.Clear();
    if (ids.empty() || std::min<std::uint8_t>(ver, 1) == 0) return false;
    std::vector<std::int32_t> users;
    {
      TReactReadGuard guard(mutex, 0);
      users = idxReactexecOnlineUser;
    }
    w.U8(1);
    std::int32_t count = static_cast<std::int32_t>(ids.size());
    w.I32(count);
    for (const std::int32_t id : users) {
      TQardoUserInfoWithId rec{};
      func(rec, id);
      if (rec.id <= 0) continue;
      w.User(rec);
      ++count;
    }
    w.PatchI32(1, count);
    return true;
  });
}

bool TKrnCacheReactexec::GetUpdUser4Halvek(std::uint8_t ver, std::int32_t id, TKrnMemoryStream& ms,
                                           const TAlarmreactGetInfoUserFunc& func) {
  return ReactCallGuarded([] { return DutyPlace("GetUpdUser4Halvek(id)"); }, false,
                          [&] { return _GetUpdUser4Halvek(ver, std::vector<std::int32_t>{id}, ms, func); });
}

}  // namespace qardoa::krn
