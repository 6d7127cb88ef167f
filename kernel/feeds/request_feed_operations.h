// Label, card and history operations of the data module that workstation requests hand
// their work to; each answers or notifies the clients itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// pending: database operations: client feeds, persons and imports
// Object labels: add and rename; each records the call.
void xAddLabel(TDM_44& DM, std::int32_t NCNType, const std::string& Label_);
void xUpdateLabel(TDM_44& DM, std::int32_t Id, std::int32_t NCNType, const std::string& Label_);
// pending: database operations: client feeds, persons and imports
// Swaps the numbers of two dictionary entries; records the call.
void xSwapToLabels(TDM_44& DM, std::int32_t NCNType, std::int32_t Id1, std::int32_t Id2);
// pending: database operations: client feeds, persons and imports
// Stores the properties XML of a dictionary entry; records the call, answers true.
bool xUpdatePropertiesForDict(TDM_44& DM, std::int32_t Id, const std::string& Xml, bool StartTransaction);
// pending: database operations: client feeds, persons and imports
// Replaces the labels of Ids by ReplaceId in every reference and deletes them; records the
// call with the kind, the replacement and the ids.
void xReplaceLabels(TDM_44& DM, std::int32_t NCNType, std::int32_t ReplaceId, const std::vector<std::int32_t>& Ids,
                    std::uint64_t Link);
// pending: database operations: client feeds, persons and imports
// The card and person answers streamed to a link; each records the call.
void xSendPassErrorsInfoByObjID(TDM_44& DM, std::uint64_t Link, std::int32_t ObjId);
void xManualPass(TDM_44& DM, std::uint64_t Link, std::int32_t KeyId, std::int32_t ZoneId, std::int32_t ReaderId);

}  // namespace qardoa::krn
