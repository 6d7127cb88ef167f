#include "framework/database/firebird_utils.h"

#include <filesystem>

#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/base/str_array.h"

namespace qardoa {

namespace {

bool IsLocalHost(const std::string& Host) {
  return Host == "127.0.0.1" || SameTextAscii(Host, "localhost");
}

}  // namespace

TFirebirdUtils::TFirebirdUtils() : fHost("127.0.0.1"), fPort(0), fProtocol(fpLocal) {}

TFirebirdUtils::TFirebirdUtils(std::string Host, std::int32_t Port)
    : fHost(std::move(Host)), fPort(Port), fProtocol(IsLocalHost(fHost) ? fpLocal : fpTCPIP) {}

void TFirebirdUtils::OnBackupOutput(const std::string&) {}
void TFirebirdUtils::OnRestoreOutput(const std::string&) {}

std::string TFirebirdUtils::ToolAddress(const std::string& Path) const {
  if (fProtocol != fpTCPIP) return Path;
  return Format("%s/%u:%s", fHost, static_cast<std::uint32_t>(fPort), Path);
}

TFbServiceParams TFirebirdUtils::ServiceParams(const std::string& Username,
                                               const std::string& Password) const {
  TFbServiceParams P;
  P.Remote = fProtocol == fpTCPIP;
  P.Host = fHost;
  P.Port = static_cast<std::uint16_t>(fPort > 0 && fPort <= 65535 ? fPort : 0);
  P.UserName = Username;
  P.Password = Password;
  return P;
}

bool TFirebirdUtils::Version(TFirebirdVersion& Version, const std::string& Username,
                             const std::string& Password) {
  return Version.Parse(TFbService::ServerVersion(ServiceParams(Username, Password)));
}

bool TFirebirdUtils::Sweep(const std::string& Path, const std::string& Username,
                           const std::string& Password, std::uint32_t Housekeeping) {
  if (fPathGFIX.empty())
    throw EFirebirdUtilUnsupportedException("Sweep procedure required native Firebird GFIX utility");
  return TFirebirdGFIX::Sweep(fPathGFIX, ToolAddress(Path), Username, Password, Housekeeping,
                              RunTimeout);
}

bool TFirebirdUtils::Shut(const std::string& Path, TFirebirdShutMode Mode,
                          const std::string& Username, const std::string& Password,
                          std::uint32_t Timeout) {
  if (fProtocol == fpLocal && !FileExists(Path)) throw EFileNotFoundException(Path);
  const TFbShutdownMode ServiceMode = Mode == smForce              ? TFbShutdownMode::Force
                                      : Mode == smDenyTransactions ? TFbShutdownMode::DenyTransactions
                                                                   : TFbShutdownMode::DenyAttachments;
  TFbService::Shutdown(ServiceParams(Username, Password), Path, ServiceMode, Timeout);
  return true;
}

bool TFirebirdUtils::Shut(const std::string& Path, TShutLevel Level, TFirebirdShutMode Mode,
                          const std::string& Username, const std::string& Password,
                          std::uint32_t Timeout) {
  if (!fPathGFIX.empty())
    return TFirebirdGFIX::Shut(fPathGFIX, ToolAddress(Path), Username, Password, Level, Mode,
                               Timeout, RunTimeout);
  if (Level != slMulti)
    throw EFirebirdUtilUnsupportedException(
        Format("Shut level %d reqired native Firebird GFIX utility", static_cast<int>(Level)));
  return Shut(Path, Mode, Username, Password, 0);
}

bool TFirebirdUtils::Online(const std::string& Path, const std::string& Username,
                            const std::string& Password) {
  if (!fPathGFIX.empty())
    return TFirebirdGFIX::Online(fPathGFIX, ToolAddress(Path), Username, Password, RunTimeout);
  if (fProtocol != fpTCPIP && !FileExists(Path)) throw EFileNotFoundException(Path);
  TFbService::Online(ServiceParams(Username, Password), Path);
  return true;
}

bool TFirebirdUtils::Backup(const std::string& Path, const std::string& Dest,
                            TFirebirdVersion& Version, const std::string& Username,
                            const std::string& Password, std::uint32_t RunTimeout) {
  if (!fPathGBAK.empty())
    return TFirebirdGBAK::Backup(
        fPathGBAK, ToolAddress(Path), Dest, Username, Password,
        [this](const std::string& Line) { OnBackupOutput(Line); }, Version, RunTimeout);
  this->Version(Version, Username, Password);
  if (fProtocol != fpTCPIP && !FileExists(Path)) throw EFileNotFoundException(Path);
  TFbService::Backup(ServiceParams(Username, Password), Path, Dest,
                     [this](const std::string& Line) { OnBackupOutput(Line); });
  return true;
}

bool TFirebirdUtils::Restore(const std::string& Source, const std::string& Path,
                             TFirebirdVersion& Version, const std::string& Username,
                             const std::string& Password, std::uint32_t PageSize,
                             std::uint32_t RunTimeout) {
  if (!fPathGBAK.empty())
    return TFirebirdGBAK::Restore(
        fPathGBAK, Source, Path, Username, Password, PageSize,
        [this](const std::string& Line) { OnRestoreOutput(Line); }, Version, RunTimeout);
  this->Version(Version, Username, Password);
  if (!FileExists(Source)) throw EFileNotFoundException(Source);
  TFbService::Restore(ServiceParams(Username, Password), Source, Path, PageSize,
                      [this](const std::string& Line) { OnRestoreOutput(Line); });
  return true;
}

bool TFirebirdUtils::StatHeader(const std::string& Path, TFirebirdHeaderInfo& HeaderInfo,
                                const std::string& Username, const std::string& Password) {
  HeaderInfo = TFirebirdHeaderInfo();
  if (fPathGSTAT.empty())
    throw EFirebirdUtilUnsupportedException("Stat header reqired native Firebird GSTAT utility");
  return TFirebirdGSTAT::Header(fPathGSTAT, ToolAddress(Path), Username, Password, HeaderInfo,
                                RunTimeout);
}

}  // namespace qardoa
