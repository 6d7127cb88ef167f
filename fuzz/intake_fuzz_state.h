// Shared by the intake's fuzz targets: a real object cache with one device of every kind the
// general and RT decoders tell apart, the customer cache, alarm table and event tape they
// write into, and a device-message handler that is driven by the target (never started),
// with a data module that never connects.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/intake/dev_message_handler.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::fuzz {

namespace krn = qardoa::krn;

// Ids of the devices, in the order an input byte picks them.
inline constexpr std::int32_t kIntakeFuzzDevices[] = {7000, 7001, 7003, 7010, 7020, 7030, 7040, 7050, 0, 99999};

struct TIntakeFuzzState {
  std::unique_ptr<krn::TkrnObjCh> Cache = std::make_unique<krn::TkrnObjCh>(false, 64);
  krn::TDM_44 Main{"", "", "", "fuzz"};
  std::unique_ptr<krn::TKrnDEVMessageHandler> Handler;
  std::int32_t Runs = 0;

  void Add(std::int32_t Id, std::int32_t Parent, std::int32_t Type, std::int16_t Subtype, std::int32_t La,
           std::int32_t Cust, std::int16_t Qardo = 0, std::int32_t ConnectType = 0) {
    auto rec = std::make_unique<krn::TKrnConfigTreeNodeRec2>();
    rec->id = Id;
    rec->parID = Parent;
    rec->objType = Type;
    rec->ObjSubtype = Subtype;
    rec->LA = La;
    rec->cust_id = Cust;
    rec->isActive = 1;
    rec->ObjInfo.QardoType = Qardo;
    rec->ObjInfo.BsConnectType = ConnectType;
    rec->SetLABEL_("device " + std::to_string(Id));
    Cache->AddObject(*rec, "fuzz");
  }

  TIntakeFuzzState() {
    // A communicator with an RT program, its terminal and panels of the level-2 kinds.
    Add(7000, 0, 155, 1, 0, 0);
    Add(7002, 7000, 170, 0, 1, 0, 5);
    Add(7001, 7002, 157, 12, 1, 0);
    Add(7003, 7001, 157, 110, 1, 7503);
    Add(7004, 7003, 162, 1, 1, 7504);
    // Controllers of the connection kinds the filler tells apart.
    Add(7010, 0, 159, 7, 0, 0, 0, 7);
    Add(7011, 7010, 157, 4, 2, 7511);
    Add(7012, 7011, 157, 5, 1, 7512);
    Add(7013, 7012, 162, 1, 3, 7513);
    Add(7014, 7010, 157, 351, 4, 7514);
    Add(7015, 7014, 157, 1, 1, 0);
    Add(7016, 7015, 162, 1, 2, 7516);
    Add(7017, 7010, 157, 310, 5, 7517);
    Add(7018, 7010, 157, 359, 6, 7518);
    Add(7019, 7010, 157, 610, 7, 7519);
    Add(7020, 0, 159, 16, 0, 0, 24, 20);
    Add(7021, 7020, 157, 210, 1, 7521);
    Add(7030, 0, 157, 356, 0, 0, 0, 18);
    Add(7031, 7030, 157, 45, 1, 7531);
    // A base-station server with one station, and a communicator of the M7 kind.
    Add(7040, 0, 164, 0, 0, 0);
    Add(7041, 7040, 154, 0, 2, 0);
    Add(7050, 0, 155, 1, 0, 0);
    Add(7051, 7050, 170, 0, 1, 0, 0);
    Cache->SetUpdateInProgress(false);
    krn::kc.store(Cache.get());
    krn::KrnAppObjId.store(9001);
    krn::InitKrnCustsCache(16, 1);
    krn::InitLocalAlarmsTable();
    ResetTape();
    Handler = std::make_unique<krn::TKrnDEVMessageHandler>(
        Main, nullptr, 0,
        [](void*, const std::string& Db, const std::string& User, const std::string& Pswd, const std::string& Name) {
          return std::make_unique<krn::TDM_44>(Db, User, Pswd, Name);
        });
  }

  void ResetTape() {
    krn::FreeLocalEventsTable();
    krn::InitLocalEventsTable();
    krn::SetLocalEventIdBlock(1, 0x7FFFFFFF);
    krn::EventIdPoolActive.store(true);
  }

  // What the decoders left behind, dropped now and then so a long run stays small.
  void AfterRun() {
    if (++Runs % 256 != 0) return;
    krn::TakePendingCalls();
    krn::TakeQueuedKrnQueries();
    ResetTape();
    krn::FreeLocalAlarmsTable();
    krn::InitLocalAlarmsTable();
  }
};

inline TIntakeFuzzState& IntakeFuzz() {
  static TIntakeFuzzState* state = new TIntakeFuzzState;
  return *state;
}

// A message record the way a producer fills it, from the input's head.
inline krn::TKrnMsgHandlerRec IntakeFuzzRecord(std::uint8_t Pick, std::uint8_t Kind) {
  krn::TKrnMsgHandlerRec r{};
  const std::int32_t device = kIntakeFuzzDevices[Pick % std::size(kIntakeFuzzDevices)];
  r.ComDevId = device;
  r.OK_id = (Kind & 1) != 0 ? device : 0;
  r.OP_id = (Kind & 2) != 0 ? device : 0;
  r.QardoType = (Kind >> 2) % 26;
  r.MHExResult = (Kind & 0x80) != 0 ? -4 : -2;
  return r;
}

}  // namespace qardoa::fuzz
