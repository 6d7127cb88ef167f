// The object property document: the flat text of elements in objects_properties.data that
// xGetObjectExtInfo applies to an object's node. The reader holds the reading rules every
// section uses; the sections of the object types live in property_sections_*.cpp, each a
// function named after what it reads.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>

#include "kernel/objcache/device_phones.h"
#include "kernel/types/config_tree_node.h"

namespace qardoa::krn {

class TDM_44;
class TkrnObjCh;

// Reads elements of one document by the reading rules. An element is found by name
// without regard to letter case, in one upper-cased copy of the document made for all its
// rules; an absent element reads as an empty text. The last element read and its value
// are kept for the error report.
class TPropDocReader {
 public:
  explicit TPropDocReader(const std::string& Doc);

  const std::string& Doc() const noexcept { return fDoc; }
  const std::string& LastName() const noexcept { return fLastName; }
  const std::string& LastValue() const noexcept { return fLastValue; }

  // raw: the value as written.
  std::string Raw(const char* Name);
  // text: without leading and trailing blanks.
  std::string Text(const char* Name);
  // strict: nothing for an empty value, the number otherwise; a value that is no whole
  // number raises EConvertError.
  std::optional<std::int64_t> Strict(const char* Name);
  // strict flag: as strict, true for a number above 0.
  std::optional<bool> StrictFlag(const char* Name);
  // A strict number with a fraction, "." as the mark whatever the locale; with CommaAsDot
  // every "," is read as ".".
  std::optional<double> StrictFloat(const char* Name, bool CommaAsDot = false);
  // num(x): the number, or Default for an empty value or one that is no number.
  std::int64_t Num(const char* Name, std::int64_t Default);
  // keep: the number, nothing for an empty value or one that is no number.
  std::optional<std::int64_t> Keep(const char* Name);
  // is1: exactly the text "1".
  bool Is1(const char* Name);
  // The value reads as the number 1 (the bit rules).
  bool IsNumber1(const char* Name) { return Keep(Name) == 1; }

 private:
  const std::string& fDoc;
  const std::string fUpperDoc;
  std::string fLastName;
  std::string fLastValue;
};

// Stores an optional value read by a rule into a field (a packed field cannot be bound to
// a reference); nothing when the rule gave none. The low bits of the number are kept.
#define PD_STORE(Field, Read)                                                            \
  do {                                                                                   \
    if (const auto pd_value = (Read))                                                    \
      (Field) = static_cast<std::remove_cvref_t<decltype(Field)>>(*pd_value);            \
  } while (false)

// bit(b) in F: set when the value reads as 1, cleared otherwise.
#define PD_BIT(Field, Bit, Reader, Name)                                                 \
  (Field) = static_cast<std::remove_cvref_t<decltype(Field)>>(                           \
      (Reader).IsNumber1(Name) ? ((Field) | (Bit)) : ((Field) & ~(Bit)))
// setbit(b) in F: set when the value reads as 1, left as it was otherwise.
#define PD_SETBIT(Field, Bit, Reader, Name)                                              \
  do {                                                                                   \
    if ((Reader).IsNumber1(Name)) (Field) = static_cast<std::remove_cvref_t<decltype(Field)>>((Field) | (Bit)); \
  } while (false)

// What one application of a document works with.
struct TPropDocContext {
  TDM_44& DM;
  TkrnObjCh& Cache;
  TKrnConfigTreeNodeRec2& Node;
  TPropDocReader& R;
  bool isFirstInitCache;

  TKrnObjInfo2& Info() noexcept { return Node.ObjInfo; }
  std::int32_t Type() const noexcept { return Node.objType; }
  std::int32_t Subtype() const noexcept { return Node.ObjSubtype; }
};

// Application codes a 784 notice goes to, and the notice itself: Body in the client code
// page to every link of each code in order; an empty body is not sent.
inline constexpr std::int16_t kPropDocNoticeCode = 784;
void NotifyPropDoc(const std::string& Body, std::initializer_list<std::int32_t> AcCodes);
// The send the notices go through: SendBufferDataToClientsByAcCode2 unless a test listens.
using TPropDocNoticeSend = std::function<std::int32_t(const void* Data, std::int32_t Size, std::int16_t Code,
                                                      std::int32_t AcCode)>;
TPropDocNoticeSend& PropDocNoticeSend();

// The key block of "KEY": the old block is freed first; a new one is attached only for
// "<type>:" with a type of 1 to 32 followed by exactly 22 base64 characters.
void ReadKeyBlock(TPropDocContext& C);
// Frees the node's key block, if any, and clears the pointer.
void FreeNodeKeyBlock(TKrnObjInfo2& Info) noexcept;
// The phone procedure: Element into the phone field (GPS phone or its second), and the
// device-phone index of that kind when the number changed by its last ten digits.
void ReadDevicePhone(TPropDocContext& C, const char* Element, bool SecondField, TKrnPhoneNumType Kind);
// The object's document as stored in the database, read again; empty when none.
std::string ReadStoredPropDoc(TPropDocContext& C);

// Sections by object type, in the stage they belong to.
void ReadType136Table(TPropDocContext& C);
void ReadType137GprsProfile(TPropDocContext& C);
void ReadType138Balance(TPropDocContext& C);
void ReadType156Transmitter(TPropDocContext& C);
void ReadType156Tactic(TPropDocContext& C);
void ReadType157Device(TPropDocContext& C);
void ReadType157Subtype411(TPropDocContext& C);
void ReadType157IdentityAndPhones(TPropDocContext& C);
void ReadType157ControllerSettings(TPropDocContext& C);
void ReadType159Tracker(TPropDocContext& C);
void ReadType159AccessControl(TPropDocContext& C);
void ReadType162Loop(TPropDocContext& C);
void ReadType168SerialUnit(TPropDocContext& C);
void ReadType169Vehicle(TPropDocContext& C);
void ReadType171Sensor(TPropDocContext& C);
void ReadType175LineTest(TPropDocContext& C);
void ReadType176Proxy(TPropDocContext& C);
void ReadType177Camera(TPropDocContext& C);
void ReadType178VideoSystem(TPropDocContext& C);
void ReadOtherTypes(TPropDocContext& C);
void ReadType209LoopSettings(TPropDocContext& C);

// The most loop-settings entries a node holds, and the size of the type-136 table.
inline constexpr std::int32_t kMaxLoopSettings = 55;
inline constexpr std::int32_t kInterpolationTableSize = 256;

}  // namespace qardoa::krn
