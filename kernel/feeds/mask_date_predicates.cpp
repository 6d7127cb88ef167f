#include "kernel/feeds/mask_date_predicates.h"

#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {
namespace {

void Keep(TMaskDateResult& Result, std::string_view Item) {
  if (!Result.Text.empty()) Result.Text += "; ";
  Result.Text += Item;
  Result.Found = true;
}

}  // namespace

// pending: Database operations: client feeds, persons and imports
void AddMaskDatePredicate(TMaskDateResult& Result, std::string_view Piece) {
  static constexpr std::string_view kClientDate = "clientdate";
  if (Piece == "allday" || Piece == "everyday" || Piece == "weekend") {
    Keep(Result, Piece);
    return;
  }
  if (Piece.substr(0, kClientDate.size()) != kClientDate) return;
  const std::string_view date = TrimBlanks(Piece.substr(kClientDate.size()));
  const TDateTime value = StrToDateTimeKrn(date);
  if (value == 0) return;
  Result.ClientDate = value;
  Keep(Result, "clientdate " + std::string(date));
}

}  // namespace qardoa::krn
