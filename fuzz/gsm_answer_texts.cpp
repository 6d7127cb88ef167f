// Free-text answers of GSM terminals as the GSM channel reads them: the balance and phone
// readers of USSD answers, the tag markers, the SMS answer cleaner and the transliteration
// of texts sent back. The first byte picks the tag. Invariants: without an amount the
// balance text is empty; a phone is digits after an optional '+', at least 10 of them; a
// text without a leading '#' loses every CR and LF; removing a tag never lengthens a text.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/globals/small_helpers.h"
#include "kernel/globals/ussd_sms_texts.h"

using namespace qardoa::krn;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::int32_t tag = static_cast<std::int32_t>(Data[0] % 16);
  const std::string_view text(reinterpret_cast<const char*>(Data) + 1, Size - 1);

  isUSSDmsg(text);
  std::int32_t amount = 0;
  const std::string balance = ParseUSSDBalance(text, 1, amount, tag);
  Check(amount != kNoUssdAmount || balance.empty() || balance.find(" руб. ") != std::string::npos,
        "a balance text without roubles");
  const std::string phone = ParseUSSDBalance(text, 2, amount, tag);
  if (!phone.empty()) {
    const std::size_t digits = phone.find_first_not_of('+');
    Check(digits <= 1 && phone.find_first_not_of("0123456789", digits) == std::string::npos &&
              phone.size() - digits >= 10,
          "a phone number that is not digits");
  }
  Check(RemoveHashTag(text, tag).size() <= text.size(), "removing a tag lengthened the text");
  const std::string sms = CleanSmsText(text);
  if (text.empty() || text.front() != '#')
    Check(sms.find_first_of("\r\n") == std::string::npos, "CR or LF left in an SMS text");
  TranslitRusToLat(text, false);
  StrToBytesKrn(text, tag);
  return 0;
}
