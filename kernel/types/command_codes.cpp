#include "kernel/types/command_codes.h"

#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

struct TCmdEvent {
  std::int32_t Command;
  std::int32_t EventCode;
  bool Named;  // the event is recorded with the command's name
};

constexpr TCmdEvent kCmdEvents[] = {
    {1, 540, false},   {2, 542, false},   {3, 474, false},   {4, 546, false},
    {5, 544, false},   {6, 582, false},   {8, 167, false},   {9, 597, false},
    {10, 656, false},  {11, 657, false},  {14, 481, false},  {15, 495, false},
    {16, 484, false},  {17, 582, false},  {18, 540, true},   {19, 542, true},
    {20, 474, true},   {21, 540, true},   {22, 542, true},   {23, 495, true},
    {24, 495, true},   {25, 495, true},   {28, 668, false},  {29, 489, false},
    {36, 794, false},  {37, 792, false},  {42, 156, false},  {43, 157, false},
    {44, 158, false},  {45, 95, false},   {46, 96, false},   {47, 658, false},
    {48, 160, false},  {49, 161, false},  {50, 162, false},  {51, 169, false},
    {52, 595, false},  {53, 160, false},  {54, 540, true},   {55, 542, true},
    {56, 474, true},   {57, 840, false},  {58, 78, false},   {59, 77, false},
    {63, 106, false},  {66, 78, false},   {67, 1078, false}, {90, 222, false},
    {91, 221, false},  {92, 220, false},  {93, 369, false},  {94, 336, false},
    {95, 337, false},  {96, 338, false},  {97, 339, false},  {110, 63, false},
    {118, 23, false},  {119, 24, false},  {132, 64, false},  {183, 197, false},
    {188, 556, false}, {190, 247, false}, {191, 248, false}, {193, 474, true},
    {195, 699, false}, {196, 489, false}, {197, 540, true},  {198, 542, true},
    {199, 544, false}, {200, 540, false}, {201, 541, false}, {202, 542, false},
    {203, 543, false}, {204, 544, false}, {205, 545, false}, {206, 548, false},
    {207, 549, false}, {208, 550, false}, {209, 489, false}, {283, 544, false},
};

constexpr std::int32_t kUnknownCommandEvent = 519;

}  // namespace

std::string KrnCmdCodeToStr(std::int32_t Code) {
  const std::string_view name = CmdCodeText(Code);
  if (!name.empty()) return std::string(name);
  return TextWithNumber("Неизвестная команда(", Code, ")");
}

std::string KrnGetCmdName(std::int32_t Code) { return KrnCmdCodeToStr(Code); }

std::int32_t KrnCmdCodeToEventCode(std::int32_t Code, std::string& Text) {
  Text.clear();
  for (const TCmdEvent& entry : kCmdEvents) {
    if (entry.Command != Code) continue;
    if (entry.Named) Text = KrnGetCmdName(Code);
    return entry.EventCode;
  }
  Text = KrnGetCmdName(Code);
  return kUnknownCommandEvent;
}

}  // namespace qardoa::krn
