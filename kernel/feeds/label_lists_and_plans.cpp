#include "kernel/feeds/label_lists_and_plans.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/globals/plain_text.h"
#include "framework/text/code_page.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/dictionary_documents.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::uint16_t kPlansCode = 595;
const std::string kLabelListEnd = "<EndOfSendLabelObj/>";

// A label list under construction: cut into blocks when sent, whole in memory mode.
class TLabelDocument {
 public:
  TLabelDocument(std::uint64_t Link, std::string Header, bool ToMemory)
      : fLink(Link), fHeader(std::move(Header)), fToMemory(ToMemory), fText(fHeader) {}

  void Entry(const std::string& Xml) {
    fText += Xml;
    if (fToMemory || Utf8CharCount(fText) <= kLabelBlockLimit) return;
    fText += "</ObjLabel>";
    Send(fText);
    fText = fHeader;
  }
  // Closes the last block: sent, or appended to *tms in memory mode.
  void Close(std::string* tms) {
    fText += "</ObjLabel>";
    if (!fToMemory) {
      Send(fText);
    } else if (tms != nullptr) {
      tms->append(EncodeText(fText, KernelCodePage()));
    }
  }
  void SendEnd() {
    if (!fToMemory) Send(kLabelListEnd);
  }

 private:
  void Send(const std::string& Xml) { FeedEnvironment()->Sender.SendXmlDataToClientByLink(fLink, Xml); }

  std::uint64_t fLink;
  std::string fHeader;
  bool fToMemory;
  std::string fText;
};

std::string ObjLabelHeader(std::int32_t NCNType) {
  return "<ObjLabel><NCNTYPE>" + std::to_string(NCNType) + "</NCNTYPE>";
}

}  // namespace

bool xSendObjLabelsByNCNType(TDM_44& DM, std::uint64_t Link, std::int32_t NCNType, std::string* tms,
                             bool ToMemory) {
  return xSendObjLabelsByNCNTypeSubtype(DM, Link, NCNType, -1, tms, ToMemory);
}

bool xSendObjLabelsByNCNTypeSubtype(TDM_44& DM, std::uint64_t Link, std::int32_t NCNType,
                                    std::int32_t NCNSubtype, std::string* tms, bool ToMemory) {
  const std::string sql =
      NCNSubtype > 0
          ? Format("select LABEL,ID from OBJECTS where (NCNType=%d)and(Number=%d) order by LABEL", NCNType, NCNSubtype)
          : Format("select LABEL,ID from OBJECTS where NCNType=%d order by LABEL", NCNType);
  if (!DM.StartTransaction(DM.xROQuery)) return false;
  bool ok = true;
  TLabelDocument doc(Link,
                     ObjLabelHeader(NCNType) + "<NCNSUBTYPE>" + std::to_string(NCNSubtype) + "</NCNSUBTYPE>",
                     ToMemory);
  try {
    DM.Exec_Query(DM.xROQuery, sql, true, false);
    for (; !DM.xROQuery.Eof(); DM.xROQuery.Next()) {
      doc.Entry("<Labels><Label>" + XMLEscapeAngles(FeedStr(DM.xROQuery, "LABEL")) + "</Label><id>" +
                std::to_string(FeedInt(DM.xROQuery, "ID")) + "</id></Labels>");
    }
    doc.Close(tms);
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendObjLabelsByNCNTypeSubtype"), E.what());
    ok = false;
  }
  DM.CommitTransaction(DM.xROQuery);
  if (ok) doc.SendEnd();
  return ok;
}

bool xSendLabelLabelsByNCNType(TDM_44& DM, std::uint64_t Link, std::int32_t NCNType, std::string*) {
  if (!DM.StartTransaction(DM.xROQuery)) return false;
  bool ok = true;
  TLabelDocument doc(Link, ObjLabelHeader(NCNType), false);
  try {
    DM.Exec_Query(DM.xROQuery,
                  Format("select ID,LABEL,NCN,ISACTIVE from LABELS where NCNType=%d order by LABEL", NCNType), true,
                  false);
    for (; !DM.xROQuery.Eof(); DM.xROQuery.Next()) {
      const TKrnQuery& q = DM.xROQuery;
      doc.Entry("<Labels><Label>" + XMLEscapeAngles(FeedStr(q, "LABEL")) + "</Label><NCN>" + FeedStr(q, "NCN") +
                "</NCN><isactive>" + FeedStr(q, "ISACTIVE") + "</isactive><id>" + std::to_string(FeedInt(q, "ID")) +
                "</id></Labels>");
    }
    doc.Close(nullptr);
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendLabelLabelsByNCNType"), E.what());
    ok = false;
  }
  DM.CommitTransaction(DM.xROQuery);
  if (ok) doc.SendEnd();
  return ok;
}

bool xSendLabelLabelsByNCNType2(TDM_44& DM, std::uint64_t Link, std::int32_t NCNType, std::string* tms,
                                bool ToMemory) {
  try {
    TLabelDocument doc(Link, ObjLabelHeader(NCNType), ToMemory);
    if (TkrnObjCh* objects = kc.load(); objects != nullptr) {
      for (const std::int32_t id : objects->Get_ObjectsIdsByType(NCNType, DM.fOwnerThreadName)) {
        TKrnConfigTreeNodeRec2 node{};
        if (!objects->Get_ObjectById2(id, &node, DM.fOwnerThreadName)) continue;
        // The packed node's fields are copied out before they are formatted.
        const std::int32_t la = node.LA;
        const std::int32_t active = node.isActive;
        const std::int32_t nodeId = node.id;
        doc.Entry(Format("<Labels><Label>%s</Label><NCN>%d</NCN><isactive>%d</isactive><id>%d</id></Labels>",
                         XMLEscapeAngles(node.GetLABEL_()), la, active, nodeId));
      }
    }
    doc.Close(tms);
    doc.SendEnd();
    return true;
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendLabelLabelsByNCNType2"), E.what());
    return false;
  }
}

void xSendOtherFieldsNames(TDM_44& DM, std::uint64_t Link, std::string* tms, bool ToMemory) {
  std::string xml = "<otherslabels>";
  bool started = false;
  try {
    if (DM.DbConnected()) {
      if (!DM.StartTransaction(DM.xROQuery2)) return;
      started = true;
      DM.Exec_Query(DM.xROQuery2, Format("select num, name from others where num in (%d, %d, %d, %d, %d);", 11, 12, 13,
                                         14, 15),
                    true, false);
      for (; !DM.xROQuery2.Eof(); DM.xROQuery2.Next()) {
        const std::int32_t num = FeedInt(DM.xROQuery2, "NUM");
        if (num < 11 || num > 15) continue;
        xml += Format("<fnOther%d>%s</fnOther%d>", num - 10, FeedStr(DM.xROQuery2, "NAME"), num - 10);
      }
    }
    xml += "</otherslabels>";
    if (ToMemory) {
      if (tms != nullptr) tms->append(EncodeText(xml, KernelCodePage()));
    } else {
      FeedEnvironment()->Sender.SendXmlDataToClientByLink(Link, xml);
    }
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendOtherFieldsNames"), E.what());
  }
  if (started) DM.CommitTransaction(DM.xROQuery2);
}

bool xSendAllPlans(TDM_44& DM, std::uint64_t Link, bool DoNotUseSender) {
  if (!DM.StartTransaction(DM.xROQuery2)) return false;
  bool ok = true;
  try {
    const std::shared_ptr<const TFeedEnvironment> env = FeedEnvironment();
    const bool direct = DoNotUseSender || !env->Sender.Exists();
    std::string map = "<PLANMAP>";
    std::vector<std::uint8_t> image;
    DM.Exec_Query(DM.xROQuery2, "select * from PLANS order by PLANNAME", true, false);
    for (; !DM.xROQuery2.Eof(); DM.xROQuery2.Next()) {
      const TKrnQuery& q = DM.xROQuery2;
      const std::int32_t id = FeedInt(q, "ID_PLAN");
      const std::string name = FeedStr(q, "PLANNAME");
      map += "<Plan><id>" + std::to_string(id) + "</id><parid>" + FeedStr(q, "ID_PARENTPLAN") + "</parid><name>" +
             name + "</name><tag>" + FeedStr(q, "TAG") + "</tag></Plan>";
      if (!xLoadPlanById(DM, id, image)) continue;
      const std::string trailer = "<PLANEND><PLANNAME>" + std::to_string(id) + "_" + std::string(TrimBlanks(name)) + "</PLANNAME></PLANEND>";
      if (direct) {
        env->Sender.SendMSDataToClientByLink(image, kPlansCode, Link, trailer);
      } else {
        env->Sender.PushMSData(image, kPlansCode, Link, trailer);
      }
    }
    env->Sender.SendXmlDataToClientByLink(Link, map + "</PLANMAP>");

    std::string custs = "<PLANCUSTS>";
    DM.Exec_Query(DM.xROQuery2,
                  "select ID_CUST,ID_PLAN from PLANCUSTS where id_cust in (select id_cust from anothercust where "
                  "anothercust.id_cust=PLANCUSTS.id_cust)",
                  true, false);
    for (; !DM.xROQuery2.Eof(); DM.xROQuery2.Next()) {
      custs += "<PlanCust><id_cust>" + std::to_string(FeedInt(DM.xROQuery2, "ID_CUST")) + "</id_cust><id_plan>" +
               std::to_string(FeedInt(DM.xROQuery2, "ID_PLAN")) + "</id_plan></PlanCust>";
    }
    env->Sender.SendXmlDataToClientByLink(Link, custs + "</PLANCUSTS>");
  } catch (const std::exception& E) {
    KrnLogError(DM.thrname + ".xSendAllPlans", E.what());
    ok = false;
  }
  DM.CommitTransaction(DM.xROQuery2);
  return ok;
}

}  // namespace qardoa::krn
