// The feeds' tests: a copy of the schema database, the real event tape, an operator who
// sees the cards the test lists, a clock the test moves and the sender's pushes recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/testing/test_files.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/requests/rights_model.h"
#include "kernel/types/event_records.h"

namespace qardoa::krn::testing {

// View rights on the listed cards only.
class TCardRights : public TRightUsers {
 public:
  bool CheckRight(std::int32_t, std::int32_t, std::int32_t, std::int32_t CustId,
                  std::uint8_t Operation) override {
    std::lock_guard lock(fLock);
    return Operation == 1 && fCards.count(CustId) > 0;
  }
  void Allow(std::int32_t CustId) {
    std::lock_guard lock(fLock);
    fCards.insert(CustId);
  }

 private:
  std::mutex fLock;
  std::set<std::int32_t> fCards;
};

struct TPushed {
  std::string Bytes;
  std::uint16_t Code = 0;
  std::uint64_t Link = 0;
  std::string EndXML;  // for an XML message: the text
  bool Xml = false;
  std::int32_t AcCode = 0;  // a send to every client of an application code
  std::string Via;  // the immediate sends: "all", "bin", "buf", "ms", "xml", "xmlall", "xmlac"
  std::int32_t RawSize = 0;  // "buf": the unpacked size handed with the data
};

// What the sender was handed, and what it answers.
class TPushRecorder {
 public:
  std::vector<TPushed> Take() {
    std::lock_guard lock(fLock);
    return std::exchange(fPushed, {});
  }
  void Add(TPushed P) {
    std::lock_guard lock(fLock);
    fPushed.push_back(std::move(P));
  }
  bool Exists = true;
  bool Accepts = true;

 private:
  std::mutex fLock;
  std::vector<TPushed> fPushed;
};

inline std::vector<TEventFullInfoRecord> Records(const std::string& Bytes) {
  std::vector<TEventFullInfoRecord> recs(Bytes.size() / sizeof(TEventFullInfoRecord));
  if (!recs.empty()) std::memcpy(static_cast<void*>(recs.data()), Bytes.data(), recs.size() * sizeof recs[0]);
  return recs;
}

inline std::vector<std::uint32_t> RecordIds(const std::string& Bytes) {
  std::vector<std::uint32_t> ids;
  for (const TEventFullInfoRecord& r : Records(Bytes)) ids.push_back(r.id + 0);
  return ids;
}

inline TEventRec TapeEvent(std::uint32_t Id, std::int32_t Card, std::int32_t Code = 100,
                           std::int32_t Obj = 0, TDateTime At = 46000.5) {
  TEventRec ER{};
  ER.id = Id;
  ER.date_time = At;
  ER.code = Code;
  ER.obj_id = Obj;
  ER.cardid = Card;
  ER.XO_id = -1;
  return ER;
}

inline std::string ErrLogText() {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(TestLogFolder() + "/" + day + "/err_" + day + ".log");
}

class FeedsTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    MaxEventId.store(0);
    ASSERT_TRUE(InitLocalEventsTable());
    KrnThreadsDBAllowed.store(true);
    KrnExecWoDBConnect.store(true);
    fRights = std::make_shared<TCardRights>();
    KrnUsersRights.store(fRights);
    InstallEnvironment();
  }
  void TearDown() override {
    ResetFeedEnvironment();
    KrnUsersRights.store(nullptr);
    FreeLocalEventsTable();
    MaxEventId.store(0);
    DataModuleTest::TearDown();
  }

  // Parts left empty keep the recording sender and the test clock.
  void InstallEnvironment(TFeedEnvironment Env = {}) {
    if (!Env.Now) Env.Now = [this] { return fNow; };
    if (!Env.Sender.Exists) Env.Sender.Exists = [this] { return fSender.Exists; };
    if (!Env.Sender.PushMSData)
      Env.Sender.PushMSData = [this](std::span<const std::uint8_t> Data, std::uint16_t Code, std::uint64_t Link,
                                     const std::string& EndXML) {
        if (!fSender.Accepts) return false;
        fSender.Add({std::string(reinterpret_cast<const char*>(Data.data()), Data.size()), Code, Link, EndXML, false, 0, "", 0});
        return true;
      };
    if (!Env.Sender.PushMSG)
      Env.Sender.PushMSG = [this](std::uint64_t Link, const std::string& Xml) {
        fSender.Add({{}, 36, Link, Xml, true, 0, "", 0});
        return true;
      };
    if (!Env.Sender.SendMSDataToClientsByAcCode2)
      Env.Sender.SendMSDataToClientsByAcCode2 = [this](std::span<const std::uint8_t> Data, std::uint16_t Code,
                                                       const std::string& EndXML, std::int32_t AcCode) {
        fSender.Add({std::string(reinterpret_cast<const char*>(Data.data()), Data.size()), Code, 0, EndXML, false,
                     AcCode, "", 0});
      };
    if (!Env.Sender.SendBufferDataToClientByLink2)
      Env.Sender.SendBufferDataToClientByLink2 = [this](std::span<const std::uint8_t> Data, std::uint16_t Code,
                                                        std::uint64_t Link) {
        fSender.Add({std::string(reinterpret_cast<const char*>(Data.data()), Data.size()), Code, Link, "", false, 0, "", 0});
      };
    auto str = [](std::span<const std::uint8_t> Data) {
      return std::string(reinterpret_cast<const char*>(Data.data()), Data.size());
    };
    if (!Env.Sender.SendMSDataToClients2)
      Env.Sender.SendMSDataToClients2 = [this, str](std::span<const std::uint8_t> Data, std::uint16_t Code,
                                                    const std::string& EndXML) {
        fSender.Add({str(Data), Code, 0, EndXML, false, 0, "all", 0});
      };
    if (!Env.Sender.SendBinDataToClientByLink)
      Env.Sender.SendBinDataToClientByLink = [this, str](std::span<const std::uint8_t> Data, std::uint16_t Code,
                                                         std::uint64_t Link) {
        fSender.Add({str(Data), Code, Link, "", false, 0, "bin", 0});
        return true;
      };
    if (!Env.Sender.SendBufDataToClientByLink)
      Env.Sender.SendBufDataToClientByLink = [this, str](std::span<const std::uint8_t> Data, std::int32_t RawSize,
                                                         std::uint16_t Code, std::uint64_t Link,
                                                         const std::string& EndXML) {
        fSender.Add({str(Data), Code, Link, EndXML, false, 0, "buf", RawSize});
        return true;
      };
    if (!Env.Sender.SendMSDataToClientByLink)
      Env.Sender.SendMSDataToClientByLink = [this, str](std::span<const std::uint8_t> Data, std::uint16_t Code,
                                                        std::uint64_t Link, const std::string& EndXML) {
        fSender.Add({str(Data), Code, Link, EndXML, false, 0, "ms", 0});
        return true;
      };
    if (!Env.Sender.SendXmlDataToClientByLink)
      Env.Sender.SendXmlDataToClientByLink = [this](std::uint64_t Link, const std::string& Xml) {
        fSender.Add({{}, 36, Link, Xml, true, 0, "xml", 0});
      };
    if (!Env.Sender.SendXmlDataToClients2)
      Env.Sender.SendXmlDataToClients2 = [this](const std::string& Xml) {
        fSender.Add({{}, 36, 0, Xml, true, 0, "xmlall", 0});
      };
    if (!Env.Sender.SendXmlDataToClientsByAcCode2)
      Env.Sender.SendXmlDataToClientsByAcCode2 = [this](const std::string& Xml, std::int32_t AcCode) {
        fSender.Add({{}, 36, 0, Xml, true, AcCode, "xmlac", 0});
      };
    SetFeedEnvironment(std::move(Env));
  }

  void Tape(const TEventRec& ER) { ASSERT_EQ(LocalEventsTable()->AddEvent(ER), 1); }

  // A module ready for the live feed of operator 7.
  void ReadyForFeed(TDM_44& DM) {
    DM.fEventsEnable = true;
    DM.US_Op_id = 7;
    DM.thrname = "feedthr";
  }

  void ExecSql(const std::string& Sql) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute(Sql);
    tra.Commit();
  }

  void DbEvent(std::uint32_t Id, std::int32_t Card, std::int32_t Code = 100, std::int32_t Obj = 0,
               const std::string& AddInfo = "", std::int32_t Xo = -1) {
    ExecSql("insert into EVENTS (ID, DATE_TIME, EV_CLASS, CODE, OBJ_ID, USER_ID, MSG_ID, ADD_INFO, CARDID, XO_ID) "
            "values (" + std::to_string(Id) + ", '2025-12-10 10:00:00', 0, " + std::to_string(Code) + ", " +
            std::to_string(Obj) + ", 0, 0, '" + AddInfo + "', " + std::to_string(Card) + ", " +
            std::to_string(Xo) + ")");
  }

  TDateTime fNow = 46000.5;
  TPushRecorder fSender;
  std::shared_ptr<TCardRights> fRights;
};

}  // namespace qardoa::krn::testing
