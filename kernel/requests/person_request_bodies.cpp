#include "kernel/requests/person_request_bodies.h"

#include <cstring>

#include "framework/base/format.h"
#include "framework/text/code_page.h"

namespace qardoa::krn {

namespace {

std::int32_t Int32At(std::span<const std::uint8_t> Body, std::size_t Offset) {
  std::int32_t value = 0;
  std::memcpy(&value, Body.data() + Offset, 4);
  return value;
}

bool Holds(std::span<const std::uint8_t> Body, std::size_t Need, std::string& Error) {
  if (Body.size() >= Need) return true;
  Error = Format("тело запроса короче нужного (%d < %d)", static_cast<std::int64_t>(Body.size()),
                 static_cast<std::int64_t>(Need));
  return false;
}

}  // namespace

bool ParsePhotoQueryBody(std::span<const std::uint8_t> Body, TPhotoQuery& Out, std::string& Error) {
  if (!Holds(Body, 8, Error)) return false;
  const std::int32_t length = Int32At(Body, 4);
  if (length < 0 || static_cast<std::size_t>(length) > Body.size() - 8) {
    Error = Format("длина текста %d не помещается в тело запроса (%d байт)", length,
                   static_cast<std::int64_t>(Body.size()));
    return false;
  }
  Out.PhotoId = Int32At(Body, 0);
  Out.Sha1Text = length == 0 ? std::string()
                             : DecodeBytes(Body.data() + 8, static_cast<std::size_t>(length), CodePage::Cp1251);
  return true;
}

bool ParseXoInfoQueryBody(std::span<const std::uint8_t> Body, TXoInfoQuery& Out, std::string& Error) {
  if (!Holds(Body, 4, Error)) return false;
  if (Body.size() > 4 && !Holds(Body, 8, Error)) return false;
  Out = TXoInfoQuery{};
  Out.PersonId = Int32At(Body, 0);
  if (Body.size() >= 8) Out.CardId = Int32At(Body, 4);
  if (Body.size() > 8) Out.ShowPins = Body[8] != 0;
  if (Body.size() >= 13) Out.ClientFlag = Int32At(Body, 9);
  return true;
}

bool ParseIdsToEnd(std::span<const std::uint8_t> Body, std::vector<std::int32_t>& Ids, std::string& Error) {
  if (Body.size() % 4 != 0) {
    Error = Format("тело запроса (%d байт) не делится на идентификаторы по 4 байта",
                   static_cast<std::int64_t>(Body.size()));
    return false;
  }
  Ids.clear();
  Ids.reserve(Body.size() / 4);
  for (std::size_t at = 0; at < Body.size(); at += 4) Ids.push_back(Int32At(Body, at));
  return true;
}

bool ParseBlankQueryBody(std::span<const std::uint8_t> Body, TBlankQuery& Out, std::string& Error) {
  if (!Holds(Body, 4, Error)) return false;
  const std::int32_t first = Int32At(Body, 0);
  if (first >= 0) {
    Out = TBlankQuery{first, false, 0};
    return true;
  }
  // The parameter id stands at offset 5, one byte after the negative value.
  if (!Holds(Body, 9, Error)) return false;
  Out = TBlankQuery{first, true, Int32At(Body, 5)};
  return true;
}

}  // namespace qardoa::krn
