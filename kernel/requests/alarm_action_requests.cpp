#include "kernel/requests/alarm_action_requests.h"

#include <array>
#include <exception>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/feeds/applier_feed_operations.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/state_words.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/card_command_requests.h"
#include "kernel/requests/request_body.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {

namespace {

constexpr const char* kActionCaller = "TCorraNetServerMsgHandler.ServerMessageHandler->crrFixAlarmAction";
constexpr const char* kActionCallerAlt = "TCorraNetServerMsgHandler.ServerMessageHandler->crrFixAlarmAction_";
constexpr const char* kActionCallerDropped = "TCorraNetServerMsgHandler.ServerMessageHandler->crrFixAlarmAction_S";
constexpr std::int32_t kReactFromWorkstation = 2;

void GuardedAction(TRequestContext& Ctx, void (*Body)(TRequestContext&)) {
  try {
    Body(Ctx);
  } catch (const std::exception& E) {
    KrnLogError(" --> ServerMessageHandler." + CorraCodeName(Ctx.msg.kod), E.what());
  }
}

void FixAlarmAction(TRequestContext& Ctx, const TAlarmActionRequest& Req) {
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  const std::int32_t op = Ctx.Handler.US_op_id;
  const std::int32_t card = Req.CustId;
  std::uint32_t eventId = 0;
  bool logged = false;
  std::int32_t object = Req.ObjId;
  const auto logEvent = [&](std::int32_t ObjId, std::int32_t CardId) {
    eventId = dm->xLogEvent(ObjId, op, Req.EventCode, -1, kOperatorActionClass, CardId, -1, Req.Text,
                            "crrFixAlarmAction");
    logged = true;
  };
  if (card == kNoCardAction) {
    if (Req.ObjId < 1) return;
    logEvent(Req.ObjId, card);
  } else {
    xUpdateCustAlarmAction(*dm, card, Req.EventCode, 1);
    const std::int32_t pot = ActionPot(Req.FlagWord);
    const std::int32_t flags = ActionFlags(Req.FlagWord);
    object = CardObjectId(Ctx, card);
    if (object == -1) object = xGetOpidByCustIdFromDB(*dm, card);
    std::uint32_t alarmId = Req.AlarmId;
    std::int32_t attrs = 0;
    bool dropped = false;
    std::int32_t alarmCard = 0, alarmPot = 0, alarmCode = 0;
    if (alarmId != 0 && xGetAlarmParamsByAlarmId2(*dm, alarmId, alarmCard, alarmPot, alarmCode, attrs)) {
      const std::uint32_t word = static_cast<std::uint32_t>(attrs);
      if ((word & 0x400) != 0 && ((word >> 16) & 0xFF) == 0) {
        if (KrnLogAlarm.load())
          WriteAlarmsLog(Format("%s(%s): id=%d,PotId=%d,ObjId=%d,CustId=%d,AlaFact=%X,\"%s\"", "crrFixAlarmAction_",
                                "xGetAlarmParamsByAlarmId2", alarmId, alarmPot, object, alarmCard, word,
                                KrnEventCodeToStr(alarmCode)));
        attrs = 0;
      }
      if (IsStateWordMarked(static_cast<std::uint32_t>(attrs))) {
        logEvent(object, card);
        xDropAlarm(*dm, card, object, alarmId, alarmPot, false, 0, true);
        dropped = true;
        const std::int32_t low = attrs & 0xFF;
        if (low == 8 || low == 10 || low == 11) {
          xSmartUpdateAlarmWithStatusTecCode(*dm, object, card, eventId, pot, -1, Req.EventCode, attrs,
                                             kActionCallerDropped);
          alarmId = eventId;
        } else if (low == 12) {
          attrs = 5;
          xUpdateCustState2(*dm, card, 7, -1, true, 0, -1, -1, true);
        }
      }
    } else {
      attrs = 0;
    }
    if (!dropped) {
      logEvent(object, card);
      alarmId = xGetAlarmIdByCustID(*dm, card, pot);
    }
    const bool crew = alarmId != 0 && IsGZAssignedByCustId(*dm, card);
    const bool handled = dropped || crew;
    if (logged && (alarmId != 0 || (flags & 0x30) != 0)) {
      if ((flags & 0x20) != 0 && (flags & 0x10) == 0) {
        xDropAlarm(*dm, card, -1, 0, 4, false, 0, true);
        attrs = 4;
      }
      if ((flags & 0x30) != 0 && !crew) {
        dm->xUpdateDeviceState(object, 7, -1, -1);
        xUpdateCustState2(*dm, card, 7, -1, true, 0, -1, -1, true);
      }
      if ((flags & 0x30) == 0 && !handled) attrs = 5;
      if (attrs == 4 || (flags & 0x15) != 0x15)
        xSmartUpdateAlarmWithStatusTecCode(*dm, object, card, eventId, pot, -1, Req.EventCode, attrs, kActionCaller);
      else
        xSmartUpdateAlarmWithStatusTecCode(*dm, object, card, eventId, 10, -1, Req.EventCode, attrs,
                                           kActionCallerAlt);
      dm->xUpdateAnothercustLastEI(static_cast<std::int32_t>(eventId), card);
    }
    SendXmlDataToClientByLink(xBuildXmlCustInfoByCustId(*dm, card), Ctx.Handler.LRHR.link, false);
  }
  if (logged)
    SetActionReact(*dm, static_cast<std::uint16_t>(Req.EventCode), 0, -1, card, object, dm->US_Op_id, eventId,
                   Req.Text, kReactFromWorkstation);
}

void FixAlarmActionV1(TRequestContext& Ctx) {
  TAlarmActionRequest req;
  std::string error;
  if (!ParseAlarmActionBody(BodyBytes(Ctx), req, error)) return RefuseBody(Ctx, error);
  FixAlarmAction(Ctx, req);
}

void FixAlarmActionV2(TRequestContext& Ctx) {
  TAlarmActionRequest req;
  std::string error;
  if (!ParseAlarmActionV2Body(BodyBytes(Ctx), req, error)) return RefuseBody(Ctx, error);
  FixAlarmAction(Ctx, req);
}

void SetPatrolMark(TRequestContext& Ctx) {
  TPatrolMarkRequest req;
  std::string error;
  if (!ParsePatrolMarkBody(BodyBytes(Ctx), req, error)) return RefuseBody(Ctx, error);
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  const std::int32_t card = req.CustId;
  const std::uint32_t alarmId = req.AlarmId;
  const std::int32_t code = req.EventCode;
  const std::int32_t loop = req.Loop;
  const std::string& text = req.Text;
  const std::int32_t cardObject = CardObjectId(Ctx, card);
  const auto logEvent = [&](std::int32_t ObjId) {
    dm->xLogEvent(ObjId, Ctx.Handler.US_op_id, code, -1, kPatrolMarkClass, card, -1, text, "crrSetPatrolMark");
  };
  if (loop > 0 && static_cast<std::int32_t>(alarmId) > 0) {
    std::int32_t object = -1;
    TAlarmRec rec{};
    if (xGetAlarmRecByAlarmId(*dm, alarmId, rec)) {
      object = rec.ObjId;
    } else if (TkrnObjCh* objects = kc.load()) {
      object = objects->Get_ChildByLa(cardObject, loop, Ctx.Handler.NameThr());
    }
    if (object >= 1) {
      logEvent(object);
      xDropAlarm(*dm, card, object, 0, 5, false, loop, true);
      return;
    }
  }
  logEvent(cardObject);
  xDropAlarm(*dm, card, -1, 0, 5, false, 0, true);
}

}  // namespace

std::int32_t ActionPot(std::int32_t FlagWord) noexcept {
  const std::int32_t pot = (FlagWord >> 8) & 0xFF;
  return pot == 0 ? 2 : pot;
}

std::int32_t ActionFlags(std::int32_t FlagWord) noexcept { return FlagWord & 0xFF; }

void ServeFixAlarmAction(TRequestContext& Ctx) { GuardedAction(Ctx, &FixAlarmActionV1); }
void ServeFixAlarmActionV2(TRequestContext& Ctx) { GuardedAction(Ctx, &FixAlarmActionV2); }
void ServeSetPatrolMark(TRequestContext& Ctx) { GuardedAction(Ctx, &SetPatrolMark); }

std::span<const TRequestCaseRow> AlarmActionCases() {
  static constexpr std::array<TRequestCaseRow, 3> rows{{
      {1112, &ServeFixAlarmAction},
      {1113, &ServeSetPatrolMark},
      {1119, &ServeFixAlarmActionV2},
  }};
  return rows;
}

}  // namespace qardoa::krn
