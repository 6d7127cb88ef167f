#include "kernel/dbops/crew_bodies.h"

#include <cstring>

#include "framework/text/conversions.h"

namespace qardoa::krn {

namespace {

class TBodyReader {
 public:
  explicit TBodyReader(std::span<const std::uint8_t> Body) : fBody(Body) {}

  std::size_t Remaining() const noexcept { return fBody.size() - fAt; }

  bool I32(std::int32_t& Value, std::string& Error, const char* Field) {
    if (Remaining() < 4) {
      Error = std::string("короткое тело: нет поля ") + Field;
      return false;
    }
    std::memcpy(&Value, fBody.data() + fAt, 4);
    fAt += 4;
    return true;
  }

  bool Text(std::string& Value, std::string& Error, const char* Field) {
    std::int32_t count = 0;
    if (!I32(count, Error, Field)) return false;
    if (count < 0 || static_cast<std::size_t>(count) > Remaining()) {
      Error = std::string("неверная длина текста ") + Field + ": " + std::to_string(count);
      return false;
    }
    Value = BufToStrCodepage(fBody.data() + fAt, count);
    fAt += static_cast<std::size_t>(count);
    return true;
  }

 private:
  std::span<const std::uint8_t> fBody;
  std::size_t fAt = 0;
};

}  // namespace

bool ParseGzPoStateBody(std::span<const std::uint8_t> Body, TGzPoStateBody& Out, std::string& Error) {
  TBodyReader r(Body);
  TGzPoStateBody parsed;
  if (!r.Text(parsed.Status, Error, "status") || !r.I32(parsed.CrewId, Error, "crew")) return false;
  if (r.Remaining() >= 4 && !r.I32(parsed.StatusId, Error, "status id")) return false;
  Out = std::move(parsed);
  return true;
}

bool ParseGzAcceptBody(std::span<const std::uint8_t> Body, std::int32_t& CardId, std::int32_t& CrewId,
                       std::string& Error) {
  TBodyReader r(Body);
  std::int32_t card = 0, crew = 0;
  if (!r.I32(card, Error, "card") || !r.I32(crew, Error, "crew")) return false;
  CardId = card;
  CrewId = crew;
  return true;
}

bool ParseGzDropCustBody(std::span<const std::uint8_t> Body, std::int32_t& CrewId, std::int32_t& CardId,
                         std::string& Error) {
  TBodyReader r(Body);
  std::int32_t crew = 0, card = 0;
  if (!r.I32(crew, Error, "crew") || !r.I32(card, Error, "card")) return false;
  CrewId = crew;
  CardId = card;
  return true;
}

}  // namespace qardoa::krn
