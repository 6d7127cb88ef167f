// The parts of a key holder's card: photo, address, phones and keys, stored from the
// card document, and the two announcements of a changed key holder and photo. Every value
// from the document travels as a bound parameter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/globals/compressed_frame.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn {

class TDM_44;

inline constexpr std::uint16_t kPersonesWithPhotoCode = 1300;  // crrPersonesWithPhoto
inline constexpr std::uint16_t kSendCardsInfoDataCode = 338;   // crrSendCardsInfoData

// Replaces the photo row of Id_Photo by the stream's bytes (a new id when below 1);
// Photo_Len 0 keeps the stored row. Nothing happens without a stream.
void Pers_SavePersonPhoto(TDM_44& DM, std::int32_t& Id_Photo, std::int32_t& Photo_Len, const TKrnMemoryStream* PhotoMS,
                          const std::string& PreviosFunction);
// The key holder's address from the whole card document.
void Pers_SavePersonAddress(TDM_44& DM, std::int32_t Id_XO, std::int32_t Id_Street, std::int32_t Id_Settl,
                            const std::string& AddressString, const std::string& PreviosFunction);
// The PHONE elements of the phones block: new, changed or deleted.
void Pers_SavePersonPhones(TDM_44& DM, std::int32_t Id_XO, const std::string& PhonesString,
                           const std::string& PreviosFunction);
// The KEY elements of the keys block; each changed key appends its upload events to
// KeysList: a delete by level, then an add by level when the key is active.
void Pers_SavePersonKeys(TDM_44& DM, const std::string& KeysString, std::vector<TKrnKeysUploaderEvent>& KeysList,
                         std::int32_t Id_Owner, std::int32_t Owner_Type, std::int32_t& LastKeyId,
                         const std::string& PreviosFunction);
// The key holder's 792-byte record to all clients; nothing without a record.
void Pers_SendEvent(TDM_44& DM, const TKrnPersonInfo* PersonInfo);
// A stored photo to all clients, or for an empty one the workstations' order to drop
// their local copy.
void Pers_SendPhotoEvent(TDM_44& DM, std::int32_t Id_Photo, std::int32_t Photo_Len, const TKrnMemoryStream& PhotoMS);

}  // namespace qardoa::krn
