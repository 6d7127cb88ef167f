#include "dbupdate/qrddbupdate/xml_parser.h"

#include "dbupdate/qrddbupdate/notification.h"

namespace qardoa::dbup {

namespace {

constexpr std::size_t kMaxNameChars = 255;
constexpr std::int32_t kStateEnd = 12;

// The first Max characters of a UTF-8 text.
std::string ParserCutChars(const std::string& Text, std::size_t Max) {
  std::size_t Chars = 0;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if ((static_cast<unsigned char>(Text[I]) & 0xC0) == 0x80) continue;
    if (Chars++ == Max) return Text.substr(0, I);
  }
  return Text;
}

bool ParserIsLineBreak(char C) { return C == '\r' || C == '\n'; }

}  // namespace

void TXMLParser::xmlToParse(std::string Value) {
  fXML = std::move(Value);
  Reset();
}

void TXMLParser::Reset() {
  fState = 0;
  fPrevState = 0;
  curLevel = 0;
  idx = 1;
  nodesList.clear();
  curNode.clear();
  curValue.clear();
}

void TXMLParser::RegisterNode() {
  if (LevelMatches()) nodesList.push_back({ParserCutChars(curNode, kMaxNameChars), "", curLevel});
}

void TXMLParser::StoreValue() {
  if (LevelMatches() && !nodesList.empty()) nodesList.back().value = curValue;
}

bool TXMLParser::Parse(std::int32_t Level) {
  fLevel = Level;
  Reset();
  const std::size_t Last = fXML.size();
  while (idx <= Last && fState != kStateEnd) {
    std::int32_t S = getNextState();
    if (S == 3 && idx < Last && At(idx + 1) == '/') {
      ++idx;
      if (!nodesList.empty()) curValue.clear();
      S = 6;
    }
    if (S == 10) {
      if (idx < Last) {
        if (At(idx + 1) == '/') {
          ++idx;
          if (!nodesList.empty()) curValue.clear();
          S = 6;
        } else {
          S = 3;
          curNode.clear();
        }
      } else {
        S = kStateEnd;
      }
    }
    if (S != fState) fPrevState = fState;
    fState = S;
    ++idx;
  }
  return true;
}

std::int32_t TXMLParser::getNextState() {
  std::int32_t R = fState;
  if (fState != 9) {
    while (idx <= fXML.size() && ParserIsLineBreak(At(idx)) && idx < fXML.size()) ++idx;
    if (idx > fXML.size()) {
      LogError("TXMLParser.getNextState exit");
      return R;
    }
  }
  if (fState == 11 || fState == kStateEnd) return fState;
  const char C = At(idx);
  switch (fState) {
    case 0:
      if (Pair("<?"))
        R = 1;
      else if (idx > 1)
        R = kStateEnd;
      break;
    case 1:
      if (Pair("?>")) R = 2;
      break;
    case 2:
      if (C == '<') {
        R = 3;
        curNode.clear();
        curValue.clear();
      }
      break;
    case 3:
      if (Pair("<?") || Pair("?>") || Pair("</") || C == '<') {
        R = kStateEnd;
      } else if (C == '>') {
        R = 4;
      } else {
        R = 7;
        curNode += C;
      }
      break;
    case 4:
      if (Pair("<?") || Pair("?>")) {
        R = kStateEnd;
      } else if (Pair("</")) {
        R = 6;
      } else if (Pair("><")) {
        R = 10;
      } else if (C == '>') {
        R = kStateEnd;
      } else if (C == '<') {
        R = 3;
        curNode.clear();
        curValue.clear();
      } else if (fPrevState != 6) {
        R = 9;
        curValue.assign(1, C);
      }
      break;
    case 6:
      if (Pair("<?") || Pair("?>") || Pair("</") || C == '<') {
        R = kStateEnd;
      } else if (C == '>') {
        R = 4;
        --curLevel;
      }
      break;
    case 7:
      if (C == ' ') {
        R = 8;
        ++curLevel;
        RegisterNode();
      } else if (Pair("/>")) {
        R = 4;
        if (!curNode.empty()) curNode.pop_back();
        ++curLevel;
        RegisterNode();
        --curLevel;
      } else if (C == '>') {
        R = 4;
        ++curLevel;
        RegisterNode();
      } else {
        curNode += C;
      }
      break;
    case 8:
      if (Pair("/>")) {
        R = 4;
        --curLevel;
      } else if (C == '>') {
        R = 4;
      }
      break;
    case 9:
      if (Pair("</")) {
        R = 6;
        StoreValue();
      } else if (C == '<') {
        StoreValue();
        R = 3;
        curNode.clear();
        curValue.clear();
      } else {
        curValue += C;
      }
      break;
    default:
      break;
  }
  if (R == kStateEnd) LogError("TXMLParser.getNextState Error! ");
  return R;
}

std::string TXMLParser::getNodeListAsText() const {
  std::string Text;
  for (const TNodeListRec& Node : nodesList) Text += Node.name + " = " + Node.value + "\r\n";
  return Text;
}

}  // namespace qardoa::dbup
