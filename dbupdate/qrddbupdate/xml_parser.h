// A minimal XML reader: the elements of one nesting level (or of all) with their texts, in
// document order. A character-driven state machine that expects an XML declaration first
// and skips attributes; a text it cannot follow ends in state 12 with an error line, and
// what was found before stays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::dbup {

struct TNodeListRec {
  std::string name;  // at most 255 characters
  std::string value;
  std::int32_t level = 0;  // the outermost element has level 1
};

class TXMLParser {
 public:
  // Sets the text and resets the reader.
  void xmlToParse(std::string Value);
  // Reads the whole text; nodesList then holds the elements of Level (-1: every level).
  bool Parse(std::int32_t Level);
  // One line "name = value\r\n" per element found.
  std::string getNodeListAsText() const;

  std::int32_t State() const noexcept { return fState; }
  // Position of the current character, from 1.
  std::size_t Position() const noexcept { return idx; }

  std::vector<TNodeListRec> nodesList;

 private:
  void Reset();
  std::int32_t getNextState();
  bool LevelMatches() const { return fLevel == -1 || fLevel == curLevel; }
  void RegisterNode();
  void StoreValue();
  char At(std::size_t Pos) const { return fXML[Pos - 1]; }
  bool Pair(const char* Two) const { return idx > 1 && At(idx - 1) == Two[0] && At(idx) == Two[1]; }

  std::string fXML;
  std::int32_t fState = 0;
  std::int32_t fPrevState = 0;
  std::size_t idx = 1;
  std::string curNode;
  std::string curValue;
  std::int32_t curLevel = 0;
  std::int32_t fLevel = -1;
};

}  // namespace qardoa::dbup
