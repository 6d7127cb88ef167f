#include "kernel/feeds/alike_holder_merge.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/small_helpers.h"
#include "kernel/globals/xml_values.h"
#include "kernel/vehicles/profile_scheme_operations.h"

namespace qardoa::krn {

namespace {

const std::string kMergeUnrecognised = "НЕРАСПОЗНАННЫЙ";
const std::string kMergeReserve = "РЕЗЕРВ";

// Code points of a UTF-8 text, so that one Cyrillic letter counts as one character.
std::u32string MergeChars(const std::string& Text) {
  std::u32string out;
  for (std::size_t i = 0; i < Text.size();) {
    const auto c = static_cast<unsigned char>(Text[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n && i + k < Text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(Text[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

bool MergeContains(const std::string& Text, const std::string& Part) {
  return !Part.empty() && Text.find(Part) != std::string::npos;
}

std::string MergeUpper(const std::string& Text) { return XmlUpperUnicode(Text); }

bool MergeInGroup(const std::vector<std::int32_t>& Group, std::int32_t Id) {
  return std::find(Group.begin(), Group.end(), Id) != Group.end();
}

void MergeToFront(std::vector<std::int32_t>& Group, std::int32_t Id) {
  Group.erase(std::remove(Group.begin(), Group.end(), Id), Group.end());
  Group.insert(Group.begin(), Id);
}

void MergeAppend(std::vector<std::int32_t>& Group, std::int32_t Id) {
  if (!MergeInGroup(Group, Id)) Group.push_back(Id);
}

std::string MergeFieldText(TKrnQuery& Q, std::size_t Index) {
  const TFbField f = Q.Field(Index);
  return f.IsNull() ? std::string() : std::string(TrimBlanks(f.AsString()));
}

struct TMergeRow {
  std::int32_t Id = 0;
  std::string Surname, Name, Patronymic;
  std::int64_t Key = 0;
};

}  // namespace

bool compSurn(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  const std::u32string A = MergeChars(a);
  const std::u32string B = MergeChars(b);
  if (A.size() == B.size()) {
    std::size_t diffs = 0;
    for (std::size_t i = 0; i < A.size(); ++i) diffs += A[i] != B[i] ? 1 : 0;
    return diffs <= 1;
  }
  const bool aLonger = A.size() > B.size();
  const std::u32string& L = aLonger ? A : B;
  const std::u32string& S = aLonger ? B : A;
  if (L.size() - S.size() > 1) return false;
  bool skipped = false;
  std::size_t j = 0;
  for (std::size_t i = 0; i < S.size(); ++i, ++j) {
    if (S[i] == L[j]) continue;
    if (skipped) return false;
    skipped = true;
    ++j;
    if (S[i] != L[j]) return false;
  }
  return !skipped || S.back() == L.back();
}

bool comp(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (!a.empty() && b.starts_with(a)) return true;
  if (!b.empty() && a.starts_with(b)) return true;
  return compSurn(a, b);
}

bool compareStr(const std::string& na, const std::string& pa, const std::string& nb, const std::string& pb) {
  try {
    if (na == nb && pa == pb) return true;
    if (na == nb && (pa.empty() || pb.empty())) return true;
    if (pa == pb && (na.empty() || nb.empty())) return true;
    if (pa.empty() && !pb.empty()) return true;
    if (!pa.empty() && pb.empty() && (na.empty() != nb.empty())) return true;
    const std::size_t lna = MergeChars(na).size(), lpa = MergeChars(pa).size();
    const std::size_t lnb = MergeChars(nb).size(), lpb = MergeChars(pb).size();
    if (lna + lpa == 2 && lnb == 2 && na + pa == nb) return true;
    if (lnb + lpb == 2 && lna == 2 && nb + pb == na) return true;
    return comp(na, nb) && comp(pa, pb);
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.compareStr", E.what());
    return true;
  }
}

std::string AlikeXoMergeSession::changeXo(std::vector<std::int32_t>& group) {
  std::string line;
  if (group.empty()) return line;
  TKrnQuery& q = module.xSTA2Query;
  const std::int32_t main = group.front();
  bool failed = false;
  if (!q.Active() && !module.StartTransaction(q)) {
    group.clear();
    return "Не удалось начать транзакцию ID_XO_Main = " + std::to_string(main) + "\r\n";
  }
  for (std::size_t i = 1; i < group.size(); ++i) {
    const std::int32_t member = group[i];
    std::string errorText;
    bool ok = false;
    try {
      module.Exec_Query(q, Format("select * from CHANGE_XO(%d,%d)", member, main), true, false);
      ok = !q.Eof() && !q.FieldByName("RESULT").IsNull() && q.FieldByName("RESULT").AsInteger() != 0;
      if (!ok && !q.Eof()) errorText = MergeFieldText(q, 0);
    } catch (const std::exception& E) {
      errorText = E.what();
    }
    if (ok) {
      batchRemoved.push_back(member);
      ++count;
      continue;
    }
    line = errorText + " ID_XO_Main = " + std::to_string(main) + " ID_XO_DEL = " + std::to_string(member) + "\r\n";
    module.RollbackTransaction(q);
    batchRemoved.clear();
    kept.clear();
    failed = true;
    break;
  }
  if (!failed && q.Active()) kept.push_back(main);
  group.clear();
  return line;
}

void AlikeXoMergeSession::WorkWithCach() {
  try {
    allRemoved.insert(allRemoved.end(), batchRemoved.begin(), batchRemoved.end());
    for (const std::int32_t id : kept) module.xAddPersonFromBD(id, personXml, personStream);
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.WorkWithCach", E.what());
  }
  batchRemoved.clear();
  kept.clear();
}

void AlikeXoMergeSession::MergeGroup(std::vector<std::int32_t>& group) {
  if (group.size() >= 2) errors += changeXo(group);
}

void AlikeXoMergeSession::CommitBatch() {
  if (!module.xSTA2Query.Active()) return;
  if (!module.CommitTransaction(module.xSTA2Query)) {
    module.RollbackTransaction(module.xSTA2Query);
    batchRemoved.clear();
    kept.clear();
    return;
  }
  WorkWithCach();
}

void AlikeXoMergeSession::MergeXoWithSharedKeys() {
  TKrnQuery& read = module.X2;
  try {
    if (!module.StartTransaction(module.xSTA2Query) || !module.StartTransaction(read)) return;
    module.Exec_Query(read,
                      "select  x.ID_XO, x.SURNAME, x.NAME, x.PATRONYMIC, x.DEPARTMENT, x.JOB, a.xo_key from XO x, "
                      "xo_keys a where a.xo_key in (select xo_key from xo_keys group by xo_key having "
                      "count(xo_key)>1) and x.id_xo = a.id_xo order by xo_key ",
                      true, true);
    std::vector<TMergeRow> rows;
    for (; !read.Eof(); read.Next())
      rows.push_back({read.Field(0).AsInteger(), MergeFieldText(read, 1), MergeFieldText(read, 2), MergeFieldText(read, 3),
                      read.Field(6).IsNull() ? 0 : read.Field(6).AsInt64()});
    module.CommitTransaction(read);

    std::vector<std::int32_t> group;
    std::string S, N, P, K;
    std::int64_t runKey = 0;
    bool inRun = false;
    for (const TMergeRow& row : rows) {
      if (!inRun || row.Key != runKey) {
        MergeGroup(group);
        CommitBatch();
        if (!module.StartTransaction(module.xSTA2Query)) return;
        inRun = true;
        runKey = row.Key;
        S = row.Surname;
        N = row.Name;
        P = row.Patronymic;
        K = Format("%.8X", static_cast<std::uint32_t>(row.Key));
        group = {row.Id};
        continue;
      }
      const std::string upperS = MergeUpper(S);
      const std::string upperRow = MergeUpper(row.Surname);
      const bool placeholder = MergeContains(upperS, kMergeUnrecognised) || MergeContains(upperS, kMergeReserve);
      if ((placeholder && !MergeContains(upperRow, kMergeUnrecognised)) || MergeContains(K, S)) {
        MergeToFront(group, row.Id);
        S = row.Surname;
      } else if (MergeContains(upperRow, kMergeUnrecognised) || MergeContains(upperRow, kMergeReserve) || MergeContains(K, row.Surname)) {
        MergeAppend(group, row.Id);
      } else if (compSurn(S, row.Surname) && compareStr(N, P, row.Name, row.Patronymic)) {
        MergeAppend(group, row.Id);
      }
      if (MergeUpper(S + N + P) == MergeUpper(row.Surname + row.Name + row.Patronymic) && !MergeInGroup(group, row.Id))
        MergeToFront(group, row.Id);
      if (group.size() <= 1) {
        S = row.Surname;
        N = row.Name;
        P = row.Patronymic;
        group = {row.Id};
      }
    }
    MergeGroup(group);
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.MergeXoWithSharedKeys", E.what());
  }
  CommitBatch();
  module.CommitTransaction(read);
}

void AlikeXoMergeSession::PartitionToDirection(std::int32_t startNumber, std::int32_t width,
                                               std::int32_t cardsPerBranch) {
  TKrnQuery& read = module.X2;
  std::vector<std::int32_t> group;
  try {
    if (cardsPerBranch == 0) throw Exception("cardsPerBranch = 0");
    const std::int32_t branches = width / cardsPerBranch;
    for (std::int32_t i = 1; i <= branches; ++i) {
      MergeGroup(group);
      CommitBatch();
      group.clear();
      if (!module.StartTransaction(module.xSTA2Query) || !module.StartTransaction(read)) break;
      const std::int64_t from = static_cast<std::int64_t>(i - 1) * cardsPerBranch + startNumber;
      read.SetSQL("select distinct(a.id_xo), upper(a.surname), upper(a.name), upper(a.patronymic) from xo a, "
                  "anothercust_xo b, anothercust c where (a.id_xo = b.id_xo) and (b.id_cust = c.id_cust) and "
                  "(c.custnum >= :FROM_NUM) and (c.custnum <= :TO_NUM) order by 3, 4, 2");
      read.SetParam("FROM_NUM", from);
      read.SetParam("TO_NUM", from + cardsPerBranch - 1);
      module.Exec_Query(read, "", true, true);
      std::vector<TMergeRow> rows;
      for (; !read.Eof(); read.Next())
        rows.push_back({read.Field(0).AsInteger(), MergeFieldText(read, 1), MergeFieldText(read, 2), MergeFieldText(read, 3), 0});
      module.CommitTransaction(read);

      TMergeRow ref;
      bool newGroup = true;
      for (const TMergeRow& row : rows) {
        if (ref.Surname.empty() && ref.Name.empty() && ref.Patronymic.empty()) {
          ref = row;
          newGroup = true;
          continue;
        }
        if (row.Id == ref.Id) continue;
        const bool names = !ref.Name.empty() && !ref.Patronymic.empty();
        const bool surnames =
            (names || ref.Surname == row.Surname)
                ? (ref.Surname.empty() || MergeContains(row.Surname, kMergeUnrecognised) || compSurn(ref.Surname, row.Surname))
                : ((!ref.Name.empty() || !ref.Patronymic.empty()) &&
                   (ref.Surname.empty() || MergeContains(row.Surname, kMergeUnrecognised)));
        const bool alike = compareStr(ref.Name, ref.Patronymic, row.Name, row.Patronymic) && surnames;
        if (alike && newGroup) {
          group = ref.Surname.empty() ? std::vector<std::int32_t>{row.Id, ref.Id}
                                      : std::vector<std::int32_t>{ref.Id, row.Id};
          newGroup = false;
        } else if (alike) {
          if (!MergeInGroup(group, row.Id)) {
            if (MergeContains(row.Surname, kMergeUnrecognised))
              group.push_back(row.Id);
            else
              MergeToFront(group, row.Id);
          }
        } else {
          MergeGroup(group);
          group.clear();
          ref = row;
          newGroup = true;
        }
      }
    }
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.PartitionToDirection", E.what());
  }
  try {
    MergeGroup(group);
    module.CommitTransaction(read);
    CommitBatch();
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.PartitionToDirection", E.what());
  }
}

void SendChangeOperatorsToDbManager(TDM_44&, std::int32_t keptId, const std::vector<std::int32_t>& removedIds) {
  std::string body;
  if (!removedIds.empty()) {
    body = "<del>";
    for (const std::int32_t id : removedIds) body += "<id>" + std::to_string(id) + "</id>";
    body += "</del>";
  }
  if (keptId > 0) body += "<addupd><id>" + std::to_string(keptId) + "</id></addupd>";
  if (body.empty()) return;
  FeedEnvironment()->Sender.SendXmlDataToClientsByAcCode2("<OperatorList>" + body + "</OperatorList>", 20);
}

void SendChangesToClients(TDM_44&, const std::string& personXml, const TKrnMemoryStream& personStream,
                          const std::vector<std::int32_t>& removedIds) {
  const auto env = FeedEnvironment();
  std::vector<std::uint8_t> ids(removedIds.size() * 4);
  for (std::size_t i = 0; i < removedIds.size(); ++i) {
    const std::uint32_t v = static_cast<std::uint32_t>(removedIds[i]);
    for (std::size_t b = 0; b < 4; ++b) ids[i * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  env->Sender.SendMSDataToClients2(ids, kGlobalDelXoCode, "<GLOBALDELXO/>");
  const std::string add = EncodeText("<GLOBALADDXO>" + personXml + "</GLOBALADDXO>", KernelCodePage());
  env->Sender.SendMSDataToClientsByAcCode2({reinterpret_cast<const std::uint8_t*>(add.data()), add.size()},
                                           kGlobalAddXoCode, "<GLOBALADDXO/>", 14);
  for (const std::int32_t code : {4, 24, 25, 29, 30})
    env->Sender.SendMSDataToClientsByAcCode2(personStream.Bytes, 1300, "<PERSONESEND/>", code);
  if (TkrnPersonsCache* persons = kpersons.load(); persons != nullptr) {
    for (const std::int32_t id : removedIds) persons->DelPerson(id, false);
    persons->Sweep();
  }
}

void ParserChangeXO(TDM_44& DM, const std::string& Xml, std::uint64_t Link) {
  const auto env = FeedEnvironment();
  auto answer = [&](const std::string& Text) {
    env->Sender.SendXmlDataToClientByLink(Link, "<RESULTCHANGEXO><result>" + Text + "</result></RESULTCHANGEXO>");
  };
  TKrnQuery& q = DM.X2;
  try {
    std::string dels = GetValueFromXML(Xml, "XOS_DEL");
    const std::int32_t main = GetValueFromXML(Xml, "mainXo", -1);
    if (!DM.StartTransaction(q)) {
      answer("Не удалось начать транзакцию");
      return;
    }
    std::vector<std::int32_t> removed;
    for (;;) {
      const std::string value = std::string(TrimBlanks(GetValueFromXMLwithDelete(dels, "XO_DEL")));
      if (value.empty()) break;
      std::int32_t id = 0;
      if (!TryStrToInt32(value, id)) break;
      std::string errorText;
      bool ok = false;
      try {
        DM.Exec_Query(q, Format("select * FROM CHANGE_XO(%d,%d)", id, main), true, false);
        ok = !q.Eof() && !q.FieldByName("RESULT").IsNull() && q.FieldByName("RESULT").AsInteger() != 0;
        if (!q.Eof() && !q.FieldByName("ERRORTEXT").IsNull()) errorText = q.FieldByName("ERRORTEXT").AsString();
      } catch (const std::exception& E) {
        DM.RollbackTransaction(q);
        KrnLogError(DM.ThreadPlace("ParserChangeXO"), E.what());
        answer("ОШИБКА В ПРОЦЕДУРЕ ЯДРА НА ЗАМЕНЕ!");
        return;
      }
      if (!ok) {
        KrnLogError("Ошибка в хранимой процедуре CHANGE_XO.id_xo_main = " + std::to_string(main) +
                        " id_xo_del =" + std::to_string(id) + " ",
                    errorText);
        DM.RollbackTransaction(q);
        answer(errorText);
        return;
      }
      removed.push_back(id);
    }
    DM.CommitTransaction(q);
    for (const std::int32_t id : removed) xActionProfile(DM, id, 6, false);
    std::string xml;
    TKrnMemoryStream stream;
    if (main > 0) {
      xActionProfile(DM, main, 4, false);
      DM.xAddPersonFromBD(main, xml, stream);
    }
    SendChangeOperatorsToDbManager(DM, main, removed);
    SendChangesToClients(DM, xml, stream, removed);
    if (TkrnPersonsCache* persons = kpersons.load(); persons != nullptr) persons->SortById();
    answer("Замена произведена успешно");
  } catch (const std::exception& E) {
    DM.RollbackTransaction(q);
    KrnLogError("TDM_44.ParserChangeXO", E.what());
  }
}

void xMergingAllAlikeXo(TDM_44& DM, std::uint64_t Link) {
  const auto env = FeedEnvironment();
  const TDateTime started = env->Now();
  AlikeXoMergeSession session(DM);
  TKrnQuery& q = DM.tmpl;
  try {
    if (DM.StartTransaction(q)) {
      DM.Exec_Query(q, "SELECT count(startnumber) from  pr_ranges", true, false);
      const std::int32_t total = q.Eof() ? 0 : q.Field(0).AsInteger();
      DM.Exec_Query(q, "SELECT startnumber, width, cardsperbranch from  pr_ranges", true, true);
      struct TRange {
        std::int32_t Start, Width, PerBranch;
      };
      std::vector<TRange> ranges;
      auto num = [&](std::size_t i) { return q.Field(i).IsNull() ? 0 : q.Field(i).AsInteger(); };
      for (; !q.Eof(); q.Next()) ranges.push_back({num(0), num(1), num(2)});
      env->Sender.SendXmlDataToClientsByAcCode2("<STARTCHANGEXO></STARTCHANGEXO>", 14);
      session.MergeXoWithSharedKeys();
      std::int32_t k = 0;
      for (const TRange& r : ranges) {
        env->Sender.SendXmlDataToClientByLink(
            Link, "<PROGRESSMERGINGALLALIKEXO><startnumber>" + std::to_string(r.Start) + "</startnumber><all>" +
                      std::to_string(total) + "</all><numb>" + std::to_string(k++) +
                      "</numb></PROGRESSMERGINGALLALIKEXO>");
        session.PartitionToDirection(r.Start, r.Width, r.PerBranch);
      }
    }
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.xMergingAllAlikeXo", E.what());
  }
  try {
    DM.xKrnFillInMemACustsXO("xMergingAllAlikeXo->WorkWithCach");
    SendChangesToClients(DM, session.personXml, session.personStream, session.allRemoved);
    env->Sender.SendXmlDataToClientsByAcCode2("<FINISHCHANGEXO></FINISHCHANGEXO>", 14);
    if (TkrnPersonsCache* persons = kpersons.load(); persons != nullptr) persons->SortById();
    DM.CommitTransaction(q);
    env->Sender.SendXmlDataToClientByLink(
        Link, "<RESULTMERGINGALLALIKEXO><result>" + std::to_string(session.count) + "</result><error>" +
                  session.errors + "</error><timework>" + DurationInWords(started, env->Now()) +
                  "</timework></RESULTMERGINGALLALIKEXO>");
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.xMergingAllAlikeXo", E.what());
  }
}

}  // namespace qardoa::krn
