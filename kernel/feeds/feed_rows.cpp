#include "kernel/feeds/feed_rows.h"

#include "kernel/alarms/event_tape.h"
#include "kernel/types/event_records.h"

namespace qardoa::krn {

std::int32_t FeedInt(const TKrnQuery& Q, std::string_view Name) {
  const TFbField f = Q.FieldByName(Name);
  return f.IsNull() ? 0 : static_cast<std::int32_t>(f.AsInt64());
}

std::int64_t FeedInt64(const TKrnQuery& Q, std::string_view Name) {
  const TFbField f = Q.FieldByName(Name);
  return f.IsNull() ? 0 : f.AsInt64();
}

std::string FeedStr(const TKrnQuery& Q, std::string_view Name) {
  const TFbField f = Q.FieldByName(Name);
  return f.IsNull() ? std::string() : f.AsString();
}

TDateTime FeedDateTime(const TKrnQuery& Q, std::string_view Name) {
  const TFbField f = Q.FieldByName(Name);
  return f.IsNull() ? TDateTime{0} : f.AsDateTime();
}

TEventRec EventRecFromRow(const TKrnQuery& Q) {
  TEventRec ER{};
  ER.id = static_cast<std::uint32_t>(FeedInt64(Q, "ID"));
  ER.date_time = FeedDateTime(Q, "DATE_TIME");
  ER.ev_class = FeedInt(Q, "EV_CLASS");
  ER.code = FeedInt(Q, "CODE");
  ER.obj_id = FeedInt(Q, "OBJ_ID");
  ER.user_id = FeedInt(Q, "USER_ID");
  ER.msg_id = FeedInt(Q, "MSG_ID");
  ER.cardid = FeedInt(Q, "CARDID");
  ER.XO_id = FeedInt(Q, "XO_ID");
  SetEventRecAddInfo(ER, FeedStr(Q, "ADD_INFO"));
  return ER;
}

std::string FeedPlace(const TDM_44& DM, std::string_view Routine) {
  return DM.ThreadPlace(Routine);
}

void AppendRecordBytes(std::string& Stream, const TEventFullInfoRecord& Rec) {
  Stream.append(reinterpret_cast<const char*>(&Rec), sizeof Rec);
}

std::int64_t MsSince(TDateTime Last, TDateTime Now) { return MilliSecondsBetween(Last, Now); }

}  // namespace qardoa::krn
