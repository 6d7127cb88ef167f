// The workstation's person file: key holders with their keys and photos, their presence in
// access zones, deletion and bulk import of key holders, print and export lists, and the
// report blanks stored in the database. The data module's operations do the work; the
// cases read the request, pick the operation and the answer, and after deletions start
// the key upload to the controllers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

void ServeGetPhotoOneQuery(TRequestContext& Ctx);
void ServeGetCardsInfoQuery(TRequestContext& Ctx);
void ServeGetPhotoInfoQuery(TRequestContext& Ctx);
void ServeGetPersonsByJob(TRequestContext& Ctx);
void ServeGetActiveKeysXO(TRequestContext& Ctx);
void ServeGetAZByCardIDQuery(TRequestContext& Ctx);
void ServeGetXOById(TRequestContext& Ctx);
void ServeGetXOs(TRequestContext& Ctx);
void ServeDelXO(TRequestContext& Ctx);
void ServeGetXO(TRequestContext& Ctx);
void ServeExecDicfProc(TRequestContext& Ctx);
void ServeGetInfoStatXo(TRequestContext& Ctx);
void ServeXMLDataPersChangeXo(TRequestContext& Ctx);
void ServeMergingAllAlikeXo(TRequestContext& Ctx);
void ServeGetXoLinksBeforeDel(TRequestContext& Ctx);
// 537, 545, 546, 576 and 578.
void ServePersonsInZones(TRequestContext& Ctx);
// 538, 567 and 571.
void ServeBulkPersons(TRequestContext& Ctx);
void ServeGetBlankFromDb(TRequestContext& Ctx);
void ServeGetBlankForOR(TRequestContext& Ctx);
void ServeSetActionForProtocol(TRequestContext& Ctx);
void ServeGetXosForPrint(TRequestContext& Ctx);
void ServeGetBlanksListFromDbByReportType(TRequestContext& Ctx);
void ServeGetEntrCardBlank(TRequestContext& Ctx);
void ServeGetEntrCardXoData(TRequestContext& Ctx);
void ServeGetEntrCardCarData(TRequestContext& Ctx);
void ServeGetCarsForPrint(TRequestContext& Ctx);
void ServeGetEntrListByDeliveryPeriod(TRequestContext& Ctx);
void ServeGetXosForExport(TRequestContext& Ctx);
void ServeCheckKeyIsFree(TRequestContext& Ctx);
void ServeGetHistoryByXOId(TRequestContext& Ctx);
void ServeGetEntrList(TRequestContext& Ctx);

// A day number as the workstation writes it ("45000.5", also with a comma), or a date
// text; 0 when it is neither.
double DayNumberFromText(const std::string& Text);

std::span<const TRequestCaseRow> PersonZoneBlankCases();

}  // namespace qardoa::krn
