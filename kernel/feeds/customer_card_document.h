// The card documents workstations show: the card document "<CustInfo>", built from the
// caches and a few database reads; the card's five free fields with their captions; the
// key-holder lists of several cards in one document. The card, its extension, its object
// node and the persons named are copied under their caches' locks before the text is made.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// The card document, or empty (a card missing from the cache is logged unless its id is
// 0). CustQr's transaction is committed on every path.
std::string xBuildXmlCustInfoByCustId(TDM_44& DM, std::int32_t custId);
// "<CUST_OTHER_FIELDS>" with OTHER1 … OTHER5 and the captions; empty when all five are blank.
std::string xBuildXmlCustOtherFieldsByCustId(TDM_44& DM, std::int32_t custId, std::int32_t Param);
// The key holders of every "<CustID>" card, headed by the first id as written; an id that
// is not a number raises EConvertError to the caller.
std::string xBuildXmlKeysXOByCustIdAndChildrens(TDM_44& DM, std::string XMLCustId);

}  // namespace qardoa::krn
