// The binary bodies the duty officer's workstation reads instead of XML, all little-endian:
//
//   16720 snapshot   u8 version (at most 2); versions 1, 2: i32 alarmCount, then per alarm
//                    u32 idAlarm, i32 idCust, [v2: i32 idDevice], f64 local dtEvent,
//                    i32 execCount, per open executor i32 idExec, u16 state, i32 actCount,
//                    per action f64 local dt, i32 idOper, u16 action, text comment
//   16721 changes    u8 2, i32 numAlarm, per change u8 type, u32 idAlarm, i32 idExec, and
//                    for added/changed i32 idCust, i32 idDevice, u16 state, [added: f64
//                    local dtEvent], u16 cntAction, u16 action, [action <> 0: f64 local
//                    dtAction, i32 idOper, text comment]
//   16722 online     u8 1, i32 orgCount, i32 ids, i32 usersSize, per organisation u16
//                    userCount and (i32 id, i32 mask) pairs, i32 userRecCount, 172-byte users
//   16723 states     u8 1, u8 1, i32 count, per executor u16 recLen, i32 idExec, text state
//   16724 users      u8 1, i32 count (requested ids + records), 172-byte users
//
// A text is a length byte and that many bytes in the kernel's code page. Counts known only
// at the end are written as placeholders and patched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/shared_types.h"

namespace qardoa::krn {

struct TActionPacketTypeHelper {
  static std::string toString(TActionPacketType Value);
  // Every type the workstation is sent: delete, add, edit.
  static bool isSendActionToARM(TActionPacketType Value) noexcept;
};

// Writes little-endian values at a stream's position, growing it as needed.
class TReactBodyWriter {
 public:
  explicit TReactBodyWriter(TKrnMemoryStream& Stream) : fStream(Stream) {}

  // Empties the stream.
  void Clear();
  void U8(std::uint8_t V) { Raw(&V, 1); }
  void U16(std::uint16_t V) { Raw(&V, 2); }
  void I32(std::int32_t V) { Raw(&V, 4); }
  void U32(std::uint32_t V) { Raw(&V, 4); }
  void F64(TDateTime V) { Raw(&V, 8); }
  // A stored short string: its length byte and that many of its bytes.
  void ShortStr(std::span<const std::uint8_t> Field);
  // A text in the kernel's code page, cut to MaxChars.
  void Text(std::string_view Value, std::size_t MaxChars);
  // The 172-byte user record.
  void User(const TQardoUserInfoWithId& Rec);
  std::size_t Position() const noexcept { return fStream.Position; }
  // Writes V at Offset and comes back to the current position.
  void PatchI32(std::size_t Offset, std::int32_t V);

 private:
  void Raw(const void* Bytes, std::size_t Count);

  TKrnMemoryStream& fStream;
};

}  // namespace qardoa::krn
