#include "kernel/feeds/card_record_feeds.h"

#include <array>
#include <cstring>

#include "kernel/custcache/customer_cache.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/customer_records.h"

namespace qardoa::krn {

namespace {

constexpr std::size_t kCardBlockSize = 64001;
constexpr const char* kCardsEnd = "<CUSTSEND/>";
// The operator programs told of a changed card, in this order.
constexpr std::array<std::int32_t, 6> kCardAppCodes{4, 24, 25, 29, 30, 12};

constexpr const char* kAllCardsSql =
    "select c.ID_CUST, c.RANGEID, c.CUSTNUM, c.CUSTCLASSID, c.CUSTSTATUS,c.CUSTSTATUSEX, c.CUSTSTATUSUPDATEDT, "
    "c.CUSTNAME, c.CUSTINDIVIDUALPASSWORD, c.OBJECTCATEGORYID, c.DELTATIME, c.ZONENUM, c.CUSTALWAYSGUARDED, "
    "c.FLAGCUST, ce.RADIUSGZ, ce.SUPPORT, ce.ID_ELTECHNICK, ce.REACTIONS, ce.LATitude, ce.LONgitude, "
    "(select STATUS_NOTIFY from STATUS_CUST_NOTIFY(c.id_cust)) as STATUS_NOTIFY, SCHEME_ID  from (ANOTHERCUST c "
    "left outer join  anothercust_ext ce on (ce.ID_CUST = c.ID_CUST))  ORDER by c.ID_CUST";

constexpr const char* kOneCardSql =
    "select c.ID_CUST, c.CUSTNUM, c.CUSTCLASSID, c.CUSTSTATUS,c.CUSTSTATUSEX, c.CUSTSTATUSUPDATEDT, "
    "c.CUSTNAME, c.CUSTINDIVIDUALPASSWORD, c.OBJECTCATEGORYID, c.DELTATIME, c.ZONENUM, c.CUSTALWAYSGUARDED, "
    "c.FLAGCUST, ce.RADIUSGZ, ce.SUPPORT, ce.ID_ELTECHNICK, ce.REACTIONS, ce.LATitude, ce.LONgitude, "
    "(select STATUS_NOTIFY from STATUS_CUST_NOTIFY(c.id_cust)) as STATUS_NOTIFY from (ANOTHERCUST c "
    "left outer join  anothercust_ext ce on (ce.ID_CUST = c.ID_CUST)) where c.ID_CUST = ";

// The columns both database reads share.
TCustFormSource CardSourceFromRow(const TKrnQuery& Q) {
  TCustFormSource s;
  s.Id = FeedInt(Q, "ID_CUST");
  s.Number = FeedInt(Q, "CUSTNUM");
  s.ClassId = FeedInt(Q, "CUSTCLASSID");
  s.Status = FeedInt(Q, "CUSTSTATUS");
  s.StatusEx = FeedInt(Q, "CUSTSTATUSEX");
  s.StatusUpdated = FeedDateTime(Q, "CUSTSTATUSUPDATEDT");
  s.Name = FeedStr(Q, "CUSTNAME");
  s.Info = FeedStr(Q, "CUSTINDIVIDUALPASSWORD");
  s.CategoryId = FeedInt(Q, "OBJECTCATEGORYID");
  s.DeltaTime = FeedInt(Q, "DELTATIME");
  s.Flags = FeedInt(Q, "CUSTALWAYSGUARDED");
  s.FlagCust = static_cast<std::uint16_t>(FeedInt(Q, "FLAGCUST"));
  s.ArrivalRadius = static_cast<std::int16_t>(FeedInt(Q, "RADIUSGZ"));
  s.SupportFirmId = FeedInt(Q, "SUPPORT");
  s.TechnicianId = FeedInt(Q, "ID_ELTECHNICK");
  s.ReactionId = FeedInt(Q, "REACTIONS");
  s.LatitudeMicro = FeedInt(Q, "LATITUDE");
  s.LongitudeMicro = FeedInt(Q, "LONGITUDE");
  s.Notification = static_cast<std::uint8_t>(FeedInt(Q, "STATUS_NOTIFY"));
  return s;
}

void AppendCard(std::string& Stream, const TCustRecord& Form) {
  Stream.append(reinterpret_cast<const char*>(&Form), sizeof Form);
}

std::span<const std::uint8_t> Bytes(const std::string& Stream) {
  return {reinterpret_cast<const std::uint8_t*>(Stream.data()), Stream.size()};
}

}  // namespace

bool xSendAllAnotherCust(TDM_44& DM, std::uint64_t Link, std::string* tms1, bool ToMemory) {
  const auto env = FeedEnvironment();
  bool done = false;
  try {
    if (!DM.StartTransaction(DM.xROQuery)) return false;
    std::string stream;
    std::string block;
    block.reserve(kCardBlockSize);
    DM.Exec_Query(DM.xROQuery, kAllCardsSql, true, false);
    while (!DM.xROQuery.Eof()) {
      TCustFormSource source = CardSourceFromRow(DM.xROQuery);
      source.ZoneNumber = FeedInt(DM.xROQuery, "ZONENUM");
      source.RangeId = FeedInt(DM.xROQuery, "RANGEID");
      source.SchemeId = FeedInt(DM.xROQuery, "SCHEME_ID");
      if (block.size() + sizeof(TCustRecord) > kCardBlockSize) {
        stream += block;
        block.clear();
      }
      AppendCard(block, MakeCustRecord(source));
      DM.xROQuery.Next();
    }
    stream += block;
    if (ToMemory) {
      if (tms1 != nullptr) tms1->append(stream);
    } else if (!stream.empty() && env->Sender.Exists()) {
      env->Sender.PushMSData(Bytes(stream), crrGetAllAnotherCusts, Link, kCardsEnd);
    }
    done = true;
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendAllAnotherCust"), E.what());
  }
  DM.CommitTransaction(DM.xROQuery);
  return done;
}

bool xSendAnotherCustById(TDM_44& DM, std::int32_t custId, bool ByCache) {
  const auto env = FeedEnvironment();
  try {
    std::string stream;
    if (ByCache) {
      TkrnCustsCh* cache = kcusts.load();
      TCustRecord form{};
      if (cache != nullptr && cache->Get_CustRecById(custId, &form)) AppendCard(stream, form);
    } else {
      if (!DM.StartTransaction(DM.CustQr)) return false;
      try {
        DM.Exec_Query(DM.CustQr, kOneCardSql + std::to_string(custId), true, false);
        while (!DM.CustQr.Eof()) {
          AppendCard(stream, MakeCustRecord(CardSourceFromRow(DM.CustQr)));
          DM.CustQr.Next();
        }
      } catch (...) {
        DM.CommitTransaction(DM.CustQr);
        throw;
      }
      DM.CommitTransaction(DM.CustQr);
    }
    for (const std::int32_t code : kCardAppCodes)
      env->Sender.SendMSDataToClientsByAcCode2(Bytes(stream), crrGetAllAnotherCusts, kCardsEnd, code);
    return true;
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendAnotherCustById"), E.what());
    return false;
  }
}

bool xSendAllAnotherCust2(TDM_44& DM, std::uint64_t, std::string* tms1, bool) {
  try {
    TkrnCustsCh* cache = kcusts.load();
    return cache != nullptr && tms1 != nullptr && cache->GetAllCusts(*tms1);
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendAllAnotherCust2"), E.what());
    return false;
  }
}

}  // namespace qardoa::krn
