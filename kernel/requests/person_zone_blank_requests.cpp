#include "kernel/requests/person_zone_blank_requests.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/brief_documents.h"
#include "kernel/feeds/alike_holder_merge.h"
#include "kernel/feeds/building_characteristics.h"
#include "kernel/feeds/customer_card_document.h"
#include "kernel/feeds/event_histories.h"
#include "kernel/feeds/key_holder_document.h"
#include "kernel/feeds/person_request_pending.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/xml_values.h"
#include "kernel/requests/bulk_upload.h"
#include "kernel/requests/person_request_bodies.h"
#include "kernel/requests/request_body.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn {

namespace {

constexpr const char* kPlace = " --> ServerMessageHandler.";
constexpr std::int32_t kZoneReplyLength = 16;
constexpr const char* kNoPersonsFound = "<FOUNDED_PERSONS>clrscr</FOUNDED_PERSONS>";
constexpr const char* kImportCounter = "<IMPORTTCOUNTER>";
constexpr const char* kBlankError = "<BLANK_ERROR/>";

using TKeyEvents = std::vector<TKrnKeysUploaderEvent>;

// The name the guard of a case logs: the deletion uploads share one.
std::string GuardName(std::int16_t Code) {
  return Code == crrDelAllSelXO ? CorraCodeName(crrSendDeadSoulsForDel) : CorraCodeName(Code);
}

// Runs a case with the handler's module under its own guard.
void Guarded(TRequestContext& Ctx, void (*Body)(TRequestContext&, TDM_44&)) {
  try {
    if (TDM_44* dm = Ctx.Handler.Module()) Body(Ctx, *dm);
  } catch (const std::exception& E) {
    KrnLogError(kPlace + GuardName(Ctx.msg.kod), E.what());
  }
}

// Without a guard of its own: an exception reaches the dispatcher's.
void Plain(TRequestContext& Ctx, void (*Body)(TRequestContext&, TDM_44&)) {
  if (TDM_44* dm = Ctx.Handler.Module()) Body(Ctx, *dm);
}

std::uint64_t Link(const TRequestContext& Ctx) { return RequesterLink(Ctx); }

// The 32-bit value of a body that must hold it; false (logged) when it is shorter.
bool ReadId(const TRequestContext& Ctx, std::int32_t& Id) {
  if (!BodyHolds(Ctx, 4)) return false;
  Id = BodyInt32(Ctx, 0);
  return true;
}

bool ReadIds(const TRequestContext& Ctx, std::vector<std::int32_t>& Ids) {
  std::string error;
  if (ParseIdsToEnd(BodyBytes(Ctx), Ids, error)) return true;
  RefuseBody(Ctx, error);
  return false;
}

bool SendPacket(TRequestContext& Ctx, std::int16_t Code, const std::string& Text, const std::string& Header) {
  return SendTextAsMSData(Code, Link(Ctx), Text, Header, &Ctx.Handler.tms);
}

void PhotoOne(TRequestContext& Ctx, TDM_44& DM) {
  TPhotoQuery query;
  std::string error;
  if (!ParsePhotoQueryBody(BodyBytes(Ctx), query, error)) {
    RefuseBody(Ctx, error);
    return;
  }
  xSendOnePhoto(DM, Link(Ctx), query.PhotoId, query.Sha1Text, 0);
}

void PhotoInfo(TRequestContext& Ctx, TDM_44& DM) {
  TKrnMemoryStream list;
  if (!DeCompressBuf(BodyBytes(Ctx), list, true)) {
    RefuseBody(Ctx, "список фотографий клиента не распакован");
    return;
  }
  xSendAllPhotos(DM, Link(Ctx), list, false);
}

void XoById(TRequestContext& Ctx, TDM_44& DM) {
  TXoInfoQuery query;
  std::string error;
  if (!ParseXoInfoQueryBody(BodyBytes(Ctx), query, error)) {
    RefuseBody(Ctx, error);
    return;
  }
  const std::string xml = query.ClientFlag != 0 ? xGetXmlInfoByIDXO_Client(DM, query.PersonId)
                                                : xGetXmlInfoByIDXO(DM, query.PersonId, query.CardId, query.ShowPins);
  SendXmlDataToClientByLink(xml, Link(Ctx), false);
}

void DeleteXOs(TRequestContext& Ctx, TDM_44& DM) {
  std::vector<std::int32_t> ids;
  if (!ReadIds(Ctx, ids) || ids.empty()) return;
  std::string xml;
  TKeyEvents events;
  for (const std::int32_t id : ids) {
    xml += xDeleteXO(DM, id, events);
    Ctx.Handler.ChangeKeysIntoDevs(events, &DM);
  }
  if (ids.size() >= 2) xml = "<UPDATEGROUPCARDS>" + xml + "</UPDATEGROUPCARDS>";
  SendXmlDataToClients2(xml, true);
}

void XoLinksBeforeDel(TRequestContext& Ctx, TDM_44& DM) {
  std::vector<std::int32_t> ids;
  if (!ReadIds(Ctx, ids) || ids.empty()) return;
  std::string xml;
  for (const std::int32_t id : ids) xml += xGetXoLinksBeforeDel(DM, id);
  if (ids.size() >= 2) xml = "<XOGROUPLINKS>" + xml + "</XOGROUPLINKS>";
  SendXmlDataToClientByLink(xml, Link(Ctx), false);
}

// The ids of the request's IDS element; "x" stands for none. False when they cannot be read.
bool ZoneIds(const std::string& IdsText, std::vector<std::int32_t>& Ids) {
  Ids.clear();
  if (IdsText == "x") return true;
  return GetIntArrayFromXMLString(IdsText, "ID", Ids);
}

void GapPasses(TRequestContext& Ctx, TDM_44& DM, const std::string& Xml) {
  std::string text;
  GetSKDGap(DM, text, GetValueFromXML(Xml, "SKDTimeXOIn", 0));
  SendPacket(Ctx, crrGetGapPass, text, "<FND_GAPPASS>" + text + "</FND_GAPPASS>");
}

void PersonsInZones(TRequestContext& Ctx, TDM_44& DM) {
  const std::int16_t code = Ctx.msg.kod;
  const std::string xml = BodyTail(Ctx, 0);
  if (code == crrGetGapPass) {
    GapPasses(Ctx, DM, xml);
    return;
  }
  const std::string idsText = GetValueFromXML(xml, "IDS");
  std::string header = "<FND_XOS_BY_AZ/>";
  if (code == crrGetPersonsAzsByDep)
    header = "<FND_XOS_BY_DEP/>";
  else if (code == crrGetPersonsAzsByJob)
    header = "<FND_XOS_BY_JOB/>";
  else if (idsText.empty())
    header = "<FND_XOS_BY_NONE/>";
  if (code == crrGetPersonsAzsByAzs2) {
    Ctx.Handler.tms.Bytes.clear();
    Ctx.Handler.tms.Position = 0;
  }
  std::vector<std::int32_t> ids;
  if (!ZoneIds(idsText, ids)) return;
  std::string text;
  if (code == crrGetPersonsAzsByAzs2) {
    if (GetPersonsInAZsByAzs3(DM, ids, text) < 0) return;
    SendPacket(Ctx, crrGetPersonsAzsByAzs2, text, header);
    return;
  }
  const std::int32_t found = code == crrGetPersonsAzsByAzs ? GetPersonsInAZsByAzs(DM, ids, text, true)
                                                           : GetPersonsInAZsByIds(DM, ids, text);
  SendPacket(Ctx, crrGetPersonsAzsByAzs, found < 1 ? std::string(kNoPersonsFound) : text, header);
}

// The buffer's bytes back on the requesting link in pieces of a data packet's block size,
// then the end marker, all under the request's code.
void SendUploadBack(const TRequestContext& Ctx, const TKrnMemoryStream& Buffer) {
  const std::int16_t code = Ctx.msg.kod;
  const std::uint64_t link = Link(Ctx);
  for (std::size_t at = 0; at < Buffer.Bytes.size(); at += kDataPacketBlockSize) {
    const std::size_t size = std::min(kDataPacketBlockSize, Buffer.Bytes.size() - at);
    if (!SendBufferDataToClientByLink(Buffer.Bytes.data() + at, static_cast<std::int32_t>(size), code, link)) return;
  }
  SendBufferDataToClientByLink(kBulkEndMarker.data(), static_cast<std::int32_t>(kBulkEndMarker.size()), code, link);
}

// Empties the stream and gives its memory back: an upload may have grown it to the cap.
void ClearBuffer(TKrnMemoryStream& Buffer) {
  std::vector<std::uint8_t>().swap(Buffer.Bytes);
  Buffer.Position = 0;
}

void FinishDeletions(TRequestContext& Ctx, TDM_44& DM) {
  TKrnMemoryStream& buffer = Ctx.Handler.longDataBuffer;
  SendXmlDataToClientByLink(kImportCounter, Link(Ctx), false);
  buffer.Position = 0;
  TKeyEvents events;
  xDeleteXODS(DM, buffer, events);
  Ctx.Handler.ChangeKeysIntoDevs(events, &DM);
  buffer.Position = 0;
  SendUploadBack(Ctx, buffer);
  ClearBuffer(buffer);
}

void FinishImport(TRequestContext& Ctx, TDM_44& DM) {
  TKrnMemoryStream& buffer = Ctx.Handler.longDataBuffer;
  buffer.Position = 0;
  xGetXOsForImport(DM, buffer);
  ClearBuffer(buffer);
  SendXmlDataToClientByLink(kImportCounter, Link(Ctx), false);
}

void BulkPart(TRequestContext& Ctx, TDM_44& DM) {
  TCorraNetServerMsgHandler& h = Ctx.Handler;
  const std::size_t limit = LongDataBufferLimit();
  switch (AddBulkPart(h.longDataBuffer, h.longDataDiscarded, BodyBytes(Ctx), limit)) {
    case TBulkPart::Appended:
    case TBulkPart::Dropped:
    case TBulkPart::EndDropped:
      return;
    case TBulkPart::Overflowed:
      KrnLogError(kPlace + GuardName(Ctx.msg.kod),
                  Format("%s: пакетный запрос больше %d байт, данные отброшены до его конца", h.NameThr(),
                         static_cast<std::int64_t>(limit)));
      return;
    case TBulkPart::End:
      break;
  }
  if (Ctx.msg.kod == crrSendXosForImport)
    FinishImport(Ctx, DM);
  else
    FinishDeletions(Ctx, DM);
}

void BulkPersons(TRequestContext& Ctx, TDM_44& DM) {
  try {
    BulkPart(Ctx, DM);
  } catch (...) {
    // A failed end leaves nothing behind for the link's next upload.
    ClearBuffer(Ctx.Handler.longDataBuffer);
    throw;
  }
}

// The template read, or false when the read failed or gave nothing.
bool ReadBlank(TDM_44& DM, std::int32_t ReportId, std::string& Blank) {
  Blank.clear();
  return DM.xGetFR3BlankFromDB(ReportId, Blank) && !Blank.empty();
}

void BlankFromDb(TRequestContext& Ctx, TDM_44& DM) {
  TBlankQuery query;
  std::string error;
  if (!ParseBlankQueryBody(BodyBytes(Ctx), query, error)) {
    RefuseBody(Ctx, error);
    return;
  }
  std::int64_t report = query.ReportId;
  if (query.ByParam)
    report = DM.xGetIntValueTemplateFunc(Format("select parvalue from pr_params where id=%d", query.ParamId),
                                         "GetIdBlankInfoXo", "");
  std::string blank;
  if (report < 1 || report > INT32_MAX || !ReadBlank(DM, static_cast<std::int32_t>(report), blank)) return;
  SendPacket(Ctx, crrGetBlankFromDb, blank, "<BLANK_END/>");
}

void BlankForOR(TRequestContext& Ctx, TDM_44& DM) {
  std::int32_t type = 0;
  if (!ReadId(Ctx, type)) return;
  const std::int64_t report =
      DM.xGetIntValueTemplateFunc(Format("select OR_REPORT From Reports_Operative Where OR_TYPE=%d", type),
                                  "TCorraNetServerMsgHandler.crrGetBlankForOR", "");
  std::string blank;
  if (report < 1 || report > INT32_MAX || !ReadBlank(DM, static_cast<std::int32_t>(report), blank)) {
    SendXmlDataToClientByLink(kBlankError, Link(Ctx), false);
    return;
  }
  SendPacket(Ctx, crrGetBlankFromDb, blank, "<BLANK_END/>");
}

void BlanksList(TRequestContext& Ctx, TDM_44& DM) {
  std::int32_t type = 0;
  if (!ReadId(Ctx, type)) return;
  std::string list;
  if (!DM.xGetFR3BlanksListByTypeFromDB(type, list) || list.empty()) {
    SendXmlDataToClientByLink("<BLANKS_LIST_ERROR/>", Link(Ctx), false);
    return;
  }
  SendPacket(Ctx, crrGetBlanksListFromDbByReportType, list, "<BLANKS_LIST_END/>");
}

void EntrCardBlank(TRequestContext& Ctx, TDM_44& DM) {
  std::int32_t report = 0;
  if (!ReadId(Ctx, report)) return;
  std::string blank;
  if (!ReadBlank(DM, report, blank)) {
    SendXmlDataToClientByLink(kBlankError, Link(Ctx), false);
    return;
  }
  SendPacket(Ctx, crrGetBlankFromDb, blank, "<BLANK_ENTRCARD_END/>");
}

void EntrListByDeliveryPeriod(TRequestContext& Ctx, TDM_44& DM) {
  const std::string xml = BodyTail(Ctx, 0);
  const std::int32_t owner = GetValueFromXML(xml, "OWNER_TYPE", 0);
  const double start = DayNumberFromText(GetValueFromXML(xml, "START_DT"));
  const double end = DayNumberFromText(GetValueFromXML(xml, "END_DT"));
  if (owner > 0 && start > 0 && end > 0) xGetEntrListByDeliveryDateInterval(DM, Link(Ctx), owner, start, end);
}

void EntrList(TRequestContext& Ctx, TDM_44& DM) {
  const std::int32_t owner = GetValueFromXML(BodyTail(Ctx, 0), "OWNER_TYPE", 0);
  if (owner > 0) xGetEntrList(DM, Link(Ctx), owner);
}

void HistoryByXOId(TRequestContext& Ctx, TDM_44& DM) {
  if (!BodyHolds(Ctx, 16)) return;
  const std::string thread = Ctx.Handler.NameThr();
  WriteTimeRLLog("   ---> fDM.xSendHistoryByXOId(" + std::to_string(Ctx.Handler.QueueLength()) + ")", thread, KrnNow());
  xSendHistoryByXOId(DM, Link(Ctx), BodyInt32(Ctx, 0), BodyInt32(Ctx, 4), BodyInt32(Ctx, 8), BodyInt32(Ctx, 12));
  WriteTimeRLLog("   <--- fDM.xSendHistoryByXOId(" + std::to_string(Ctx.Handler.QueueLength()) + ")", thread, KrnNow());
}

}  // namespace

double DayNumberFromText(const std::string& Text) {
  const std::string text = NormalizeDecimalSep(Text);
  std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) return 0;
  double value = 0;
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec == std::errc() && ptr == end) return value;
  return StrToFloatDefKrn(Text);
}

void ServeGetPhotoOneQuery(TRequestContext& Ctx) { Guarded(Ctx, &PhotoOne); }

void ServeGetCardsInfoQuery(TRequestContext& Ctx) {
  TCorraNetServerMsgHandler& h = Ctx.Handler;
  ClearBuffer(h.tms);
  ClearBuffer(h.tms2);
  TkrnPersonsCache* persons = kpersons.load();
  if (persons == nullptr) return;
  persons->SaveAllPersons2MS(h.tms);
  if (!h.tms.Bytes.empty()) SendMSDataToClientByLink(h.tms, crrPersonesWithPhoto, Link(Ctx), "<PERSONESEND/>", true);
}

void ServeGetPhotoInfoQuery(TRequestContext& Ctx) { Plain(Ctx, &PhotoInfo); }

void ServeGetPersonsByJob(TRequestContext& Ctx) {
  Plain(Ctx, [](TRequestContext& C, TDM_44& DM) {
    std::int32_t job = 0;
    if (ReadId(C, job)) SendXmlDataToClientByLink(xBuildXmlPersonsInfoByJobId(DM, job), Link(C), false);
  });
}

void ServeGetActiveKeysXO(TRequestContext& Ctx) {
  Plain(Ctx, [](TRequestContext& C, TDM_44& DM) {
    SendXmlDataToClientByLink(xBuildXmlKeysXOByCustIdAndChildrens(DM, BodyTail(C, 0)), Link(C), false);
  });
}

void ServeGetAZByCardIDQuery(TRequestContext& Ctx) {
  TCorraNetMessage& reply = Ctx.Handler.LRHR;
  reply.kod = crrGetAZByCardIDReply;
  std::int32_t id = 0;
  if (!ReadId(Ctx, id) || id <= 0) return;
  TkrnPersonsCache* persons = kpersons.load();
  if (persons == nullptr) return;
  bool found = false;
  std::int32_t zone = 0;
  TDateTime since = 0;
  persons->ProcessPerson(
      [&](TKrnPersonInfo* Person) {
        found = true;
        const std::int32_t keys =
            std::clamp<std::int32_t>(Person->keyscount, 0, static_cast<std::int32_t>(kPersonKeySlots));
        for (std::int32_t i = 0; i < keys; ++i) {
          const TKrnPersonKey& key = Person->keys[static_cast<std::size_t>(i)];
          if (key.Curr_Zone_id <= 0) continue;
          zone = key.Curr_Zone_id;
          since = key.Curr_Zone_DT;
          return;
        }
      },
      id);
  if (!found) return;
  reply.len = kZoneReplyLength;
  std::memset(reply.buffer, 0, kZoneReplyLength);
  std::memcpy(reply.buffer, &id, 4);
  std::memcpy(reply.buffer + 4, &zone, 4);
  std::memcpy(reply.buffer + 8, &since, 8);
  Ctx.Handler.SendReply(reply, kZoneReplyLength + 6);
}

void ServeGetXOById(TRequestContext& Ctx) { Plain(Ctx, &XoById); }

void ServeGetXOs(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) { xGetXOs(DM, Link(C)); });
}

void ServeDelXO(TRequestContext& Ctx) { Guarded(Ctx, &DeleteXOs); }

void ServeGetXO(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) {
    std::int32_t id = 0;
    if (ReadId(C, id)) xGetXO(DM, Link(C), id);
  });
}

void ServeExecDicfProc(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) { ExecDicfProc(DM, BodyBytes(C), Link(C)); });
}

void ServeGetInfoStatXo(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) {
    std::int32_t id = 0;
    if (ReadId(C, id)) xGetInfoStatXO(DM, Link(C), id);
  });
}

// The body is a byte count and that many bytes of XML in the kernel's code page.
void XMLDataPersChangeXo(TRequestContext& Ctx, TDM_44& DM) {
  if (!BodyHolds(Ctx, 4)) return;
  const std::int32_t count = BodyInt32(Ctx, 0);
  if (count < 0 || count > Ctx.Len - 4) {
    RefuseBody(Ctx, "длина текста " + std::to_string(count) + " не помещается в запросе");
    return;
  }
  ParserChangeXO(DM, BodyText(Ctx, 4, count), Link(Ctx));
}

void ServeXMLDataPersChangeXo(TRequestContext& Ctx) { Guarded(Ctx, &XMLDataPersChangeXo); }

void ServeMergingAllAlikeXo(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) { xMergingAllAlikeXo(DM, Link(C)); });
}

void ServeGetXoLinksBeforeDel(TRequestContext& Ctx) { Guarded(Ctx, &XoLinksBeforeDel); }

void ServePersonsInZones(TRequestContext& Ctx) { Guarded(Ctx, &PersonsInZones); }

void ServeBulkPersons(TRequestContext& Ctx) { Guarded(Ctx, &BulkPersons); }

void ServeGetBlankFromDb(TRequestContext& Ctx) { Guarded(Ctx, &BlankFromDb); }

void ServeGetBlankForOR(TRequestContext& Ctx) { Guarded(Ctx, &BlankForOR); }

void ServeSetActionForProtocol(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) { xWriteActionForProtocol(DM, BodyBytes(C), "", -1, -1); });
}

void ServeGetXosForPrint(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) { xGetXOsForPrint(DM, Link(C), BodyBytes(C)); });
}

void ServeGetBlanksListFromDbByReportType(TRequestContext& Ctx) { Guarded(Ctx, &BlanksList); }

void ServeGetEntrCardBlank(TRequestContext& Ctx) { Guarded(Ctx, &EntrCardBlank); }

void ServeGetEntrCardXoData(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) {
    std::int32_t id = 0;
    if (ReadId(C, id)) xGetXODataForPrint_Short(DM, Link(C), id);
  });
}

void ServeGetEntrCardCarData(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) {
    std::int32_t id = 0;
    if (ReadId(C, id)) xGetCarDataForPrint_Short(DM, Link(C), id);
  });
}

void ServeGetCarsForPrint(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) { xGetOneCarForPrint(DM, Link(C), BodyBytes(C)); });
}

void ServeGetEntrListByDeliveryPeriod(TRequestContext& Ctx) { Guarded(Ctx, &EntrListByDeliveryPeriod); }

void ServeGetXosForExport(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) { xGetXOsForExport(DM, Link(C), BodyBytes(C)); });
}

void ServeCheckKeyIsFree(TRequestContext& Ctx) {
  Guarded(Ctx, [](TRequestContext& C, TDM_44& DM) { xCheckKeyIsFree(DM, Link(C), BodyBytes(C)); });
}

void ServeGetHistoryByXOId(TRequestContext& Ctx) { Plain(Ctx, &HistoryByXOId); }

void ServeGetEntrList(TRequestContext& Ctx) { Guarded(Ctx, &EntrList); }

std::span<const TRequestCaseRow> PersonZoneBlankCases() {
  static constexpr std::array<TRequestCaseRow, 37> rows{{
      {crrGetPhotoOneQuery, &ServeGetPhotoOneQuery},
      {crrGetCardsInfoQuery, &ServeGetCardsInfoQuery},
      {crrGetPhotoInfoQuery, &ServeGetPhotoInfoQuery},
      {crrGetPersonsByJob, &ServeGetPersonsByJob},
      {crrGetActiveKeysXO, &ServeGetActiveKeysXO},
      {crrGetAZByCardIDQuery, &ServeGetAZByCardIDQuery},
      {crrGetXOById, &ServeGetXOById},
      {crrGetXOs, &ServeGetXOs},
      {crrDelXO, &ServeDelXO},
      {crrGetXO, &ServeGetXO},
      {crrExecDicfProc, &ServeExecDicfProc},
      {crrGetInfoStatXo, &ServeGetInfoStatXo},
      {crrXMLDataPersChangeXo, &ServeXMLDataPersChangeXo},
      {crrMergingAllAlikeXo, &ServeMergingAllAlikeXo},
      {crrGetXoLinksBeforeDel, &ServeGetXoLinksBeforeDel},
      {crrGetPersonsAzsByAzs, &ServePersonsInZones},
      {crrDelAllSelXO, &ServeBulkPersons},
      {crrGetPersonsAzsByDep, &ServePersonsInZones},
      {crrGetPersonsAzsByJob, &ServePersonsInZones},
      {crrGetBlankFromDb, &ServeGetBlankFromDb},
      {crrGetBlankForOR, &ServeGetBlankForOR},
      {crrSetActionForProtocol, &ServeSetActionForProtocol},
      {crrGetXosForPrint, &ServeGetXosForPrint},
      {crrGetBlanksListFromDbByReportType, &ServeGetBlanksListFromDbByReportType},
      {crrGetEntrCardBlank, &ServeGetEntrCardBlank},
      {crrGetEntrCardXoData, &ServeGetEntrCardXoData},
      {crrGetEntrCardCarData, &ServeGetEntrCardCarData},
      {crrGetCarsForPrint, &ServeGetCarsForPrint},
      {crrGetEntrListByDeliveryPeriod, &ServeGetEntrListByDeliveryPeriod},
      {crrSendDeadSoulsForDel, &ServeBulkPersons},
      {crrGetXosForExport, &ServeGetXosForExport},
      {crrSendXosForImport, &ServeBulkPersons},
      {crrGetGapPass, &ServePersonsInZones},
      {crrGetPersonsAzsByAzs2, &ServePersonsInZones},
      {crrCheckKeyIsFree, &ServeCheckKeyIsFree},
      {crrGetHistoryByXOId, &ServeGetHistoryByXOId},
      {crrGetEntrList, &ServeGetEntrList},
  }};
  return rows;
}

}  // namespace qardoa::krn
