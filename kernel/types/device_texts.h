// Texts the device channels put into events, logs and client notices when they decode
// device data: model names of panels, modules, keypads and readers, radio-system sources,
// expansion-module types, loop states, the command and error codes of the Mixor
// controller ports, the access-control controller parameters and the firmware-update
// stages of 011 units; and the value table of an analog loop kept in a tree node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/types/config_tree_node.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

// The short name; FullName gets the product name. A non-zero Mode or an unknown model
// gives "model.variant" in hex and an empty full name.
std::string KrnDevModelToStr(std::int32_t Model, std::int32_t Variant, std::string& FullName,
                             std::int32_t Mode);
// Full name and "(код изделия XXXX)" of Model * 16 + Variant; empty for Model <= 0.
std::string KrnDevModelCodeToStr(std::int32_t Model, std::int32_t Variant);
// The number of entries of the model table (one model may span several codes).
std::size_t KrnDevModelTableSize();

// pending: Kernel record types and code tables
// The name of an object-program kind of a controller; empty for an unknown kind.
std::string KrnObjProgramKindToStr(std::int32_t Kind);

// Module types as the device channels decode them; the kernel's other module-type texts
// have their own function of the same name.
namespace ii_const_3 {
std::string KrnModuleTypeToStr(std::int32_t Type);
}  // namespace ii_const_3

std::string KrnRadioSourceToStr(std::int32_t Source, std::int32_t DeviceCode);

std::string KrnLoopStateToStr(std::int32_t State);
bool KrnLoopStateIsOffNormal(std::int32_t State);
// The event code of a loop state; Text gets the state's text where the event carries it.
std::int32_t KrnLoopStateToEvent(std::int32_t State, std::string& Text);

std::string KrnSkdCmdToStr(std::int32_t Code);
std::string KrnSkdErrorToStr(std::int32_t Code);
std::string KrnConfigCmdToStr(std::int32_t Code);
std::string KrnConfigErrorToStr(std::int32_t Code);
std::string KrnContactIdCmdToStr(std::int32_t Code);
std::string KrnContactIdErrorToStr(std::int32_t Code);
// The parameter's size in bytes and its name; 0 and an empty name for an unknown number.
std::int32_t KrnSkdParamName(std::uint16_t Number, std::string& Name);

enum T011ActionType : std::uint8_t { atUpdatingFW, atReadingParam, atWritingParam };
enum TUpdatingFWStagesType : std::uint8_t {
  ufwStarting,
  ufwClearingFlash1,
  ufwClearingFlash2,
  ufwLoadingBlockOntoFlash1,
  ufwLoadingBlockOntoFlash2,
  ufwLoadingFromFlashOntoInternal1,
  ufwLoadingFromFlashOntoInternal2,
};
enum T011ActionResult : std::uint8_t {
  arWaiting,
  arGoNext,
  arRepeat,
  arTerminate,
  arOK,
  arError,
  arInterrupted,
};
std::string Krn011StageToStr(std::int32_t Action, std::int32_t Stage);

#pragma pack(push, 1)
// One entry of an analog loop's value table; the entries follow each other from the first
// byte of the node's ObjInfo, State of them, each len bytes long.
struct TShleifSettings {
  std::int16_t len;   // size of one entry (41)
  std::int16_t acp1;  // lower bound of the converter range; negative: no range
  std::int16_t acp2;  // upper bound, or the exact value when acp1 is negative
  std::uint8_t CODE;
  std::uint8_t tp;
  TShortStr<32> finf;

  std::string Getinf() const { return finf.Get(); }
  void Setinf(const std::string& Text) { finf.Set(Text); }
};
#pragma pack(pop)
static_assert(sizeof(TShleifSettings) == 41);
static_assert(offsetof(TShleifSettings, acp1) == 2);
static_assert(offsetof(TShleifSettings, acp2) == 4);
static_assert(offsetof(TShleifSettings, CODE) == 6);
static_assert(offsetof(TShleifSettings, tp) == 7);
static_assert(offsetof(TShleifSettings, finf) == 8);

inline constexpr std::int32_t kShleifSettingsMaxEntries = 55;

std::vector<TShleifSettings> GetShleifSettings(const TKrnConfigTreeNodeRec2* Node);
bool GetShleif_ByCode(const TKrnConfigTreeNodeRec2* Node, std::int32_t Code,
                      TShleifSettings& Entry);
bool GetShleif_ByAcp(const TKrnConfigTreeNodeRec2* Node, std::int32_t Value,
                     TShleifSettings& Entry);
std::string GetShliefInf_ByCode(const TKrnConfigTreeNodeRec2* Node, std::int32_t Code,
                                bool Fallback);

}  // namespace qardoa::krn
