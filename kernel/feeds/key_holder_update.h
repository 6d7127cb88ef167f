// The key-holder update: a workstation (or the access-control import) hands a whole key
// holder as an upload stream; the person row, the dictionary entries the card names, the
// photo, address, phones and keys are stored and every client learns of the change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/globals/compressed_frame.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn {

class TDM_44;

// The key holder's id, or -1 when the person row was not written (a malformed stream, a
// failed statement, a date that does not convert). Reads MemStream from 0 and leaves it
// at its end; appends key-upload events to List. Link 4,294,967,295 names no client.
std::int32_t ParserXOUPD(TDM_44& DM, TKrnMemoryStream& MemStream, std::uint64_t Link,
                         std::vector<TKrnKeysUploaderEvent>& List, bool updAddr, bool isParsec,
                         const std::string& aNumTask);
// The holder's record to all clients and, when the names changed and the holder is an
// operator, the news to the database-manager program.
void _xSendXOUPD(TDM_44& DM, std::int32_t Id, bool NamesChanged, bool DoLog, const std::string& aNumTask);

}  // namespace qardoa::krn
