#include "kernel/dbops/maintenance_diary.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <span>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/mask_date_predicates.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/transport/link_queries.h"
#include "kernel/types/event_records.h"
#include "kernel/types/record_bytes.h"
#include "kernel/vehicles/diary_stream_records.h"
#include "kernel/webclient/technician_request_notices.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kDiaryStructVer = 1;
constexpr std::int32_t kDiaryAddSupport = -2;
constexpr std::int32_t kDiaryNoSupport = -1;
constexpr std::size_t kDiaryCommentChars = 200;
constexpr std::size_t kDiaryTextChars = 255;
constexpr std::size_t kDiaryMarkCommentChars = 1024;
constexpr std::size_t kDiaryTagNumChars = 15;
constexpr std::uint32_t kDiaryOperatorClass = 0x40100000;
constexpr std::uint32_t kDiaryKernelClass = 0x200000;
// Dates that differ by less than this are the same stored date (the database keeps
// tenths of milliseconds).
constexpr double kDiarySameDate = 1e-8;

constexpr std::string_view kDiaryLog = "ReqDiary";
constexpr std::string_view kRequestListSql =
    "SELECT ID_REQUEST, DATE_TIME, CUSTID, CUSTNUM,  ID_XO, COMMENT, STATUS, EXEC_DATE_TIME, PROBLEM, WORKS, "
    "MASK_DATE_TIME, TRANS_DATE_TIME FROM REQUESTS_DIARY";
constexpr std::string_view kMarkListSql = "SELECT ID_MARK, DATE_TIME, CUSTID, CUSTNUM, ID_XO, COMMENT FROM MARKS_DIARY";
constexpr std::string_view kNextIdSql = "SELECT GEN_ID(GEN_REQUEST_AND_MARKS,1) FROM RDB$DATABASE";

// The first Count characters of a UTF-8 text.
std::string DiaryCut(const std::string& Text, std::size_t Count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if ((static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == Count) return Text.substr(0, i);
  }
  return Text;
}

bool DiarySameDate(TDateTime A, TDateTime B) { return std::fabs(A - B) < kDiarySameDate; }

// "number.zone" of the cached card; empty for a card the cache does not hold.
std::string DiaryCardNumText(std::int32_t CustId) {
  TkrnCustsCh* cards = kcusts.load();
  if (cards == nullptr) return {};
  std::int32_t zone = -1;
  const std::int32_t num = cards->Get_CustNumById(CustId, zone);
  return num < 0 ? std::string() : Cust_GetNumStr(num, zone, 0, '.', 0);
}

// A card id below 1 is looked up by the stored number text.
std::int32_t DiaryResolveCard(std::int32_t CustId, const std::string& CustNum) {
  TkrnCustsCh* cards = kcusts.load();
  std::int32_t num = 0, zone = -1;
  if (CustId >= 1 || cards == nullptr || !Cust_ParseNumStr(CustNum, num, zone)) return CustId;
  return cards->Get_CustIdByNum(num, zone);
}

std::string DiaryXoShortName(std::int32_t IdXo) {
  TkrnPersonsCache* persons = kpersons.load();
  return persons == nullptr ? std::string() : persons->Get_PersonFIO_Short(IdXo);
}

std::string DiaryXoSurname(std::int32_t IdXo) {
  TkrnPersonsCache* persons = kpersons.load();
  return persons == nullptr ? std::string() : persons->Get_PersonFamily_Trim(IdXo);
}

std::int32_t DiaryCardDevice(const TDM_44& DM, std::int32_t CustId) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return -1;
  const PKrnConfigTreeNodeRec2 node = objects->Get_ObjectByCustId(CustId, DM.thrname);
  return node == nullptr ? -1 : node->id;
}

TFbValue DiaryDateOrNull(TDateTime Value) { return Value == 0 ? TFbValue::Null() : TFbValue::DateTime(Value); }

// The mask to store: the normalised form, or, when nothing of it is supported, Fallback
// (empty for a new request, the stored mask for a change), each noted in the named log.
std::string DiaryMaskToStore(TDM_44& DM, const std::string& Mask, const std::string& Fallback, bool IsChange) {
  if (Mask.empty()) return {};
  std::string normalised = Mask;
  if (checkMask_Date_Time(DM, normalised)) {
    if (normalised != Mask)
      WriteToNamedLog(kDiaryLog,
                      "В строке Mask_Date_Time имеется не поддерживаемые ядром предикаты, они были удалены. В БД "
                      "для этого поля будет записано следующее значение - \"" +
                          normalised + "\".",
                      true, 0);
    return normalised;
  }
  WriteToNamedLog(kDiaryLog,
                  IsChange ? "Строка Mask_Date_Time имеет не поддерживаемый ядром формат. В БД значение этого поля "
                             "останется прежним - \"" + Fallback + "\"."
                           : std::string("Строка Mask_Date_Time имеет не поддерживаемый ядром формат. Оставим в БД "
                                         "значение этого поля пустым."),
                  true, 0);
  return Fallback;
}

// A new id from the generator on X2's running transaction; 0 or less for none.
std::int32_t DiaryNextId(TDM_44& DM) {
  DM.Exec_Query(DM.X2, std::string(kNextIdSql), true, false);
  const std::int64_t id = DM.X2.Eof() ? 0 : DM.X2.Field(0).AsInt64();
  DM.X2.Close();
  return id > 0 && id <= INT32_MAX ? static_cast<std::int32_t>(id) : 0;
}

// Runs X2's prepared statement and commits; on a failed statement or commit the
// transaction is rolled back and false returned, so that nothing is announced.
bool DiaryRunAndCommit(TDM_44& DM) {
  if (!DM.Exec_SQL(DM.X2, "", false)) {
    DM.RollbackTransaction(DM.X2);
    return false;
  }
  return DM.CommitTransaction(DM.X2);
}

struct TDiaryRequest {
  std::int32_t Id = 0;
  TDateTime DateTime = 0;
  std::int32_t CustId = -1;
  std::string CustNum;
  std::int32_t IdXo = 0;
  std::string Comment;
  TDateTime ExecDateTime = 0;
  std::string Problem;
  std::string Works;
  std::string Mask;
  TDateTime TransDateTime = 0;
};

// The request of the row the query stands on, its card id resolved.
TDiaryRequest DiaryRequestRow(TKrnQuery& q) {
  TDiaryRequest r;
  r.Id = static_cast<std::int32_t>(q.Field(0).AsInt64());
  r.DateTime = q.Field(1).AsDateTime();
  r.CustNum = q.Field(3).AsString();
  const auto stored = static_cast<std::int32_t>(q.Field(2).AsInt64());
  r.CustId = DiaryResolveCard(stored == 0 ? -1 : stored, r.CustNum);
  r.IdXo = static_cast<std::int32_t>(q.Field(4).AsInt64());
  r.Comment = q.Field(5).AsString();
  r.ExecDateTime = q.Field(7).AsDateTime();
  r.Problem = q.Field(8).AsString();
  r.Works = q.Field(9).AsString();
  r.Mask = q.Field(10).AsString();
  r.TransDateTime = q.Field(11).AsDateTime();
  return r;
}

void DiaryPutRequest(TDM_44& DM, const TDiaryRequest& R, std::int32_t Support, TKrnMemoryStream& ms,
                     std::int32_t DateFormat, bool CutVer) {
  AddRequestToMs(DM, kDiaryStructVer, R.Id, R.DateTime, R.CustId, R.IdXo, R.CustNum, R.Comment, R.ExecDateTime,
                 R.Problem, R.Works, R.Mask, R.TransDateTime, Support, ms, DateFormat, CutVer);
}

// A one-record request stream for the workstations and, when given, for the web clients.
void DiaryRequestStreams(TDM_44& DM, const TDiaryRequest& R, std::int32_t Support, TKrnMemoryStream* tms,
                         TKrnMemoryStream& ms) {
  AddHeaderPacketReqMark(DM, kDiaryStructVer, 1, kDiaryStructVer, 0, ms);
  DiaryPutRequest(DM, R, Support, ms, 0, false);
  if (tms == nullptr) return;
  AddHeaderPacketReqMark(DM, kDiaryStructVer, 1, kDiaryStructVer, 1, *tms);
  DiaryPutRequest(DM, R, Support, *tms, 1, true);
}

void DiaryOverwriteCount(TKrnMemoryStream& ms, std::size_t CountAt, std::int32_t Count) {
  std::memcpy(ms.Bytes.data() + CountAt, &Count, 4);
  ms.Position = CountAt + 4;
}

struct TDiaryMark {
  std::int32_t Id = 0;
  TDateTime DateTime = 0;
  std::int32_t CustId = -1;
  std::string CustNum;
  std::int32_t IdXo = -1;
  std::string Comment;
};

// The database steps of a mark change in one write transaction on X2, committed on every
// path; Mark gets what was stored. False when nothing was stored.
enum class TDiaryMarkChange { Add, Edit, Del };

bool DiaryChangeMark(TDM_44& DM, TDiaryMarkChange Change, std::string_view Name, TDiaryMark& Mark) {
  try {
    if (!DM.StartTransaction(DM.X2)) return false;
    try {
      if (Change == TDiaryMarkChange::Del) {
        DM.X2.SetSQL(Format("DELETE FROM MARKS_DIARY WHERE ID_MARK = %d", Mark.Id));
        return DiaryRunAndCommit(DM);
      }
      if (Change == TDiaryMarkChange::Add) {
        Mark.Id = DiaryNextId(DM);
        if (Mark.Id <= 0) {
          DM.CommitTransaction(DM.X2);
          return false;
        }
      }
      if (Mark.DateTime == 0) Mark.DateTime = KrnNow();
      Mark.CustNum = DiaryCardNumText(Mark.CustId);
      Mark.Comment = DiaryCut(Mark.Comment, kDiaryMarkCommentChars);
      DM.X2.SetSQL(Change == TDiaryMarkChange::Add
                       ? "insert into MARKS_DIARY (ID_MARK, DATE_TIME, CUSTID, CUSTNUM, ID_XO, COMMENT) values "
                         "(:ID_MARK, :DATE_TIME, :CUSTID, :CUSTNUM, :ID_XO, :COMMENT)"
                       : "update MARKS_DIARY set DATE_TIME = :DATE_TIME, CUSTID = :CUSTID, CUSTNUM = :CUSTNUM, "
                         "ID_XO = :ID_XO, COMMENT = :COMMENT where ID_MARK = :ID_MARK");
      DM.X2.SetParam("ID_MARK", Mark.Id);
      DM.X2.SetParam("DATE_TIME", TFbValue::DateTime(Mark.DateTime));
      DM.X2.SetParam("CUSTID", Mark.CustId);
      DM.X2.SetParam("CUSTNUM", Mark.CustNum);
      DM.X2.SetParam("ID_XO", Mark.IdXo);
      DM.X2.SetParam("COMMENT", Mark.Comment);
      return DiaryRunAndCommit(DM);
    } catch (...) {
      DM.RollbackTransaction(DM.X2);
      throw;
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace(Name), E.what());
    return false;
  }
}

void DiaryMarkStream(TDM_44& DM, const TDiaryMark& Mark, bool Deleted, TKrnMemoryStream& ms) {
  AddHeaderPacketReqMark(DM, kDiaryStructVer, 1, kDiaryStructVer, 0, ms);
  if (Deleted) {
    AddMarkToMs(DM, kDiaryStructVer, Mark.Id, 0, -1, -1, "", "", kDiaryNoSupport, ms, 0);
    return;
  }
  AddMarkToMs(DM, kDiaryStructVer, Mark.Id, Mark.DateTime, Mark.CustId, Mark.IdXo, Mark.CustNum, Mark.Comment,
              kDiaryAddSupport, ms, 0);
}

std::string DiaryMarkXml(TDM_44& DM, const TDiaryMark& Mark, bool Deleted) {
  if (Deleted) return "<MARKS>" + xMakeMarkTag(DM, Mark.Id, 0, -1, "", -1, "") + "</MARKS>";
  return "<MARKS>" + xMakeMarkTag(DM, Mark.Id, Mark.DateTime, Mark.CustId, Mark.CustNum, Mark.IdXo, Mark.Comment) +
         "</MARKS>";
}

// The card's address and phone elements and, for a card with a service firm, the firm.
std::string DiaryCardInfo(std::int32_t CustId) {
  TkrnCustsCh* cards = kcusts.load();
  if (cards == nullptr) return {};
  std::string info;
  cards->GetCustsByListCard("<CustID>" + std::to_string(CustId) + "</CustID>", info, false);
  return info;
}

std::string DiarySupport(std::int32_t CustId) {
  TkrnCustsCh* cards = kcusts.load();
  TkrnObjCh* objects = kc.load();
  auto card = std::make_unique<TKrnCustRec>();
  if (cards == nullptr || CustId < 1 || !cards->Get_KrnCustRecById(CustId, card.get())) return {};
  const std::int32_t firm = card->AnotherCust_Ext.SupportFirm;
  if (firm <= 0) return {};
  return "<ID_SUPPORT>" + std::to_string(firm) + "</ID_SUPPORT><SUPPORT>" +
         (objects == nullptr ? std::string() : objects->Get_LabelByObjId(firm)) + "</SUPPORT>";
}

std::string DiaryElem(std::string_view Name, const std::string& Value) {
  return "<" + std::string(Name) + ">" + Value + "</" + std::string(Name) + ">";
}

void DiarySendToWorkstations(const TKrnMemoryStream& ms, std::int16_t Code, const std::string& EndTag) {
  for (const std::int16_t ac : kDiaryWorkstationCodes) SendMSDataToClientsByAcCode2(ms, Code, EndTag, ac);
}

}  // namespace

bool checkMask_Date_Time(TDM_44&, std::string& Mask) {
  std::string lower = Mask;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::size_t datePos = lower.find("date:");
  const std::size_t timePos = lower.find("time:");
  std::string datePart, timePart;
  if (datePos != std::string::npos && (timePos == std::string::npos || datePos < timePos)) {
    datePart = lower.substr(datePos, timePos == std::string::npos ? std::string::npos : timePos - datePos);
  }
  if (timePos != std::string::npos) timePart = lower.substr(timePos);
  std::string normalised;
  if (datePart.size() > 6) {
    TMaskDateResult dates;
    const std::string list = datePart.substr(6);
    for (std::size_t at = 0; at <= list.size();) {
      const std::size_t end = std::min(list.find(';', at), list.size());
      AddMaskDatePredicate(dates, TrimBlanks(std::string_view(list).substr(at, end - at)));
      at = end + 1;
    }
    if (dates.Found) normalised = "Date: " + dates.Text;
  }
  const std::size_t from = timePart.find("from");
  const std::size_t to = from == std::string::npos ? std::string::npos : timePart.find("to", from + 4);
  if (to != std::string::npos) {
    const std::string fromValue(TrimBlanks(std::string_view(timePart).substr(from + 4, to - from - 4)));
    const std::string toValue(TrimBlanks(std::string_view(timePart).substr(to + 2)));
    bool valid = true;
    try {
      StrToTimeKrn(fromValue);
      StrToTimeKrn(toValue);
    } catch (const std::exception&) {
      valid = false;
    }
    if (valid) normalised += (normalised.empty() ? "" : " ") + std::string("Time: from ") + fromValue + " to " + toValue;
  }
  if (normalised.empty()) return false;
  Mask = normalised;
  return true;
}

bool xGetRequestsDiaryMS(TDM_44& DM, TKrnMemoryStream& ms) {
  bool result = false;
  try {
    const std::size_t countAt = AddHeaderPacketReqMark(DM, kDiaryStructVer, 0, kDiaryStructVer, 0, ms);
    if (!DM.StartTransaction(DM.xROQuery2)) return false;
    try {
      DM.Exec_Query(DM.xROQuery2, std::string(kRequestListSql), true, false);
      std::int32_t count = 0;
      for (; !DM.xROQuery2.Eof(); DM.xROQuery2.Next()) {
        DiaryPutRequest(DM, DiaryRequestRow(DM.xROQuery2), kDiaryAddSupport, ms, 0, false);
        ++count;
      }
      if (count > 0) {
        DiaryOverwriteCount(ms, countAt, count);
        result = true;
      }
    } catch (const std::exception& E) {
      KrnLogError(DM.ThreadPlace("xGetRequestsDiaryNew"), E.what());
    }
    DM.CommitTransaction(DM.xROQuery2);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetRequestsDiaryNew"), E.what());
  }
  return result;
}

std::string xGetRequestsDiary(TDM_44& DM) {
  try {
    if (!DM.StartTransaction(DM.xROQuery2)) return {};
    std::string xml;
    try {
      DM.Exec_Query(DM.xROQuery2, std::string(kRequestListSql), true, false);
      std::string doc = "<REQUESTS>";
      for (; !DM.xROQuery2.Eof(); DM.xROQuery2.Next()) {
        const TDiaryRequest r = DiaryRequestRow(DM.xROQuery2);
        doc += xMakeRequestTag(DM, r.Id, r.DateTime, r.CustId, r.CustNum, r.IdXo, r.Comment, r.ExecDateTime,
                               r.Problem, r.Works, r.Mask, r.TransDateTime);
      }
      xml = doc + "</REQUESTS>";
    } catch (...) {
      DM.CommitTransaction(DM.xROQuery2);
      throw;
    }
    DM.CommitTransaction(DM.xROQuery2);
    return xml;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetRequestsDiary"), E.what());
    return {};
  }
}

void xGetElectricanMarksMS(TDM_44& DM, TKrnMemoryStream& ms) {
  try {
    if (!DM.StartTransaction(DM.xROQuery2)) return;
    try {
      TKrnQuery& q = DM.xROQuery2;
      DM.Exec_Query(q, std::string(kMarkListSql), true, false);
      if (!q.Eof()) {
        const std::size_t countAt = AddHeaderPacketReqMark(DM, kDiaryStructVer, 0, kDiaryStructVer, 0, ms);
        std::int32_t count = 0;
        for (; !q.Eof(); q.Next(), ++count) {
          AddMarkToMs(DM, kDiaryStructVer, static_cast<std::int32_t>(q.Field(0).AsInt64()), q.Field(1).AsDateTime(),
                      static_cast<std::int32_t>(q.Field(2).AsInt64()), static_cast<std::int32_t>(q.Field(4).AsInt64()),
                      q.Field(3).AsString(), q.Field(5).AsString(), kDiaryAddSupport, ms, 0);
        }
        DiaryOverwriteCount(ms, countAt, count);
      }
    } catch (const std::exception& E) {
      KrnLogError(DM.ThreadPlace("xGetElectricanMarksMS"), E.what());
    }
    DM.CommitTransaction(DM.xROQuery2);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetElectricanMarksMS"), E.what());
  }
}

void xGetElectricanMarks(TDM_44& DM, TKrnMemoryStream& ms) {
  try {
    if (!DM.StartTransaction(DM.xROQuery2)) return;
    try {
      TKrnQuery& q = DM.xROQuery2;
      DM.Exec_Query(q, std::string(kMarkListSql), true, false);
      TkrnCustsCh* cards = kcusts.load();
      for (; !q.Eof(); q.Next()) {
        TMarksDiaryInfoRecord rec{};
        rec.ID_MARK = static_cast<std::int32_t>(q.Field(0).AsInt64());
        rec.Date_Time = q.Field(1).AsDateTime();
        const std::string stored = q.Field(2).AsString();
        const std::string num = q.Field(3).AsString();
        rec.CustId = DiaryResolveCard(static_cast<std::int32_t>(q.Field(2).AsInt64()), num);
        rec.fCUSTNUM.Set(num);
        rec.ID_XO = static_cast<std::int32_t>(q.Field(4).AsInt64());
        rec.fcomment.Set(q.Field(5).AsString());
        std::string info;
        if (cards != nullptr) cards->GetCustsByListCard("<CustID>" + stored + "</CustID>", info, false);
        rec.fADRESS.Set(GetValueFromXMLwithDelete(info, "Cust_Address"));
        rec.fPHONE.Set(GetValueFromXMLwithDelete(info, "Cust_Phone"));
        ms.Bytes.resize(std::max(ms.Bytes.size(), ms.Position + sizeof rec));
        SaveRecord(rec, std::span<std::uint8_t, sizeof rec>(ms.Bytes.data() + ms.Position, sizeof rec));
        ms.Position += sizeof rec;
      }
    } catch (const std::exception& E) {
      KrnLogError(DM.ThreadPlace("xGetElectricanMarks"), E.what());
    }
    DM.CommitTransaction(DM.xROQuery2);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetElectricanMarks"), E.what());
  }
}

std::int32_t xAddNewRequestMS(TDM_44& DM, std::int32_t custId, std::int32_t Id_XO, const std::string& comment,
                              const std::string& Problem, const std::string& Works, const std::string& Mask_Date_Time,
                              TKrnMemoryStream* tms, TKrnMemoryStream& ms) {
  try {
    if (!DM.StartTransaction(DM.X2)) return -1;
    TDiaryRequest r;
    try {
      r.Id = DiaryNextId(DM);
      if (r.Id <= 0) {
        DM.CommitTransaction(DM.X2);
        return -1;
      }
      r.DateTime = KrnNow();
      r.CustId = custId;
      r.IdXo = Id_XO;
      r.CustNum = DiaryCardNumText(custId);
      r.Mask = DiaryMaskToStore(DM, Mask_Date_Time, "", false);
      r.Comment = DiaryCut(comment, kDiaryCommentChars);
      r.Problem = DiaryCut(Problem, kDiaryTextChars);
      r.Works = DiaryCut(Works, kDiaryTextChars);
      DM.X2.SetSQL(
          "insert into REQUESTS_DIARY (ID_REQUEST, DATE_TIME, CUSTID, CUSTNUM, ID_XO, COMMENT, STATUS, PROBLEM, WORKS, "
          "MASK_DATE_TIME) values (:ID_REQUEST, :DATE_TIME, :CUSTID, :CUSTNUM, :ID_XO, :COMMENT, -1, :PROBLEM, "
          ":WORKS, :MASK_DATE_TIME)");
      DM.X2.SetParam("ID_REQUEST", r.Id);
      DM.X2.SetParam("DATE_TIME", TFbValue::DateTime(r.DateTime));
      DM.X2.SetParam("CUSTID", r.CustId);
      DM.X2.SetParam("CUSTNUM", r.CustNum);
      DM.X2.SetParam("ID_XO", r.IdXo);
      DM.X2.SetParam("COMMENT", r.Comment);
      DM.X2.SetParam("PROBLEM", r.Problem);
      DM.X2.SetParam("WORKS", r.Works);
      DM.X2.SetParam("MASK_DATE_TIME", r.Mask);
      if (!DiaryRunAndCommit(DM)) return -1;
    } catch (...) {
      DM.RollbackTransaction(DM.X2);
      throw;
    }
    DiaryRequestStreams(DM, r, kDiaryAddSupport, tms, ms);
    WardexNotyTechrequest(DM.thrname, r.Id, r.CustId, r.IdXo, r.Comment, r.Problem, r.DateTime, 0, 0, r.Works, r.Mask,
                          DiaryXoShortName(r.IdXo));
    return r.Id;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xAddNewRequest"), E.what());
    return -1;
  }
}

bool xFixRequestMS(TDM_44& DM, std::int32_t Id_Request, std::int32_t custId, std::int32_t Id_XO,
                   const std::string& comment, const std::string& Problem, const std::string& Works,
                   const std::string& Mask_Date_Time, TDateTime Date_Time, TDateTime Exec_Date_Time,
                   TDateTime Trans_Date_Time, TDateTime& Old_Exec_Date_Time, TDateTime& Old_Trans_Date_Time,
                   TKrnMemoryStream* tms, TKrnMemoryStream& ms) {
  bool result = false;
  try {
    if (!DM.StartTransaction(DM.xROQuery2)) return false;
    try {
      TDiaryRequest r;
      r.Id = Id_Request;
      r.CustId = custId;
      r.IdXo = Id_XO;
      r.Comment = DiaryCut(comment, kDiaryCommentChars);
      r.Problem = DiaryCut(Problem, kDiaryTextChars);
      r.Works = DiaryCut(Works, kDiaryTextChars);
      r.ExecDateTime = Exec_Date_Time;
      r.TransDateTime = Trans_Date_Time;
      TKrnQuery& q = DM.xROQuery2;
      DM.Exec_Query(q, std::string(kRequestListSql) + Format(" where ID_REQUEST = %d", Id_Request), true, false);
      std::string storedMask, storedNum;
      r.DateTime = Date_Time;
      Old_Exec_Date_Time = Exec_Date_Time;
      Old_Trans_Date_Time = Trans_Date_Time;
      if (!q.Eof()) {
        r.DateTime = q.Field(1).AsDateTime();
        storedMask = q.Field(10).AsString();
        if (q.Field(2).AsInt64() == custId) storedNum = q.Field(3).AsString();
        Old_Exec_Date_Time = q.Field(7).AsDateTime();
        Old_Trans_Date_Time = q.Field(11).AsDateTime();
      }
      q.Close();
      if (DM.StartTransaction(DM.X2)) {
        try {
          r.CustNum = DiaryCardNumText(custId);
          if (r.CustNum.empty()) r.CustNum = storedNum;
          r.Mask = DiaryMaskToStore(DM, Mask_Date_Time, storedMask, true);
          DM.X2.SetSQL(
              "update REQUESTS_DIARY set EXEC_DATE_TIME = :EXEC_DATE_TIME, TRANS_DATE_TIME = :TRANS_DATE_TIME, "
              "COMMENT = :COMMENT, CUSTID = :CUSTID, CUSTNUM = :CUSTNUM, ID_XO = :ID_XO, PROBLEM = :PROBLEM, "
              "WORKS = :WORKS, MASK_DATE_TIME = :MASK_DATE_TIME where ID_REQUEST = :ID_REQUEST");
          DM.X2.SetParam("EXEC_DATE_TIME", DiaryDateOrNull(r.ExecDateTime));
          DM.X2.SetParam("TRANS_DATE_TIME", DiaryDateOrNull(r.TransDateTime));
          DM.X2.SetParam("COMMENT", r.Comment);
          DM.X2.SetParam("CUSTID", r.CustId);
          DM.X2.SetParam("CUSTNUM", r.CustNum);
          DM.X2.SetParam("ID_XO", r.IdXo);
          DM.X2.SetParam("PROBLEM", r.Problem);
          DM.X2.SetParam("WORKS", r.Works);
          DM.X2.SetParam("MASK_DATE_TIME", r.Mask);
          DM.X2.SetParam("ID_REQUEST", r.Id);
          result = DiaryRunAndCommit(DM);
        } catch (...) {
          DM.RollbackTransaction(DM.X2);
          throw;
        }
        if (result) {
          DiaryRequestStreams(DM, r, kDiaryAddSupport, tms, ms);
          WardexNotyTechrequest(DM.thrname, r.Id, r.CustId, r.IdXo, r.Comment, r.Problem, r.DateTime,
                                r.ExecDateTime, r.TransDateTime, r.Works, r.Mask, DiaryXoShortName(r.IdXo));
        }
      }
    } catch (const std::exception& E) {
      result = false;
      KrnLogError(DM.ThreadPlace("xFixRequest"), E.what());
    }
    DM.CommitTransaction(DM.xROQuery2);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xFixRequest"), E.what());
  }
  return result;
}

bool xDelRequestMS(TDM_44& DM, std::int32_t Id_Request, TKrnMemoryStream* tms, TKrnMemoryStream& ms) {
  try {
    if (!DM.StartTransaction(DM.X2)) return false;
    try {
      DM.X2.SetSQL(Format("DELETE FROM REQUESTS_DIARY WHERE ID_REQUEST = %d", Id_Request));
      if (!DiaryRunAndCommit(DM)) return false;
    } catch (...) {
      DM.RollbackTransaction(DM.X2);
      throw;
    }
    TDiaryRequest deleted;
    deleted.Id = Id_Request;
    deleted.IdXo = -1;
    DiaryRequestStreams(DM, deleted, kDiaryNoSupport, tms, ms);
    WardexNotyTechrequestDel(DM.thrname, Id_Request);
    return true;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xDelRequestMS"), E.what());
    return false;
  }
}

bool xAddNewMarkMS(TDM_44& DM, std::int32_t custId, std::int32_t Id_XO, const std::string& comment,
                   TKrnMemoryStream& ms, TDateTime dt) {
  TDiaryMark m{0, dt, custId, {}, Id_XO, comment};
  if (!DiaryChangeMark(DM, TDiaryMarkChange::Add, "xAddNewMarkMS", m)) return false;
  DiaryMarkStream(DM, m, false, ms);
  return true;
}

bool xAddNewMark(TDM_44& DM, std::int32_t custId, std::int32_t Id_XO, const std::string& comment, std::string& as1,
                 TDateTime dt) {
  TDiaryMark m{0, dt, custId, {}, Id_XO, comment};
  if (!DiaryChangeMark(DM, TDiaryMarkChange::Add, "xAddNewMark", m)) return false;
  as1 = DiaryMarkXml(DM, m, false);
  return true;
}

bool xEditMarkMS(TDM_44& DM, std::int32_t Id_Mark, std::int32_t custId, std::int32_t Id_XO,
                 const std::string& comment, TKrnMemoryStream& ms, TDateTime dt) {
  TDiaryMark m{Id_Mark, dt, custId, {}, Id_XO, comment};
  if (!DiaryChangeMark(DM, TDiaryMarkChange::Edit, "xEditMarkMS", m)) return false;
  DiaryMarkStream(DM, m, false, ms);
  return true;
}

bool xEditMark(TDM_44& DM, std::int32_t Id_Mark, std::int32_t custId, std::int32_t Id_XO, const std::string& comment,
               std::string& as1, TDateTime dt) {
  TDiaryMark m{Id_Mark, dt, custId, {}, Id_XO, comment};
  if (!DiaryChangeMark(DM, TDiaryMarkChange::Edit, "xEditMark", m)) return false;
  as1 = DiaryMarkXml(DM, m, false);
  return true;
}

bool xDelMarkMS(TDM_44& DM, std::int32_t Id_Mark, TKrnMemoryStream& ms) {
  TDiaryMark m{Id_Mark, 0, -1, {}, -1, {}};
  if (!DiaryChangeMark(DM, TDiaryMarkChange::Del, "xDelMarkMS", m)) return false;
  DiaryMarkStream(DM, m, true, ms);
  return true;
}

bool xDelMark(TDM_44& DM, std::int32_t Id_Mark, std::string& as1) {
  TDiaryMark m{Id_Mark, 0, -1, {}, -1, {}};
  if (!DiaryChangeMark(DM, TDiaryMarkChange::Del, "xDelMark", m)) return false;
  as1 = DiaryMarkXml(DM, m, true);
  return true;
}

bool xMarkActions(TDM_44& DM, std::int32_t Action, std::int32_t MarkId, std::int32_t CardId, std::int32_t XoId,
                  const std::string& Text, TDateTime Moment) {
  try {
    TKrnMemoryStream ms;
    bool stored = false;
    std::int16_t code = 0;
    std::int32_t event = 0;
    std::string word;
    switch (Action) {
      case 1:
        stored = xAddNewMarkMS(DM, CardId, XoId, Text, ms, Moment);
        code = 1810, event = 623, word = "ADDMARK";
        break;
      case 2:
        stored = xEditMarkMS(DM, MarkId, CardId, XoId, Text, ms, Moment);
        code = 1812, event = 639, word = "EDITMARK";
        break;
      case 3:
        stored = xDelMarkMS(DM, MarkId, ms);
        code = 1811, event = 638, word = "DELMARK";
        break;
      default:
        return false;
    }
    if (!stored || kc.load() == nullptr) return stored;
    const bool byOperator = DM.US_Op_id >= 1;
    DM.xLogEvent(DiaryCardDevice(DM, CardId), byOperator ? DM.US_Op_id : KrnAppObjId.load(), event, -1,
                 byOperator ? kDiaryOperatorClass : kDiaryKernelClass, CardId, XoId, DiaryXoSurname(XoId));
    const std::string endTag = "<" + word + "_MS/>";
    if (const std::shared_ptr<TKrnCorraSender> sender = KrnCorraSender()) {
      for (const std::int16_t ac : kDiaryWorkstationCodes) sender->PushMSDataByAcCode2(&ms, code, endTag, ac, 0);
    }
    return true;
  } catch (const std::exception& E) {
    KrnLogError(Format("TDM_44.xMarkActions(action=%d): ", Action), E.what());
    return false;
  }
}

void crrFixRequestHandler(TDM_44& DM, std::int32_t idRequest, std::int32_t idCust, std::int32_t idXo,
                          std::int32_t idUser, const std::string& Problem, const std::string& Works,
                          const std::string& comment, const std::string& dtneed, TDateTime dtInit, TDateTime dtTrans,
                          TDateTime dtExec) {
  const std::int32_t device = DiaryCardDevice(DM, idCust);
  TKrnMemoryStream ms;
  std::unique_ptr<TKrnMemoryStream> tms;
  if (IsAppTypeConnected(kDiaryWebClientCode)) tms = std::make_unique<TKrnMemoryStream>();
  const std::string surname = DiaryXoSurname(idXo);
  TDateTime oldExec = 0, oldTrans = 0;
  if (!xFixRequestMS(DM, idRequest, idCust, idXo, comment, Problem, Works, dtneed, dtInit, dtExec, dtTrans, oldExec,
                     oldTrans, tms.get(), ms))
    return;
  const auto log = [&](std::int32_t Code) {
    DM.xLogEvent(device, idUser, Code, -1, kDiaryOperatorClass, idCust, idXo, surname);
  };
  log(643);
  if (!DiarySameDate(dtExec, oldExec)) {
    if (dtExec > 0) log(626);
    else if (oldExec > 0 && dtExec == 0) log(640);
  }
  if (!DiarySameDate(dtTrans, oldTrans)) {
    if (dtTrans > 0) log(641);
    else if (oldTrans > 0 && dtTrans == 0) log(642);
  }
  DiarySendToWorkstations(ms, 1808, "<UPDREQUEST_MS/>");
  if (tms) SendMSDataToClientsByAcCode2(*tms, 1808, "<UPDREQUEST_MS/>", kDiaryWebClientCode);
}

std::string xMakeRequestTag(TDM_44& DM, std::int32_t Id, TDateTime DateTime, std::int32_t CustId,
                            const std::string& CustNum, std::int32_t IdXo, const std::string& Comment,
                            TDateTime ExecDateTime, const std::string& Problem, const std::string& Works,
                            const std::string& Mask, TDateTime TransDateTime) {
  std::string tag;
  try {
    tag = "<REQ>" + DiaryElem("ID_REQUEST", std::to_string(Id)) + DiaryElem("DATE_TIME", FloatToKrnStr(DateTime));
    tag += DiaryElem("CUSTNUM", DiaryCut(CustNum, kDiaryTagNumChars));
    tag += DiaryElem("CUSTID", std::to_string(CustId)) + DiaryCardInfo(CustId);
    tag += DiaryElem("ID_XO", std::to_string(IdXo)) + DiaryElem("COMMENT", QuoteSQLStr(Comment));
    tag += DiaryElem("STATUS", "-1") + DiaryElem("EXEC_DATE_TIME", FloatToKrnStr(ExecDateTime));
    tag += DiaryElem("PROBLEM", Problem) + DiaryElem("WORKS", Works) + DiaryElem("MASK_DATE_TIME", Mask);
    tag += DiaryElem("TRANS_DATE_TIME", FloatToKrnStr(TransDateTime));
    tag += DiarySupport(CustId) + "</REQ>";
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xMakeRequestTag"), E.what());
  }
  return tag;
}

std::string xMakeMarkTag(TDM_44& DM, std::int32_t Id, TDateTime DateTime, std::int32_t CustId,
                         const std::string& CustNum, std::int32_t IdXo, const std::string& Comment) {
  std::string tag;
  try {
    tag = "<MRK>" + DiaryElem("ID_MARK", std::to_string(Id)) + DiaryElem("DATE_TIME", FloatToKrnStr(DateTime));
    tag += DiaryElem("CUSTID", std::to_string(CustId)) + DiaryCardInfo(CustId);
    tag += DiaryElem("CUSTNUM", DiaryCut(CustNum, kDiaryTagNumChars)) + DiaryElem("ID_XO", std::to_string(IdXo));
    tag += DiaryElem("COMMENT", QuoteSQLStr(Comment)) + DiarySupport(CustId) + "</MRK>";
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xMakeMarktTag"), E.what());
  }
  return tag;
}

}  // namespace qardoa::krn
