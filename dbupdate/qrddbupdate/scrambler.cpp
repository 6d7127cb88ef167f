#include "dbupdate/qrddbupdate/scrambler.h"

#include <random>

namespace qardoa::dbup {

std::string ScrambleText(std::string_view Text) {
  thread_local std::minstd_rand Random{std::random_device{}()};
  std::uniform_int_distribution<unsigned> Offsets(0, kScrambleOffsets - 1);
  std::string Result;
  Result.reserve(Text.size() * 2);
  for (const char C : Text) {
    const unsigned Offset = Offsets(Random);
    Result += static_cast<char>(kScrambleBase + Offset);
    Result += static_cast<char>((static_cast<unsigned char>(C) - Offset) & 0xFF);
  }
  return Result;
}

std::string UnscrambleText(std::string_view Scrambled) {
  std::string Result;
  Result.reserve(Scrambled.size() / 2);
  for (std::size_t I = 0; I + 1 < Scrambled.size(); I += 2) {
    const unsigned Offset = static_cast<unsigned char>(Scrambled[I]) - kScrambleBase;
    Result += static_cast<char>((static_cast<unsigned char>(Scrambled[I + 1]) + Offset) & 0xFF);
  }
  return Result;
}

}  // namespace qardoa::dbup
