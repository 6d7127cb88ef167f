// Person, key, photo, print and import operations of the data module that the person-file
// requests of a workstation hand their work to. Each answers the link itself unless it
// returns its text. Raw data is the request body as the client sent it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn {

class TDM_44;

// pending: database operations: client feeds, persons and imports
// Photos: one photo unless the client holds its SHA-1 text, and every photo the client's
// list lacks; each records the call (the text and the list's bytes as its text).
void xSendOnePhoto(TDM_44& DM, std::uint64_t Link, std::int32_t PhotoId, const std::string& Sha1Text,
                   std::int32_t Request);
void xSendAllPhotos(TDM_44& DM, std::uint64_t Link, const TKrnMemoryStream& ClientList, bool ToMemory);

// pending: database operations: client feeds, persons and imports
// Deletes a key holder with his keys; the key changes for the controllers go to KeyEvents.
// Records the call and answers the text a test set.
std::string xDeleteXO(TDM_44& DM, std::int32_t Id, std::vector<TKrnKeysUploaderEvent>& KeyEvents);
// Deletes the key holders the stream names, from its position; records the call with the
// bytes as its text.
void xDeleteXODS(TDM_44& DM, TKrnMemoryStream& Stream, std::vector<TKrnKeysUploaderEvent>& KeyEvents);
// Imports the key holders of the stream, from its position; records the call with the bytes.
void xGetXOsForImport(TDM_44& DM, TKrnMemoryStream& Stream);
// The references to a key holder that a deletion would break, as XML; records the call and
// answers the text a test set.
std::string xGetXoLinksBeforeDel(TDM_44& DM, std::int32_t Id);

// pending: database operations: client feeds, persons and imports
// Operations that read their own layout of the raw data and answer the link; each records
// the call with the data as its text.
void ExecDicfProc(TDM_44& DM, std::span<const std::uint8_t> Data, std::uint64_t Link);
void xWriteActionForProtocol(TDM_44& DM, std::span<const std::uint8_t> Data, const std::string& Action,
                             std::int32_t UserId, std::int32_t ObjId);
void xGetXOsForPrint(TDM_44& DM, std::uint64_t Link, std::span<const std::uint8_t> Data);
void xGetXOsForExport(TDM_44& DM, std::uint64_t Link, std::span<const std::uint8_t> Data);
void xCheckKeyIsFree(TDM_44& DM, std::uint64_t Link, std::span<const std::uint8_t> Data);

// pending: database operations: client feeds, persons and imports
// One key holder's statistics, print forms and the issue lists; each records the call.
void xGetInfoStatXO(TDM_44& DM, std::uint64_t Link, std::int32_t Id);
void xGetXODataForPrint_Short(TDM_44& DM, std::uint64_t Link, std::int32_t Id);
void xGetCarDataForPrint_Short(TDM_44& DM, std::uint64_t Link, std::int32_t Id);
void xGetEntrList(TDM_44& DM, std::uint64_t Link, std::int32_t OwnerType);
// The dates are day numbers; recorded in whole seconds.
void xGetEntrListByDeliveryDateInterval(TDM_44& DM, std::uint64_t Link, std::int32_t OwnerType, TDateTime Start,
                                        TDateTime End);

// pending: database operations: client feeds, persons and imports
// Key holders present in access zones: the count found and the "<FOUNDED_PERSONS>" text.
// Each records the call with the ids and answers the value and text a test set.
std::int32_t GetPersonsInAZsByAzs(TDM_44& DM, const std::vector<std::int32_t>& Ids, std::string& Text,
                                  bool NoParent);
std::int32_t GetPersonsInAZsByAzs3(TDM_44& DM, const std::vector<std::int32_t>& Ids, std::string& Text);
std::int32_t GetPersonsInAZsByIds(TDM_44& DM, const std::vector<std::int32_t>& Ids, std::string& Text);
// The gaps between passes longer than Time: the count and the "<FOUNDED_GAP>" text.
std::int32_t GetSKDGap(TDM_44& DM, std::string& Text, std::int32_t Time);

// pending: vehicles, maps and miscellaneous database operations
// One car with its keys as print XML to the link; records the call with the data.
void xGetOneCarForPrint(TDM_44& DM, std::uint64_t Link, std::span<const std::uint8_t> Data);

}  // namespace qardoa::krn
