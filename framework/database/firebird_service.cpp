#include "framework/database/firebird_service.h"

#include "framework/database/firebird_binding.h"
#include "framework/database/firebird_client.h"

namespace qardoa {

using namespace Firebird;
using fbdetail::TStatus;
using fbdetail::TXpb;

namespace {

// An attachment to the service manager, detached when it goes.
class TServiceAttachment {
 public:
  explicit TServiceAttachment(const TFbServiceParams& P) {
    TXpb Spb(IXpbBuilder::SPB_ATTACH);
    Spb.Str(isc_spb_user_name, P.UserName);
    if (!P.Password.empty()) Spb.Str(isc_spb_password, P.Password);
    std::string Name = "service_mgr";
    if (P.Remote) {
      const std::string Host = P.Host.empty() ? "localhost" : P.Host;
      Name = (P.Port ? Host + "/" + std::to_string(P.Port) : Host) + ":service_mgr";
    } else {
      Spb.Str(isc_spb_config, "Providers=Engine12");
    }
    TStatus St;
    fService = FirebirdProvider()->attachServiceManager(&St, Name.c_str(), Spb.Length(), Spb.Buffer());
    St.Check();
  }
  ~TServiceAttachment() {
    TStatus St;
    fService->detach(&St);
    if (St.Failed()) fService->release();
  }
  TServiceAttachment(const TServiceAttachment&) = delete;
  TServiceAttachment& operator=(const TServiceAttachment&) = delete;

  void Start(TXpb& Spb) {
    TStatus St;
    fService->start(&St, Spb.Length(), Spb.Buffer());
    St.Check();
  }

  // One item of information: its text.
  std::string QueryText(unsigned char Item) {
    unsigned char Buffer[1024];
    Query(&Item, 1, Buffer, sizeof Buffer);
    if (Buffer[0] != Item) return {};
    const unsigned Len = Buffer[1] | (Buffer[2] << 8);
    return std::string(reinterpret_cast<const char*>(Buffer + 3),
                       std::min<unsigned>(Len, sizeof Buffer - 3));
  }

  // Reads the service's output lines until it has finished.
  void Drain(const TFbServiceOutput& Output) {
    const unsigned char Item = isc_info_svc_line;
    std::vector<unsigned char> Buffer(32000);  // the length travels in 16 bits
    for (;;) {
      Query(&Item, 1, Buffer.data(), static_cast<unsigned>(Buffer.size()));
      if (Buffer[0] != isc_info_svc_line) return;
      const unsigned Len = Buffer[1] | (Buffer[2] << 8);
      if (Len == 0) return;
      if (Output)
        Output(std::string(reinterpret_cast<const char*>(Buffer.data() + 3),
                           std::min<std::size_t>(Len, Buffer.size() - 3)));
    }
  }

 private:
  void Query(const unsigned char* Items, unsigned Count, unsigned char* Buffer, unsigned Size) {
    TStatus St;
    fService->query(&St, 0, nullptr, Count, Items, Size, Buffer);
    St.Check();
  }
  IService* fService = nullptr;
};

}  // namespace

std::string TFbService::ServerVersion(const TFbServiceParams& Params) {
  TServiceAttachment Service(Params);
  return Service.QueryText(isc_info_svc_server_version);
}

void TFbService::Shutdown(const TFbServiceParams& Params, const std::string& Database,
                          TFbShutdownMode Mode, std::uint32_t TimeoutSeconds) {
  TServiceAttachment Service(Params);
  TXpb Spb(IXpbBuilder::SPB_START);
  Spb.Tag(isc_action_svc_properties);
  Spb.Str(isc_spb_dbname, Database);
  const unsigned char Multi = isc_spb_prp_sm_multi;
  Spb.Bytes(isc_spb_prp_shutdown_mode, &Multi, 1);
  const unsigned char Tag = Mode == TFbShutdownMode::Force              ? isc_spb_prp_force_shutdown
                            : Mode == TFbShutdownMode::DenyTransactions ? isc_spb_prp_transactions_shutdown
                                                                        : isc_spb_prp_attachments_shutdown;
  Spb.Int(Tag, static_cast<int>(TimeoutSeconds));
  Service.Start(Spb);
  Service.Drain(nullptr);
}

void TFbService::Online(const TFbServiceParams& Params, const std::string& Database) {
  TServiceAttachment Service(Params);
  TXpb Spb(IXpbBuilder::SPB_START);
  Spb.Tag(isc_action_svc_properties);
  Spb.Str(isc_spb_dbname, Database);
  Spb.Int(isc_spb_options, isc_spb_prp_db_online);
  Service.Start(Spb);
  Service.Drain(nullptr);
}

void TFbService::Backup(const TFbServiceParams& Params, const std::string& Database,
                        const std::string& BackupFile, const TFbServiceOutput& Output) {
  TServiceAttachment Service(Params);
  TXpb Spb(IXpbBuilder::SPB_START);
  Spb.Tag(isc_action_svc_backup);
  Spb.Str(isc_spb_dbname, Database);
  Spb.Str(isc_spb_bkp_file, BackupFile);
  Spb.Int(isc_spb_options, isc_spb_bkp_no_garbage_collect);
  Spb.Tag(isc_spb_verbose);
  Service.Start(Spb);
  Service.Drain(Output);
}

void TFbService::Restore(const TFbServiceParams& Params, const std::string& BackupFile,
                         const std::string& Database, std::uint32_t PageSize,
                         const TFbServiceOutput& Output) {
  TServiceAttachment Service(Params);
  TXpb Spb(IXpbBuilder::SPB_START);
  Spb.Tag(isc_action_svc_restore);
  Spb.Str(isc_spb_bkp_file, BackupFile);
  Spb.Str(isc_spb_dbname, Database);
  if (PageSize) Spb.Int(isc_spb_res_page_size, static_cast<int>(PageSize));
  Spb.Int(isc_spb_options, isc_spb_res_create | isc_spb_res_one_at_a_time);
  Spb.Tag(isc_spb_verbose);
  Service.Start(Spb);
  Service.Drain(Output);
}

}  // namespace qardoa
