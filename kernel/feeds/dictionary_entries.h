// Dictionary entries of the OBJECTS and LABELS tables: add, rename, swap catalogue numbers
// and delete. Every entry is also a node of the object cache, and every change is
// announced to all clients. Texts and ids travel as bound parameters.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;
class TKrnQuery;

// Dictionary types kept in LABELS that are reaction executors.
inline constexpr std::int32_t kDictCrews = 280;
inline constexpr std::int32_t kDictResponseOrganisations = 360;
// The emergency service entry, accepted where LABELS ids must be above 0.
inline constexpr std::int32_t kDictEmergencyServiceId = -112;

// A new OBJECTS entry of the type with the next number: its id, or -1 when no id was
// taken or the row was not written. The cache is not touched.
std::int32_t xAddLabelReturnId(TDM_44& DM, std::int32_t NCNType, const std::string& Label_);
// The same, reading on qSel and writing on qIns inside the caller's transactions.
std::int32_t xAddLabelReturnId(TDM_44& DM, TKrnQuery& qSel, TKrnQuery& qIns, std::int32_t NCNType,
                               const std::string& Label_);
bool xAddLabel(TDM_44& DM, std::int32_t NCNType, const std::string& Label_);
// Renames the OBJECTS row; NCNType only goes into the announcement.
bool xUpdateLabel(TDM_44& DM, std::int32_t Id, std::int32_t NCNType, const std::string& Label_);

// With UpdateFromDB a new id and number and the row; without it the given id and number
// for an entry changed elsewhere. AddInCache adds the node.
bool xAddLabelsLabel(TDM_44& DM, std::int32_t NCNType, const std::string& Label_, std::int32_t Id, std::int32_t Ncn,
                     bool UpdateFromDB, bool AddInCache);
// The new LABELS entry read on qSel and written on qIns; its id, or -1.
std::int32_t xAddLabelsLabelReturnId(TDM_44& DM, TKrnQuery& qSel, TKrnQuery& qIns, std::int32_t NCNType,
                                     const std::string& Label_);
// LabId 0 takes a new id; Ncn below 0 the next number. The id, or -1 when the row was
// not written.
std::int32_t xAddLabelsLabelReturnId(TDM_44& DM, std::int32_t NCNType, const std::string& Label_,
                                     std::int32_t LabId, std::int32_t Ncn);
// isActive below 0 leaves the flag as it is; identBK is the crew's on-board kit.
bool xUpdateLabelsLabel(TDM_44& DM, std::int32_t Id, std::int32_t Ncn, const std::string& Label_, bool UpdateFromDB,
                        std::int32_t isActive, const std::string& identBK);

// Swaps the catalogue numbers of two entries of the type, in the table that holds Id1
// with that type; false, nothing changed, when either is missing.
bool xSwapToLabels(TDM_44& DM, std::int32_t aTypeDict, std::int32_t Id1, std::int32_t Id2);

// aTypeObject 1: an OBJECTS entry, 2: a LABELS entry. Without UpdateFromDB only the cache
// and the clients follow a delete made elsewhere.
bool xDeleteLabels_AnyDicts(TDM_44& DM, std::int32_t aId, std::int32_t aTypeDict, std::int32_t aTypeObject,
                            bool UpdateFromDB);
bool xDeleteLabel(TDM_44& DM, std::int32_t Id, std::int32_t NCNType, bool FromDB);
bool xDeleteLabelsLabel(TDM_44& DM, std::int32_t Id, std::int32_t NCNType, bool FromDB);

}  // namespace qardoa::krn
