// The database's health from the server's monitoring tables: the readers, which attachment
// belongs to which kernel thread, and the detailed snapshot for the logs and the clients.
// Everything read from another attachment (address, process, SQL text) reaches the XML
// only as Base64.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "framework/text/text_case.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/db_stat_snapshot.h"
#include "kernel/globals/base64_text.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/db_attachments.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/this_computer.h"

namespace qardoa::krn {

namespace {

std::int64_t IntOf(const TKrnQuery& Q, std::string_view Name) {
  const TFbField field = Q.FieldByName(Name);
  return field.IsNull() ? 0 : field.AsInt64();
}
std::int32_t Int32Of(const TKrnQuery& Q, std::string_view Name) {
  return static_cast<std::int32_t>(IntOf(Q, Name));
}
std::int16_t Int16Of(const TKrnQuery& Q, std::string_view Name) {
  return static_cast<std::int16_t>(IntOf(Q, Name));
}
std::string TextOf(const TKrnQuery& Q, std::string_view Name) {
  const TFbField field = Q.FieldByName(Name);
  return field.IsNull() ? std::string() : field.AsString();
}
TDateTime TimeOf(const TKrnQuery& Q, std::string_view Name) {
  const TFbField field = Q.FieldByName(Name);
  return field.IsNull() ? 0 : field.AsDateTime();
}

std::string WithoutLineEnds(std::string Text) {
  const auto lineEnd = [](char C) { return C == '\r' || C == '\n'; };
  while (!Text.empty() && lineEnd(Text.back())) Text.pop_back();
  std::size_t from = 0;
  while (from < Text.size() && lineEnd(Text[from])) ++from;
  return Text.substr(from);
}

std::string Elem(std::string_view Name, std::string_view Content) {
  return "<" + std::string(Name) + ">" + std::string(Content) + "</" + std::string(Name) + ">";
}
std::string Elem(std::string_view Name, std::int64_t Value) { return Elem(Name, std::to_string(Value)); }
// An element named after an id: the id with at least five digits.
std::string IdName(std::string_view Head, std::int32_t Id) { return std::string(Head) + Format("%.05d", Id); }

std::string StatementXml(const TDBStatement& S) {
  return Elem(IdName("Statement_", S.STATEMENT_ID),
              Elem("ATTACHMENT_ID", S.ATTACHMENT_ID) + Elem("TRANSACTION_ID", S.TRANSACTION_ID) +
                  Elem("State", S.STATE) + Elem("TimeStamp", FloatToKrnStr(S.TIMESTAMP)) +
                  Elem("Query", "\"" + Base64EncodeStr(S.SQL_TEXT) + "\""));
}

// The elements of an attachment from SERVER_PID to Thread_Name.
std::string AttachmentInfoXml(const TDBConnection& C) {
  std::string xml = Elem("SERVER_PID", C.SERVER_PID) + Elem("STATE", C.STATE) +
                    Elem("REMOTE_PID", C.REMOTE_PID) +
                    Elem("REMOTE_ADDRESS", Base64EncodeStr(C.REMOTE_ADDRESS)) +
                    Elem("REMOTE_PROCESS", Base64EncodeStr(C.REMOTE_PROCESS));
  if (!C.krnThread_Name.empty()) xml += Elem("Thread_Name", Base64EncodeStr(C.krnThread_Name));
  return xml;
}

}  // namespace

bool TDM_44::GetDBStatistics(TKrnQuery& QRO, TDBStat& dbst, bool DoStart, bool DoCommit) {
  bool result = false;
  try {
    if (DoStart && !StartTransaction(QRO)) return false;
    QRO.SetSQL("select * from mon$database");
    if (Exec_Query2(QRO, "", true, false) && !QRO.Eof()) {
      dbst.DATABASE_NAME = TextOf(QRO, "MON$DATABASE_NAME");
      dbst.PAGE_SIZE = Int16Of(QRO, "MON$PAGE_SIZE");
      dbst.ODS_MAJOR = Int16Of(QRO, "MON$ODS_MAJOR");
      dbst.ODS_MINOR = Int16Of(QRO, "MON$ODS_MINOR");
      dbst.OLDEST_TRANSACTION = Int32Of(QRO, "MON$OLDEST_TRANSACTION");
      dbst.OLDEST_ACTIVE = Int32Of(QRO, "MON$OLDEST_ACTIVE");
      dbst.OLDEST_SNAPSHOT = Int32Of(QRO, "MON$OLDEST_SNAPSHOT");
      dbst.NEXT_TRANSACTION = Int32Of(QRO, "MON$NEXT_TRANSACTION");
      dbst.PAGE_BUFFERS = Int32Of(QRO, "MON$PAGE_BUFFERS");
      dbst.SQL_DIALECT = Int16Of(QRO, "MON$SQL_DIALECT");
      dbst.SHUTDOWN_MODE = Int16Of(QRO, "MON$SHUTDOWN_MODE");
      dbst.SWEEP_INTERVAL = Int32Of(QRO, "MON$SWEEP_INTERVAL");
      dbst.READ_ONLY = Int16Of(QRO, "MON$READ_ONLY");
      dbst.FORCED_WRITES = Int16Of(QRO, "MON$FORCED_WRITES");
      dbst.RESERVE_SPACE = Int16Of(QRO, "MON$RESERVE_SPACE");
      dbst.CREATION_DATE = TimeOf(QRO, "MON$CREATION_DATE");
      dbst.PAGES = IntOf(QRO, "MON$PAGES");
      dbst.STAT_ID = Int32Of(QRO, "MON$STAT_ID");
      dbst.BACKUP_STATE = Int16Of(QRO, "MON$BACKUP_STATE");
      result = true;
    }
    if (DoCommit) CommitTransaction(QRO);
  } catch (const std::exception& E) {
    if (DoCommit) CommitTransaction(QRO);
    KrnLogError(ThreadPlace("GetDBStatistics") + "  Ошибка:", E.what());
    return false;
  }
  return result;
}

// All attachments in id order, each with the kernel thread that registered it.
void TDM_44::ReadDBConnections(TKrnQuery& QRO, TDBConnections& dbcons, const std::string& Unnamed) {
  QRO.SetSQL("select * from mon$attachments order by MON$ATTACHMENT_ID");
  if (!Exec_Query2(QRO, "", true, true)) return;
  for (; !QRO.Eof(); QRO.Next()) {
    TDBConnection c;
    c.ATTACHMENT_ID = Int32Of(QRO, "MON$ATTACHMENT_ID");
    c.SERVER_PID = Int32Of(QRO, "MON$SERVER_PID");
    c.STATE = Int16Of(QRO, "MON$STATE");
    c.ATTACHMENT_NAME = TextOf(QRO, "MON$ATTACHMENT_NAME");
    if (!GetDBAttachmentName(c.ATTACHMENT_ID, c.krnThread_Name)) c.krnThread_Name = Unnamed;
    c.USER = TextOf(QRO, "MON$USER");
    c.ROLE = TextOf(QRO, "MON$ROLE");
    c.REMOTE_PROTOCOL = TextOf(QRO, "MON$REMOTE_PROTOCOL");
    c.REMOTE_ADDRESS = TextOf(QRO, "MON$REMOTE_ADDRESS");
    c.REMOTE_PID = Int32Of(QRO, "MON$REMOTE_PID");
    c.CHARACTER_SET_ID = Int16Of(QRO, "MON$CHARACTER_SET_ID");
    c.TIMESTAMP = TimeOf(QRO, "MON$TIMESTAMP");
    c.GARBAGE_COLLECTION = Int16Of(QRO, "MON$GARBAGE_COLLECTION");
    c.REMOTE_PROCESS = TextOf(QRO, "MON$REMOTE_PROCESS");
    c.STAT_ID = Int32Of(QRO, "MON$STAT_ID");
    dbcons.push_back(std::move(c));
  }
}

bool TDM_44::GetDBConnections(TKrnQuery& QRO, TDBConnections& dbcons, bool DoSearchEA, bool DoStart,
                              bool DoCommit) {
  dbcons.clear();
  try {
    if (DoStart && !StartTransaction(QRO)) return false;
    ReadDBConnections(QRO, dbcons, "");
    if (DoSearchEA) {
      // The main module's event alerter is the one unnamed attachment of the kernel's
      // process after the main module's own.
      bool kernelSeen = false;
      std::int32_t kernelPid = 0;
      std::int32_t found = 0;
      TDBConnection* alerter = nullptr;
      for (TDBConnection& c : dbcons) {
        if (!kernelSeen) {
          if (UpperCaseText(c.krnThread_Name) == "MDM") {
            kernelSeen = true;
            kernelPid = c.REMOTE_PID;
          }
          continue;
        }
        if (c.REMOTE_PID == kernelPid && c.krnThread_Name.empty()) {
          ++found;
          alerter = &c;
        }
      }
      if (found == 1) {
        alerter->krnThread_Name = "Event_Alerter";
        RegisterDBAttachment(alerter->ATTACHMENT_ID, alerter->krnThread_Name);
      }
    }
    if (DoCommit) CommitTransaction(QRO);
  } catch (const std::exception& E) {
    if (DoCommit) CommitTransaction(QRO);
    KrnLogError(ThreadPlace("GetBDConnections") + "  Ошибка:", E.what());
    return false;
  }
  return !dbcons.empty();
}

std::int32_t TDM_44::GetActiveDBConnections(TKrnQuery& QRO, TDBConnections& dbcons,
                                            std::vector<std::string>& conlist, bool DoCheckOnlyKrnConns) {
  conlist.clear();
  dbcons.clear();
  std::int32_t result = -1;
  try {
    if (!StartTransaction(QRO)) return -1;
    ReadDBConnections(QRO, dbcons, "unknown");
    const std::string ownAddress = IPaddress2Str(KrnThisAddress.load());
    bool mainSeen = false;
    std::int32_t kernelPid = 0;
    std::int32_t otherKernelPid = 0;
    for (const TDBConnection& c : dbcons) {
      if (c.krnThread_Name == "mdm") {
        mainSeen = true;
        kernelPid = c.REMOTE_PID;
      }
      if (c.REMOTE_ADDRESS == ownAddress && c.STATE == 1 &&
          (c.REMOTE_PROCESS.find("qrdservice.exe") != std::string::npos ||
           c.REMOTE_PROCESS.find("qrdserver") != std::string::npos ||
           c.REMOTE_PROCESS.find("qrd_kernel") != std::string::npos))
        otherKernelPid = c.REMOTE_PID;
      conlist.push_back(Format("\"%s\"(st=%d,addr=\"%s\",pid=%d,prc=\"%s\")", c.krnThread_Name, c.STATE,
                               c.REMOTE_ADDRESS, c.REMOTE_PID, c.REMOTE_PROCESS));
    }
    if (DoCheckOnlyKrnConns) {
      const std::int32_t pid = mainSeen ? kernelPid : otherKernelPid;
      result = static_cast<std::int32_t>(
          std::count_if(dbcons.begin(), dbcons.end(), [pid](const TDBConnection& c) { return c.REMOTE_PID == pid; }));
    } else {
      result = static_cast<std::int32_t>(dbcons.size());
    }
    CommitTransaction(QRO);
  } catch (const std::exception& E) {
    CommitTransaction(QRO);
    KrnLogError(ThreadPlace("GetActiveDBConnections") + "  Ошибка:", E.what());
    return -1;
  }
  return result;
}

bool TDM_44::GetDBTransactions(TKrnQuery& QRO, std::int32_t Transaction_Id, std::int32_t Attachment_Id,
                               TDBTransactions& DBtrs, bool DoStart, bool DoCommit) {
  DBtrs.clear();
  try {
    if (DoStart) {
      if (!StartTransaction(QRO)) return false;
    } else {
      QRO.Close();
    }
    std::string sql = "select * from mon$transactions";
    if (Transaction_Id >= 1)
      sql += " where MON$TRANSACTION_ID = " + std::to_string(Transaction_Id);
    else if (Attachment_Id >= 1)
      sql += " where MON$ATTACHMENT_ID = " + std::to_string(Attachment_Id);
    QRO.SetSQL(sql);
    if (Exec_Query2(QRO, "", true, true)) {
      for (; !QRO.Eof(); QRO.Next()) {
        TDBTransaction t;
        t.TRANSACTION_ID = Int32Of(QRO, "MON$TRANSACTION_ID");
        t.ATTACHMENT_ID = Int32Of(QRO, "MON$ATTACHMENT_ID");
        t.STATE = Int16Of(QRO, "MON$STATE");
        t.TIMESTAMP = TimeOf(QRO, "MON$TIMESTAMP");
        t.TOP_TRANSACTION = Int32Of(QRO, "MON$TOP_TRANSACTION");
        t.OLDEST_TRANSACTION = Int32Of(QRO, "MON$OLDEST_TRANSACTION");
        t.OLDEST_ACTIVE = Int32Of(QRO, "MON$OLDEST_ACTIVE");
        t.ISOLATION_MODE = Int16Of(QRO, "MON$ISOLATION_MODE");
        t.LOCK_TIMEOUT = Int16Of(QRO, "MON$LOCK_TIMEOUT");
        t.READ_ONLY = Int16Of(QRO, "MON$READ_ONLY");
        t.AUTO_COMMIT = Int16Of(QRO, "MON$AUTO_COMMIT");
        t.AUTO_UNDO = Int16Of(QRO, "MON$AUTO_UNDO");
        t.STAT_ID = Int32Of(QRO, "MON$STAT_ID");
        DBtrs.push_back(t);
      }
    }
    if (DoCommit) CommitTransaction(QRO);
  } catch (const std::exception& E) {
    if (DoCommit) CommitTransaction(QRO);
    KrnLogError(ThreadPlace("GetDBTransaction") + "  Ошибка:", E.what());
    return false;
  }
  return !DBtrs.empty();
}

bool TDM_44::GetDBStatements(TKrnQuery& QRO, std::int32_t Transaction_Id, std::int32_t Attachment_Id,
                             TDBStatements& DBStms, bool DoStart, bool DoCommit) {
  DBStms.clear();
  try {
    if (DoStart) {
      if (!StartTransaction(QRO)) return false;
    } else {
      QRO.Close();
    }
    std::string sql = "select * from mon$statements";
    if (Transaction_Id >= 1)
      sql += " where MON$TRANSACTION_ID = " + std::to_string(Transaction_Id);
    else if (Attachment_Id >= 1)
      sql += " where MON$ATTACHMENT_ID = " + std::to_string(Attachment_Id);
    else
      sql += " order by MON$ATTACHMENT_ID";
    QRO.SetSQL(sql);
    if (Exec_Query2(QRO, "", true, true)) {
      for (; !QRO.Eof(); QRO.Next()) {
        TDBStatement s;
        s.STATEMENT_ID = Int32Of(QRO, "MON$STATEMENT_ID");
        s.ATTACHMENT_ID = Int32Of(QRO, "MON$ATTACHMENT_ID");
        s.TRANSACTION_ID = Int32Of(QRO, "MON$TRANSACTION_ID");
        s.STATE = Int16Of(QRO, "MON$STATE");
        s.TIMESTAMP = TimeOf(QRO, "MON$TIMESTAMP");
        s.SQL_TEXT = WithoutLineEnds(TextOf(QRO, "MON$SQL_TEXT"));
        s.STAT_ID = Int32Of(QRO, "MON$STAT_ID");
        DBStms.push_back(std::move(s));
      }
    }
    if (DoCommit) CommitTransaction(QRO);
  } catch (const std::exception& E) {
    if (DoCommit) CommitTransaction(QRO);
    KrnLogError(ThreadPlace("GetDBStatements") + "  Ошибка:", E.what());
    return false;
  }
  return !DBStms.empty();
}

bool TDM_44::GetDBStatSnapshot(TKrnQuery& QRO, std::int32_t mode, std::string* DBInfoXML) {
  if (DBInfoXML != nullptr)
    DBInfoXML->clear();
  else
    mode &= ~kDBStatXml;
  const bool xmlOn = (mode & kDBStatXml) != 0;
  if (!StartTransaction(QRO)) return false;
  bool result = false;
  try {
    TDBStat db;
    if (!GetDBStatistics(QRO, db, false, false)) {
      CommitTransaction(QRO);
      return false;
    }
    std::string xml;
    const std::string summary =
        Format("   Oldest(%d,Active=%d,Snapshot=%d),Next=%d", db.OLDEST_TRANSACTION, db.OLDEST_ACTIVE,
               db.OLDEST_SNAPSHOT, db.NEXT_TRANSACTION) +
        "\n" +
        Format("   PageSize=%d,ODS=%d.%d,ShtdMode=%d,FW=%d", db.PAGE_SIZE, db.ODS_MAJOR, db.ODS_MINOR,
               db.SHUTDOWN_MODE, db.FORCED_WRITES);
    std::string snapshot = "Детальная статистика БД \"" + db.DATABASE_NAME + "\"\n" + summary + "\n";
    if (xmlOn)
      xml += Elem("DATABASE_NAME", XMLEscapeAngles(db.DATABASE_NAME)) +
             Elem("Statistics",
                  Elem("OLDEST_TRANSACTION", db.OLDEST_TRANSACTION) + Elem("OLDEST_ACTIVE", db.OLDEST_ACTIVE) +
                      Elem("OLDEST_SNAPSHOT", db.OLDEST_SNAPSHOT) +
                      Elem("NEXT_TRANSACTION", db.NEXT_TRANSACTION) + Elem("PAGE_SIZE", db.PAGE_SIZE) +
                      Elem("ODS", std::to_string(db.ODS_MAJOR) + "." + std::to_string(db.ODS_MINOR)) +
                      Elem("SHUTDOWN_MODE", db.SHUTDOWN_MODE) + Elem("FORCED_WRITES", db.FORCED_WRITES));
    const std::int64_t next = db.NEXT_TRANSACTION;
    if ((mode & kDBStatLogSummary) != 0 || next - db.OLDEST_ACTIVE > 5)
      KrnLogInfo("Cтатистика БД \"" + db.DATABASE_NAME + "\"\n" + summary);

    TDBStatements statements;
    GetDBStatements(QRO, 0, 0, statements, false, false);
    TDBConnections connections;
    GetDBConnections(QRO, connections, true, false, false);
    const auto statementsOfTransaction = [&](std::int32_t TransactionId) {
      std::vector<const TDBStatement*> found;
      for (const TDBStatement& s : statements)
        if (s.TRANSACTION_ID == TransactionId) found.push_back(&s);
      return found;
    };

    std::vector<std::int32_t> attachmentIds;
    std::string connectionText;
    if (!connections.empty()) {
      std::string inner = Elem("Total_count", static_cast<std::int64_t>(connections.size()));
      std::size_t next_statement = 0;
      for (const TDBConnection& c : connections) {
        attachmentIds.push_back(c.ATTACHMENT_ID);
        connectionText += Format("   *AId=%d,SPId=%d,St=%d,RPId=%d,Adr=\"%s\",RPrc=\"%s\"", c.ATTACHMENT_ID,
                                 c.SERVER_PID, c.STATE, c.REMOTE_PID, c.REMOTE_ADDRESS, c.REMOTE_PROCESS) +
                          "\n";
        if (!c.krnThread_Name.empty()) connectionText += "    Thr=\"" + c.krnThread_Name + "\"\n";
        std::string statementsXml;
        // Statements come in attachment order: skip those of lower ids, stop at a higher one.
        while (next_statement < statements.size() && statements[next_statement].ATTACHMENT_ID < c.ATTACHMENT_ID)
          ++next_statement;
        for (; next_statement < statements.size() && statements[next_statement].ATTACHMENT_ID == c.ATTACHMENT_ID;
             ++next_statement) {
          const TDBStatement& s = statements[next_statement];
          connectionText += Format("   *Statement=%d AId=%d,TrId=%d,St=%d,\"%s\",", s.STATEMENT_ID,
                                   s.ATTACHMENT_ID, s.TRANSACTION_ID, s.STATE, FloatToKrnStr(s.TIMESTAMP)) +
                            "\n     Query=\"" + s.SQL_TEXT + "\"\n";
          statementsXml += StatementXml(s);
        }
        inner += Elem(IdName("Attachment_", c.ATTACHMENT_ID), AttachmentInfoXml(c) + statementsXml);
      }
      if (xmlOn) xml += Elem("DB_Attachments", inner);
    }
    if (!connectionText.empty()) {
      const std::string head = "Список подключений к БД(Всего " + std::to_string(connections.size()) + ")\n";
      if ((mode & kDBStatLogConnections) != 0) KrnLogInfo(head + connectionText);
      snapshot += "*" + head + connectionText;
    }

    TDBTransactions transactions;
    GetDBTransactions(QRO, 0, 0, transactions, false, false);
    const bool oldestLags = next - db.OLDEST_TRANSACTION > 2;
    std::string transactionText;
    if (!transactions.empty()) {
      std::string inner = Elem("Total_count", static_cast<std::int64_t>(transactions.size()));
      for (const TDBTransaction& t : transactions) {
        std::string statementsXml;
        std::string statementText;
        for (const TDBStatement* s : statementsOfTransaction(t.TRANSACTION_ID)) {
          statementsXml += StatementXml(*s);
          if (!statementText.empty()) statementText += "\n";
          statementText += Format("AId=%d,TrID=%d,St=%d,\"%s\",", s->ATTACHMENT_ID, s->TRANSACTION_ID, s->STATE,
                                  FloatToKrnStr(s->TIMESTAMP)) +
                           "\n   *Query=\"" + s->SQL_TEXT + "\"";
        }
        inner += Elem(IdName("Transaction_", t.TRANSACTION_ID),
                      Elem("OLDEST_TRANSACTION", t.OLDEST_TRANSACTION) + Elem("OLDEST_ACTIVE", t.OLDEST_ACTIVE) +
                          Elem("ATTACHMENT_ID", t.ATTACHMENT_ID) + Elem("STATE", t.STATE) +
                          Elem("TIMESTAMP", FloatToKrnStr(t.TIMESTAMP)) + Elem("ISOLATION_MODE", t.ISOLATION_MODE) +
                          Elem("LOCK_TIMEOUT", t.LOCK_TIMEOUT) + Elem("READ_ONLY", t.READ_ONLY) + statementsXml);
        const std::string line =
            Format("ID=%d,OIT=%d,OAT=%d,AId=%d,St=%d,\"%s\",IsM=%d,LT=%d,RO=%d", t.TRANSACTION_ID,
                   t.OLDEST_TRANSACTION, t.OLDEST_ACTIVE, t.ATTACHMENT_ID, t.STATE, FloatToKrnStr(t.TIMESTAMP),
                   t.ISOLATION_MODE, t.LOCK_TIMEOUT, t.READ_ONLY);
        const bool isOldest = t.TRANSACTION_ID == db.OLDEST_TRANSACTION;
        const bool isOldestActive = t.TRANSACTION_ID == db.OLDEST_ACTIVE;
        if ((isOldest || isOldestActive) && ((mode & kDBStatLogOldest) != 0 || oldestLags)) {
          std::string info = isOldest ? Format("Старейшая транзакция %d (следующая %d)", db.OLDEST_TRANSACTION,
                                               db.NEXT_TRANSACTION)
                                      : Format("Старейшая активная %d (следующая %d)", db.OLDEST_ACTIVE,
                                               db.NEXT_TRANSACTION);
          info += "\n   " + line;
          if (!statementText.empty()) info += "\n" + statementText;
          KrnLogInfo(info);
          const auto owner = std::find_if(connections.begin(), connections.end(), [&](const TDBConnection& c) {
            return c.ATTACHMENT_ID == t.ATTACHMENT_ID;
          });
          if (owner != connections.end()) {
            std::string who = Format("Ответственное подключение Id=%d, Cерверный PId=%d, Удаленный PId=%d,Состояние=%d",
                                     owner->ATTACHMENT_ID, owner->SERVER_PID, owner->REMOTE_PID, owner->STATE);
            if (!owner->krnThread_Name.empty()) who += "\n   Thr=\"" + owner->krnThread_Name + "\"";
            who += "\n   Компьютер=\"" + owner->REMOTE_ADDRESS + "\"\n   Процесс=\"" + owner->REMOTE_PROCESS + "\"";
            KrnLogInfo(who);
          }
        }
        transactionText += "   " + line + "\n" + statementText;
        if (!statementText.empty()) transactionText += "\n";
      }
      if (xmlOn) xml += Elem("Transactions", inner);
    }
    if (xmlOn && oldestLags) {
      std::string inner;
      for (const TDBTransaction& t : transactions) {
        const bool isOldest = t.TRANSACTION_ID == db.OLDEST_TRANSACTION;
        if (!isOldest && t.TRANSACTION_ID != db.OLDEST_ACTIVE) continue;
        const std::string description =
            isOldest ? Format("OLDEST_TRANSACTION %d (Delta %d)", db.OLDEST_TRANSACTION, next - db.OLDEST_TRANSACTION)
                     : Format("OLDEST_ACTIVE %d (Delta %d)", db.OLDEST_ACTIVE, next - db.OLDEST_ACTIVE);
        std::string attachment;
        const auto owner = std::find_if(connections.begin(), connections.end(),
                                        [&](const TDBConnection& c) { return c.ATTACHMENT_ID == t.ATTACHMENT_ID; });
        if (owner != connections.end()) attachment = AttachmentInfoXml(*owner);
        std::string statementsXml;
        for (const TDBStatement& s : statements)
          if (s.TRANSACTION_ID == t.TRANSACTION_ID || s.ATTACHMENT_ID == t.ATTACHMENT_ID)
            statementsXml += StatementXml(s);
        inner += Elem(IdName("Transaction_", t.TRANSACTION_ID),
                      Elem("Description", description) + Elem("Delta", next - t.TRANSACTION_ID) +
                          Elem("STATE", t.STATE) + Elem("TIMESTAMP", FloatToKrnStr(t.TIMESTAMP)) +
                          Elem("ISOLATION_MODE", t.ISOLATION_MODE) + Elem("LOCK_TIMEOUT", t.LOCK_TIMEOUT) +
                          Elem("READ_ONLY", t.READ_ONLY) + Elem("ATTACHMENT_ID", t.ATTACHMENT_ID) +
                          Elem("ATTACHMENT_INFO", attachment) + Elem("Statements", statementsXml));
      }
      xml += Elem("Transactions_delta_info", inner);
    }
    const std::string head = "Список транзакций(Всего = " + std::to_string(transactions.size()) + ")\n";
    if ((mode & kDBStatLogTransactions) != 0) KrnLogInfo(head + transactionText);
    snapshot += "*" + head + transactionText + "\n";
    if ((mode & kDBStatDetailedLog) != 0) {
      std::string registry;
      GetAttachmentsReport(registry, attachmentIds);
      WriteToNamedLog("DB_Stat_Detailed", snapshot + registry, true, 0);
    }
    if (xmlOn) *DBInfoXML = std::move(xml);
    result = true;
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("GetDBStatSnapshot"), E.what());
    result = false;
  }
  CommitTransaction(QRO);
  return result;
}

bool TDM_44::CheckDBStats(TKrnQuery& QRO, std::int32_t mode, std::int32_t Threshold) {
  if (KrnDBDefragmenting.load() || !DbConnected()) return false;
  if (!StartTransaction(QRO)) return false;
  bool result = false;
  try {
    TDBStat db;
    if (GetDBStatistics(QRO, db, false, false) &&
        static_cast<std::int64_t>(db.NEXT_TRANSACTION) - db.OLDEST_ACTIVE > Threshold)
      result = GetDBStatSnapshot(QRO, mode, nullptr);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("CheckDBStats"), E.what());
    result = false;
  }
  CommitTransaction(QRO);
  return result;
}

}  // namespace qardoa::krn
