#include "kernel/feeds/alarm_list_sends.h"

#include <cstring>
#include <exception>
#include <vector>

#include "framework/base/format.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/custcache/cust_side_records.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/duty_officer_packets.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/alarm_records.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::uint16_t kListAlarmData = 1330;
constexpr std::uint16_t kListAlarmData31 = 1362;
constexpr std::uint16_t kListRequestData3 = 1356;
constexpr std::uint16_t kListAlarmData4 = 1340;
constexpr std::uint16_t kListSCG = 1378;
constexpr std::uint16_t kListSCGMembers = 1379;

std::span<const std::uint8_t> ListBytes(const std::string& S) {
  return {reinterpret_cast<const std::uint8_t*>(S.data()), S.size()};
}

template <class Rec>
void AppendListRec(std::string& Stream, const Rec& R) {
  Stream.append(reinterpret_cast<const char*>(&R), sizeof R);
}

TKrnAlarmRec AlarmRecFromRow(const TKrnQuery& Q) {
  TKrnAlarmRec rec{};
  rec.objId = FeedInt(Q, "ALARM_OBJID");
  rec.custID = FeedInt(Q, "ALARM_CUSTID");
  rec.AlarmDate = FeedDateTime(Q, "ALARMDATE");
  rec.AlarmFact = FeedInt(Q, "ALARMFACT");
  rec.AlarmStatus = FeedInt(Q, "ALARMSTATUS");
  rec.Ev_ID = static_cast<std::uint32_t>(FeedInt64(Q, "ALARM_ID"));
  rec.MsgId = FeedInt(Q, "MSGID");
  rec.Id_Glass = FeedInt(Q, "ID_GLASS");
  rec.operaction = FeedInt(Q, "OPERACTIONID");
  rec.ShleifId = FeedInt(Q, "SHLEIFID");
  rec.custNum = FeedInt(Q, "CUSTNUM");
  rec.CUSTZONENUM = FeedInt(Q, "CUSTZONENUM");
  rec.SetanAddress(FeedStr(Q, "CUSTADDRESS"));
  rec.SetObjDescr(FeedStr(Q, "OBJDESCR"));
  rec.SetStatus2(KrnEventCodeToStr(rec.AlarmStatus, false));
  rec.SetShleif(FeedStr(Q, "SHLEIF_LABEL"));
  rec.SetAddInfo(FeedStr(Q, "ADD_INFO"));
  rec.SetPSWRD(FeedStr(Q, "PSWRD"));
  return rec;
}

// The group or membership records of the card cache into *tms, then to all clients.
template <class Rec, class Count, class GetAt>
bool SendGroupList(TDM_44& DM, std::string* tms, bool ToMemory, const char* Routine, std::uint16_t Code,
                   const char* EndXML, Count&& CountOf, GetAt&& Get) {
  if (tms == nullptr) return false;
  try {
    tms->clear();
    if (TkrnCustsCh* cards = kcusts.load(); cards != nullptr) {
      const std::int32_t count = CountOf(*cards);
      tms->reserve(static_cast<std::size_t>(count > 0 ? count : 0) * sizeof(Rec));
      for (std::int32_t i = 0; i < count; ++i) {
        Rec rec{};
        if (Get(*cards, i, rec)) AppendListRec(*tms, rec);
      }
    }
    if (!ToMemory) FeedEnvironment()->Sender.SendMSDataToClients2(ListBytes(*tms), Code, EndXML);
    return true;
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, Routine), E.what());
    return false;
  }
}

}  // namespace

bool xSendAllAlarms2(TDM_44& DM, std::uint64_t, std::string* tms, bool ToMemory) {
  std::string stream;
  if (!DM.StartTransaction(DM.xROQuery)) return false;
  bool ok = true;
  try {
    DM.Exec_Query(DM.xROQuery,
                  Format("select ADD_INFO, CUSTNUM, CUSTZONENUM, CUSTADDRESS, OBJDESCR, SHLEIFID, "
                         "ALARM_OBJID,ALARM_CUSTID, ALARMDATE, ALARMFACT,ALARMSTATUS, ALARM_ID, MSGID,ID_GLASS, "
                         "OPERACTIONID, SHLEIF_LABEL, PSWRD from get_alarms(%d)",
                         -1),
                  true, false);
    for (; !DM.xROQuery.Eof(); DM.xROQuery.Next()) AppendListRec(stream, AlarmRecFromRow(DM.xROQuery));
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendAllAlarms"), E.what());
    ok = false;
  }
  DM.CommitTransaction(DM.xROQuery);
  if (!ok) return false;
  if (ToMemory) {
    if (tms != nullptr) tms->append(stream);
  } else if (!stream.empty()) {
    FeedEnvironment()->Sender.SendMSDataToClients2(ListBytes(stream), kListAlarmData, "<AlarmDataEnd/>");
  }
  return true;
}

bool xSendAllAlarms21(TDM_44& DM, std::uint64_t, std::string* tms, bool ToMemory) {
  if (tms == nullptr) return false;
  tms->clear();
  TkrnLocalAlarmTable* table = LocalAlarmTable();
  if (table == nullptr) return true;
  try {
    // Copied under the table's read lock and filled after it: a thread holds one table
    // lock at a time, and the fills read the event tape.
    std::vector<TAlarmRec> alarms;
    table->ToggleAlarmsCS(true);
    table->GeAllAlarms(alarms);
    table->ToggleAlarmsCS(false);
    for (const TAlarmRec& a : alarms) {
      TKrnAlarmRec rec{};
      if (DM.xFillInFullAlarmRec(a, rec, "xSendAllAlarms21")) AppendListRec(*tms, rec);
    }
    if (!ToMemory && !tms->empty())
      FeedEnvironment()->Sender.SendMSDataToClients2(ListBytes(*tms), kListAlarmData, "<AlarmDataEnd/>");
    return true;
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendAllAlarms21"), E.what());
    return false;
  }
}

bool xSendAllAlarms3(TDM_44& DM, std::uint64_t Link) {
  std::vector<std::uint8_t> buf;
  std::int32_t size = 0;
  std::int32_t raw = 0;
  if (!xPrepareAlarmPacket(DM, buf, size, raw) || buf.empty()) return true;
  return FeedEnvironment()->Sender.SendBinDataToClientByLink(buf, kListAlarmData31, Link);
}

bool xSendAllReqs(TDM_44& DM, std::uint64_t Link) {
  std::vector<std::uint8_t> buf;
  std::int32_t size = 0;
  std::int32_t raw = 0;
  if (!xPrepareRequestPacket(DM, buf, size, raw) || buf.empty()) {
    buf.clear();
    raw = 0;
  }
  return FeedEnvironment()->Sender.SendBufDataToClientByLink(buf, raw, kListRequestData3, Link, "<RequestData3End/>");
}

bool xSendMPOAlarms(TDM_44& DM, std::uint64_t Link) {
  std::vector<std::uint8_t> buf;
  std::int32_t size = 0;
  std::int32_t raw = 0;
  if (!xPrepareMPOAlarmPacket(DM, buf, size, raw) || buf.empty()) return true;
  return FeedEnvironment()->Sender.SendBufDataToClientByLink(buf, raw, kListAlarmData4, Link, "<AlarmData4End/>");
}

bool xSendAllSCG(TDM_44& DM, std::uint64_t, std::string* tms, bool ToMemory) {
  return SendGroupList<TKrnSoftCustGroupTableRec>(
      DM, tms, ToMemory, "xSendAllSCG", kListSCG, "<SCG_ListEnd/>", [](TkrnCustsCh& C) { return C.SCGCount(); },
      [](TkrnCustsCh& C, std::int32_t I, TKrnSoftCustGroupTableRec& R) { return C.Get_SCG_ByIdx(I, R, "????"); });
}

bool xSendAllSCG_Members(TDM_44& DM, std::uint64_t, std::string* tms, bool ToMemory) {
  return SendGroupList<TKrnSoftCustGroupMemberTableRec>(
      DM, tms, ToMemory, "xSendAllSCG_Members", kListSCGMembers, "<SCG_MembersEnd/>",
      [](TkrnCustsCh& C) { return C.SCGMCount(); },
      [](TkrnCustsCh& C, std::int32_t I, TKrnSoftCustGroupMemberTableRec& R) { return C.Get_SCGM_ByIdx(I, R, "????"); });
}

}  // namespace qardoa::krn
