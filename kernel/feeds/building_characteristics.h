// Documents about who and what serves a card: the building characteristics
// "<Характеристика>" with the card's key holders, the technicians of one job with the
// service firms "<InfoPersonsTechiks>", and the service firms alone "<INFOSUPPORTFIRM>".
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

inline constexpr std::int32_t kSupportFirmType = 269;

// xos: a ready key-holder list; when blank the card's own is read.
std::string xGetXKA(TDM_44& DM, std::int32_t custId, const std::string& xos);
// The characteristics to the link; with a session also "<sessid>", "<custid>" and the
// cached card's "<route>" after the closing tag.
void xSendXKAByCustId(TDM_44& DM, std::uint64_t Link, std::int32_t custId, std::int32_t SessId);
std::string xBuildXmlPersonsInfoByJobId(TDM_44& DM, std::int32_t JobId);
std::string xBuildXmlSupportFirm(TDM_44& DM);

}  // namespace qardoa::krn
