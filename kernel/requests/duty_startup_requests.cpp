#include "kernel/requests/duty_startup_requests.h"

#include <array>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/housekeeping_checks.h"
#include "kernel/feeds/alarm_list_sends.h"
#include "kernel/feeds/duty_officer_packets.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/this_computer.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/link_sends.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kPacketCode = 1352;
constexpr std::int16_t kPacketCodeV2 = 1358;
constexpr std::uint32_t kV2AppCodes = (1u << 4) | (1u << 24) | (1u << 25);
constexpr std::int32_t kPasses = 3;
constexpr const char* kOutOfMemoryNotice =
    "<LASTERRINFO><ActionName>Запрос всей таблицы конфигурации</ActionName><ResultInfo>Недостаточно памяти для "
    "выполнения операции в ядре!</ResultInfo><AfterShowAction>HALT</AfterShowAction></LASTERRINFO>";

class TStartupRun {
 public:
  TStartupRun(TRequestContext& Ctx, TDM_44& DM, TSyncMREW& Lock)
      : fCtx(Ctx), fDM(DM), fLock(Lock), fName(Ctx.Handler.NameThr()), fLink(Ctx.Handler.LRHR.link) {}

  void Run() {
    if (fDM.DbConnected()) SendXmlDataToClientByLink("<DBCONNECT/>", fLink, false);
    Log(" Запрос пакета данных для АРМа Халвек...");
    bool ready = false;
    bool sent = false;
    for (std::int32_t pass = kPasses; pass > 0; --pass) {
      {
        SyncReadGuard read(fLock);
        ready = IsPreparedHalvekPacketValid();
        if (ready) {
          pass = 0;
          Log(" Берём готовый пакет данных для АРМа Халвек(" + std::to_string(PreparedHalvekPacket().size()) + ")...");
          sent = SendPacket();
        } else {
          Log(" Нет готового пакета данных для АРМа Халвек.");
        }
      }
      if (!ready && !Build(ready)) return;
    }
    if (!ready || !sent) return;
    SendTables();
    fCtx.li.StoreConnState(lcsConEstablished);
  }

 private:
  void Log(const std::string& Text) const { KrnLogInfo(fName + Text); }

  bool SendPacket() {
    TKrnMemoryStream packet;
    packet.Bytes = PreparedHalvekPacket();
    if (TakesHalvekPacketV2(fCtx.li.appType)) {
      const bool ok = SendBinDataToClientByLink(packet, kPacketCodeV2, fLink, false);
      Log(ok ? " Пакет данных v.2 для АРМа Халвек успешно отправлен!"
             : " Ошибка отправки пакета данных v.2 для АРМа Халвек!");
      return ok;
    }
    const bool ok = SendMSDataToClientByLink(packet, kPacketCode, fLink, "<DATASTEND2/>", false);
    Log(ok ? " Пакет данных для АРМа Халвек успешно отправлен!" : " Ошибка отправки пакета данных для АРМа Халвек!");
    return ok;
  }

  // Builds the packet unless another workstation's thread did; false ends the request
  // (out of memory).
  bool Build(bool& Ready) {
    {
      SyncWriteGuard write(fLock);
      Log(" Формируем пакет данных для АРМа Халвек...");
      Ready = IsPreparedHalvekPacketValid();
      if (Ready) {
        Log(" Пакет данных для АРМа Халвек(" + IntToStrGrouped(static_cast<std::int64_t>(PreparedHalvekPacket().size())) +
            ") уже подготовлен!");
      } else {
        Ready = xPrepareHalvekDataPacket(fDM, 1, 0, false);
        if (Ready) {
          Log(" Закончили подготовку пакета данных для АРМа Халвек(" +
              IntToStrGrouped(static_cast<std::int64_t>(PreparedHalvekPacket().size())) + ")...");
          KrnOutOfMemory.store(false);
        } else {
          Log(" Не удалось подготовить пакет данных для АРМа Халвек!!!");
        }
      }
    }
    if (Ready || !KrnOutOfMemory.load()) return true;
    Log(" -> Не удалось подготовить пакет данных для АРМа Халвек - недостаточно памяти!!!");
    std::string memory;
    GetMemoryInfo(memory);
    KrnLogInfo(memory);
    SendXmlDataToClientByLink(kOutOfMemoryNotice, fLink, false);
    return false;
  }

  void SendTables() {
    Log(xSendAllAlarms3(fDM, fLink) ? " Все тревоги для АРМа Халвек успешно отправлены!"
                                    : " Ошибка отправки всех тревог для АРМа Халвек!");
    if (xSendAllReqs(fDM, fLink)) Log(" Таблица запросов для АРМа Халвек успешно отправлена!");
    if (KrnGPSMsgHandler.load() != nullptr)
      Log(xSendMPOAlarms(fDM, fLink) ? " Тревоги МПО для АРМа Халвек успешно отправлены!"
                                     : " Ошибка отправки тревог МПО для АРМа Халвек!");
  }

  TRequestContext& fCtx;
  TDM_44& fDM;
  TSyncMREW& fLock;
  std::string fName;
  std::uint64_t fLink;
};

}  // namespace

bool TakesHalvekPacketV2(std::int32_t AppType) noexcept {
  return AppType >= 0 && AppType <= 31 && (kV2AppCodes & (1u << AppType)) != 0;
}

void ServeGetStandartDataForARMHalvek(TRequestContext& Ctx) {
  if (Ctx.li.LoadConnState() != lcsUserRegistered) return;
  TDM_44* dm = Ctx.Handler.Module();
  TSyncMREW* lock = PreparedHalvekDataTMREWS();
  if (dm == nullptr || lock == nullptr) return;
  TStartupRun(Ctx, *dm, *lock).Run();
}

std::span<const TRequestCaseRow> DutyStartupCases() {
  static constexpr std::array<TRequestCaseRow, 1> rows{{{1352, &ServeGetStandartDataForARMHalvek}}};
  return rows;
}

}  // namespace qardoa::krn
