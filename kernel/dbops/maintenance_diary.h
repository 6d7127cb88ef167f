// The maintenance diary: technicians' requests (REQUESTS_DIARY) and service marks
// (MARKS_DIARY), both numbered from GEN_REQUEST_AND_MARKS. Lists and changes in the packed
// stream form the workstations read and in the earlier XML form, the change events, and the
// notices to the workstations and the web clients.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;
struct TKrnMemoryStream;

// The client application codes that hear of diary changes, and the web client's.
inline constexpr std::int16_t kDiaryWorkstationCodes[] = {4, 24, 25, 29, 30};
inline constexpr std::int16_t kDiaryWebClientCode = 26;

// Every request into ms after a header; true when at least one was written.
bool xGetRequestsDiaryMS(TDM_44& DM, TKrnMemoryStream& ms);
// "<REQUESTS>" with one "<REQ>" per request; empty when the read cannot start.
std::string xGetRequestsDiary(TDM_44& DM);
// Every mark into ms after a header; nothing at all for an empty diary.
void xGetElectricanMarksMS(TDM_44& DM, TKrnMemoryStream& ms);
// Every mark as a TMarksDiaryInfoRecord (kernel/types/event_records.h) with the card's
// address and phone.
void xGetElectricanMarks(TDM_44& DM, TKrnMemoryStream& ms);

// A new request; its id, or -1 when nothing was stored. tms, when given, gets the web
// clients' form of the record.
std::int32_t xAddNewRequestMS(TDM_44& DM, std::int32_t custId, std::int32_t Id_XO, const std::string& comment,
                              const std::string& Problem, const std::string& Works, const std::string& Mask_Date_Time,
                              TKrnMemoryStream* tms, TKrnMemoryStream& ms);
// Changes a request; the stored execution and hand-over dates come back in the Old values.
bool xFixRequestMS(TDM_44& DM, std::int32_t Id_Request, std::int32_t custId, std::int32_t Id_XO,
                   const std::string& comment, const std::string& Problem, const std::string& Works,
                   const std::string& Mask_Date_Time, TDateTime Date_Time, TDateTime Exec_Date_Time,
                   TDateTime Trans_Date_Time, TDateTime& Old_Exec_Date_Time, TDateTime& Old_Trans_Date_Time,
                   TKrnMemoryStream* tms, TKrnMemoryStream& ms);
bool xDelRequestMS(TDM_44& DM, std::int32_t Id_Request, TKrnMemoryStream* tms, TKrnMemoryStream& ms);

// Mark changes; a date of 0 stands for now. The stream forms write the changed record, the
// XML forms "<MARKS>" with the mark's element into as1.
bool xAddNewMarkMS(TDM_44& DM, std::int32_t custId, std::int32_t Id_XO, const std::string& comment,
                   TKrnMemoryStream& ms, TDateTime dt);
bool xAddNewMark(TDM_44& DM, std::int32_t custId, std::int32_t Id_XO, const std::string& comment, std::string& as1,
                 TDateTime dt);
bool xEditMarkMS(TDM_44& DM, std::int32_t Id_Mark, std::int32_t custId, std::int32_t Id_XO,
                 const std::string& comment, TKrnMemoryStream& ms, TDateTime dt);
bool xEditMark(TDM_44& DM, std::int32_t Id_Mark, std::int32_t custId, std::int32_t Id_XO, const std::string& comment,
               std::string& as1, TDateTime dt);
bool xDelMarkMS(TDM_44& DM, std::int32_t Id_Mark, TKrnMemoryStream& ms);
bool xDelMark(TDM_44& DM, std::int32_t Id_Mark, std::string& as1);

// Action 1 adds a service mark of the key holder on the card, 2 changes and 3 deletes one;
// a change that was stored is logged and sent to the workstations. True when it was stored.
bool xMarkActions(TDM_44& DM, std::int32_t Action, std::int32_t MarkId, std::int32_t CardId, std::int32_t XoId,
                  const std::string& Text, TDateTime Moment);
// A request change from a client: stored, logged as idUser, sent to the workstations and,
// when one is connected, to the web clients.
void crrFixRequestHandler(TDM_44& DM, std::int32_t idRequest, std::int32_t idCust, std::int32_t idXo,
                          std::int32_t idUser, const std::string& Problem, const std::string& Works,
                          const std::string& comment, const std::string& dtneed, TDateTime dtInit, TDateTime dtTrans,
                          TDateTime dtExec);

// The "<REQ>" and "<MRK>" elements of the XML form.
std::string xMakeRequestTag(TDM_44& DM, std::int32_t Id, TDateTime DateTime, std::int32_t CustId,
                            const std::string& CustNum, std::int32_t IdXo, const std::string& Comment,
                            TDateTime ExecDateTime, const std::string& Problem, const std::string& Works,
                            const std::string& Mask, TDateTime TransDateTime);
std::string xMakeMarkTag(TDM_44& DM, std::int32_t Id, TDateTime DateTime, std::int32_t CustId,
                         const std::string& CustNum, std::int32_t IdXo, const std::string& Comment);

// Rewrites an availability mask to what the kernel supports ("Date: …" and "Time: from …
// to …"); false, the mask untouched, when nothing of it is supported.
bool checkMask_Date_Time(TDM_44& DM, std::string& Mask);

}  // namespace qardoa::krn
