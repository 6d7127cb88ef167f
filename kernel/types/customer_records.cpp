#include "kernel/types/customer_records.h"

#include "framework/text/utf8_chars.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

void TCustRecord::SetcustInfo(std::string_view Value) {
  constexpr std::size_t kInfoChars = 100;
  const std::u32string chars = Utf8ToChars(Value);
  if (chars.size() <= kInfoChars) {
    fcustInfo.Set(Value);
  } else {
    fcustInfo.Set(CharsToUtf8(std::u32string_view(chars).substr(0, kInfoChars)));
  }
}

TCustRecord MakeCustRecord(const TCustFormSource& Card) {
  // Every byte, unused text bytes too (the record is packed and each field starts at
  // zero), so the bytes sent depend on the card alone.
  TCustRecord form{};
  form.ID_CUST = Card.Id;
  form.custNum = Card.Number;
  form.CUSTZONENUM = Card.ZoneNumber;
  form.custClassId = Card.ClassId;
  form.custStatus = Card.Status;
  form.custStatusEx = Card.StatusEx;
  form.CUSTSTATUSUPDATEDT = Card.StatusUpdated;
  form.SetcustName(Card.Name);
  form.ObjCategoryId = Card.CategoryId;
  form.CUSTDELTA = Card.DeltaTime;
  form.LatLon.Lat = Card.LatitudeMicro / 1000000.0;
  form.LatLon.Lon = Card.LongitudeMicro / 1000000.0;
  form.IdRange = Card.RangeId;
  form.MaskCust = KrnCalcCustMask(Card.Flags, static_cast<std::uint8_t>(Card.FlagCust & 0xFF));
  form.radiusArriveGZ = Card.ArrivalRadius;
  form.ID_SUPPORTFIRM = Card.SupportFirmId;
  form.ID_TECHNIK = Card.TechnicianId;
  form.ID_REACTION = Card.ReactionId;
  form.CustNotification = Card.Notification;
  form.SetcustInfo(Card.Info);
  form.ID_SCHEME = Card.SchemeId;
  return form;
}

}  // namespace qardoa::krn
