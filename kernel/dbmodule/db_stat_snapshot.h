// The database's monitoring statistics as the data module gathers them.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// pending: kernel database module: core and start-up load
// The statistics as XML (mode 256: the short form); false until the module gathers them.
// A test may set the answer.
bool GetDBStatSnapshot(TDM_44& DM, std::int32_t Mode, std::string& Xml);
void SetDBStatSnapshotAnswer(bool Answer, std::string Xml);
// pending: kernel database module: core and start-up load
// Compares the statistics of the mode with Threshold and reports what exceeds it.
void CheckDBStats(TDM_44& DM, std::int32_t Mode, std::int32_t Threshold);

}  // namespace qardoa::krn
