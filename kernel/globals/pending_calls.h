// Calls to operations whose subsystems are not built yet. Their pending bodies note each
// call here, and answer what a caller's test set for them, so the callers can be tested
// against what they asked of their neighbours; the journal empties as those land.
// pending: neighbouring subsystems
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa::krn {

struct TPendingCall {
  std::string Name;
  std::vector<std::int64_t> Args;
  std::string Text;
};

struct TPendingAnswer {
  std::int64_t Value = 0;
  std::string Text;
};

void NotePendingCall(std::string Name, std::vector<std::int64_t> Args, std::string Text = {});
// The calls noted since the last take, oldest first; of a long run, the latest ones.
std::vector<TPendingCall> TakePendingCalls();
// What the named operation answers from now on; without a set answer, Default.
void SetPendingAnswer(std::string Name, std::int64_t Value, std::string Text = {});
TPendingAnswer PendingAnswer(std::string_view Name, std::int64_t Default = 0);
void ClearPendingAnswers();

}  // namespace qardoa::krn
