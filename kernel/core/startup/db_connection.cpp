#include "kernel/core/startup/db_connection.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

#include "framework/base/bundle_info.h"
#include "framework/base/root_services.h"
#include "framework/kernelsvc/user_pass.h"
#include "framework/system/qardoa_app.h"
#include "kernel/core/car_list_stat.h"
#include "kernel/globals/db_attachments.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr char kParamSql[] = "select PARVALUE from PR_PARAMS where ID=:ID";
constexpr char kParamLabelSql[] = "select LABEL from PR_PARAMS where ID=:ID";

// One bound read of the first column of the first row: nullopt without a row; Failed set
// (and the data module's error line logged) when the statement raised.
std::optional<std::string> ReadParamColumn(TDM_44& Dm, const char* Sql, std::int32_t Id,
                                           const std::string& Caller, bool& Failed) {
  Failed = false;
  std::optional<std::string> value;
  try {
    if (Dm.StartTransaction(Dm.tmpl)) {
      Dm.tmpl.SetSQL(Sql);
      Dm.tmpl.SetParam("ID", TFbValue(static_cast<std::int64_t>(Id)));
      Dm.tmpl.Run(true);
      if (!Dm.tmpl.Eof() && !Dm.tmpl.Field(0).IsNull()) value = Dm.tmpl.Field(0).AsString();
      else if (!Dm.tmpl.Eof()) value = std::string();
    } else {
      Failed = true;
    }
  } catch (const std::exception& E) {
    Failed = true;
    KrnLogError("Трэд(" + Dm.thrname + ") Функция(TDM_44.xGetIntValueTemplateFunc)",
                std::string(E.what()) + "\r\nВызовы:" + Caller);
  }
  Dm.CommitTransaction(Dm.tmpl);
  return value;
}

std::string Md5Hex(const std::string& Text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(Text.data(), Text.size(), digest.data(), &size, EVP_md5(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" of a new GUID.
std::string NewBracedGuid() {
  std::string hex = NewGuidText();
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20) + "}";
}

bool ReadVersionTexts(TDM_44& Dm, std::string& Server, std::string& File) {
  Server = Dm.xGetStringValueTemplateFunc(
      "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database", "GetServerVersion",
      "SetDBConnection");
  File = Dm.xGetStringValueTemplateFunc(
      "select trim(cast(MON$ODS_MAJOR as varchar(8))) || '.' || "
      "trim(cast(MON$ODS_MINOR as varchar(8))) from MON$DATABASE",
      "GetFileVersion", "SetDBConnection");
  KrnLogInfo(Server.empty() ? std::string("Ошибка получения версии сервера.")
                            : "Версия сервера БД - " + Server);
  KrnLogInfo(File.empty() ? std::string("Ошибка получения версии файла БД.")
                          : "Версия файла БД - " + File);
  return !Server.empty() && !File.empty();
}

std::int32_t ReadSchemaVersion(TDM_44& Dm) {
  const bool hasMajor =
      Dm.xGetIntValueTemplateFunc("select count(rdb$relation_name) from rdb$relation_fields "
                                  "where rdb$field_name = 'VMAJOR'",
                                  "GetVersionInfo", "SetDBConnection") > 0;
  std::int32_t major = 0, minor = 0, release = 0, build = 0;
  BundleInfo::Version(major, minor, release, build);
  return static_cast<std::int32_t>(Dm.xGetIntValueTemplateFunc(
      SchemaVersionSql(hasMajor, major, minor, release), "GetVersionInfo", "SetDBConnection"));
}

// An empty DB_INFO gets its row; the stored GUID gives the two identity values.
void EstablishDBIdentity(TDM_44& Dm) {
  if (!Dm.StartTransaction(Dm.X1)) throw Exception("Empty GUID");
  try {
    Dm.X1.SetSQL("SELECT GUID FROM DB_INFO");
    Dm.X1.Run(true);
    if (Dm.X1.Eof()) {
      KrnLogInfo("Не найден GUID. Инициализация...");
      Dm.X1.SetSQL(
          "INSERT INTO DB_INFO (ID, GUID) VALUES ((SELECT GEN_ID(DB_INFO_ID, 1) FROM "
          "RDB$DATABASE), :GUID)");
      Dm.X1.SetParam("GUID", TFbValue(EncodeUserPass(NewBracedGuid())));
      Dm.X1.Run(false);
    }
    Dm.X1.Close();
  } catch (...) {
    Dm.RollbackTransaction(Dm.X1);
    throw;
  }
  Dm.CommitTransaction(Dm.X1);
  const std::string stored =
      Dm.xGetStringValueTemplateFunc("SELECT FIRST 1 GUID FROM DB_INFO", "GetGUID",
                                     "SetDBConnection");
  if (stored.empty()) throw Exception("Empty GUID");
  std::string first, second;
  DeriveDBIdentity(DecodeUserPass(stored), first, second);
  KrnDBIdentity1.Set(first);
  KrnDBIdentity2.Set(second);
}

std::int32_t AppObjectId(TDM_44& Dm, std::int32_t Ncn) {
  return static_cast<std::int32_t>(Dm.xGetIntValueTemplateFunc(
      "SELECT ID FROM OBJECTS WHERE(NCNTYPE=144)AND(NCN=" + std::to_string(Ncn) + ")",
      "GetAppId", "SetDBConnection"));
}

void FindAppObjects(TDM_44& Dm) {
  KrnAppObjId = AppObjectId(Dm, kKrnAppCode);
  KrnWebServiceAppObjId = AppObjectId(Dm, 26);
  const std::int64_t code = Dm.xGetIntValueTemplateFunc(
      "select NCN from objects where id=" + std::to_string(KrnAppObjId.load()), "TDM1.SendAppId",
      "SetDBConnection");
  KrnAppName.Set(code > 0 ? HQardoAId(static_cast<std::int16_t>(code)).Title() : std::string());
  KrnAppCode = kKrnAppCode;
}

void LoadCaches(TDM_44& Dm) {
  Dm.FBulkLoading = true;
  TkrnObjCh* cache = kc.load();
  // The object load refills the strings table without emptying it.
  if (cache != nullptr) cache->Strings_ClearTable();
#define KRN_RUN_STARTUP_LOAD(Name) Dm.Name("SetDBConnection");
  KRN_STARTUP_CACHE_LOADS(KRN_RUN_STARTUP_LOAD, KRN_RUN_STARTUP_LOAD)
#undef KRN_RUN_STARTUP_LOAD
  // The saved channel states are needed only until the radio-module tables are rebuilt.
  if (cache != nullptr) {
    cache->RefreshTrelx_Tables(-1);
    cache->ClearTempDevConInfoTab();
  }
  Dm.FBulkLoading = false;
  Dm.xConvertDB2Files("SetDBConnection");
}

void ReadSpecialObjects(TDM_44& Dm) {
  struct TSpecial {
    std::atomic<std::int32_t>* Id;
    std::int32_t Type, Number;
    const char* Caller;
  };
  const TSpecial specials[] = {
      {&AlwaysTimeId, 220, 2, "AlwaysTime - TmainX3Form.FormCreate"},
      {&NeverTimeId, 220, 1, "NeverTime - TmainX3Form.FormCreate"},
      {&AccEveryWhereId, 221, 2, "AccEveryWhereId - TmainX3Form.FormCreate"},
      {&SinglePassTypeId1, 203, 1, "SinglePassType - TmainX3Form.FormCreate"},
      {&SinglePassTypeId2, 203, 2, "SinglePassType - TmainX3Form.FormCreate"},
      {&SinglePassTypeId3, 203, 3, "SinglePassType - TmainX3Form.FormCreate"},
  };
  for (std::size_t i = 0; i < std::size(specials); ++i) {
    const TSpecial& s = specials[i];
    s.Id->store(static_cast<std::int32_t>(
        Dm.xGetIntValueTemplateFunc(SpecialObjectSql(s.Type, s.Number), s.Caller, s.Caller)));
    if (i == 0) KrnLogInfo("Заполнили AlwaysTime");
    if (i == 1) KrnLogInfo("Заполнили NeverTime");
  }
  KrnLogInfo("Заполнили DbVersion");
}

void ReadGlobalParams(TDM_44& Dm, std::string& Errors) {
  TParamProblems ignored;
  for (const TGlobalParamDef& def : GlobalParamsOfRule(TParamRule::B)) {
    bool failed = false;
    const std::optional<std::string> value =
        ReadParamColumn(Dm, kParamSql, def.Id, "SetDBConnection." + std::string(def.Name), failed);
    ApplyRuleB(def, value, failed, "", ignored);
    if (!failed) continue;
    std::string given;
    switch (def.Type) {
      case TParamType::Int: given = "-1"; break;
      case TParamType::Bool:
      case TParamType::BoolEq1: given = "False"; break;
      case TParamType::Date:
      case TParamType::Time: given = FormatDT("dd.mm.yyyy hh:nn:ss", 0); break;
      case TParamType::Text: break;
    }
    AddParamReadError(Dm, Errors, def.Id, given);
    if (def.Id == 508) KrnLogInfo("Заполнили параметры отображения адреса");
  }
  parDamage2Alarm = true;
}

}  // namespace

std::string SchemaVersionSql(bool HasVMajor, std::int32_t Major, std::int32_t Minor,
                             std::int32_t Release) {
  if (!HasVMajor) return "select max(vernumber) from version_info";
  if (Major < 3) {
    Major = 3;
    Minor = 8;
    Release = 3;
  }
  const std::string m = std::to_string(Major), n = std::to_string(Minor),
                    r = std::to_string(Release);
  return "select first 1 vernumber from version_info where (vmajor = " + m +
         " and vminor = " + n + " and vrelease <= " + r + ") or (vmajor = " + m +
         " and vminor < " + n + ") or (vmajor < " + m + ") " +
         "order by vmajor desc, vminor desc, vrelease desc, vernumber desc;";
}

void AddParamReadError(TDM_44& Dm, std::string& Errors, std::int32_t ParamId,
                       const std::string& ValueText) {
  bool failed = false;
  std::string name =
      ReadParamColumn(Dm, kParamLabelSql, ParamId, "SetDBConnection._AddErr", failed)
          .value_or(std::string());
  if (name.empty()) name = "<id=" + std::to_string(ParamId) + ">";
  if (!Errors.empty()) Errors += ";\n";
  Errors += "  - При считывании параметра \"" + name +
            "\" возникла ошибка. Внимание параметру присвоено значение \"" + ValueText + "\"";
}

void DeriveDBIdentity(const std::string& GuidText, std::string& Identity1,
                      std::string& Identity2) {
  Identity1 = Md5Hex(GuidText);
  Identity2 = Md5Hex(Identity1);
}

std::int32_t SetDBConnection(void* Owner) {
  (void)Owner;
  KrnDBConnecting.store(true);
  KrnLogInfo("Устанавливаем соединение");
  if (!KrnMainDM) {
    KrnMainDM = std::make_unique<TDM_44>();
    KrnMainDM->thrname = "mdm";
  }
  TDM_44& dm = *KrnMainDM;
  if (!dm.Connect2DB()) {
    KrnLogInfo("НЕ Установили соединение");
    return kDBNotConnected;
  }
  KrnSleep(1000);
  RegisterDBAttachment(static_cast<std::int32_t>(dm.GetAttachmentId()), "mdm");
  dm.xGetSecurityParams();

  std::string server, file;
  if (!ReadVersionTexts(dm, server, file)) return kDBVersionsUnreadable;

  const std::int32_t version = ReadSchemaVersion(dm);
  KrnDBVersion = version;
  if (version <= 0) {
    KrnLogInfo("Ошибка чтения версии БД.");
    return kDBNotConnected;
  }
  KrnLogInfo("Версия БД - " + std::to_string(version));
  if (version < kMinDBVersion) {
    KrnLogInfo("НЕ Установили соединение");
    return kDBVersionTooLow;
  }

  EstablishDBIdentity(dm);
  FindAppObjects(dm);

  std::string errors;
  KrnLogInfo("GetAllQardoGlobalParams");
  dm.xGetAllQardoGlobalParams(errors, "StartProject");
  LoadCaches(dm);
  ReadSpecialObjects(dm);
  ReadGlobalParams(dm, errors);
  if (errors.empty()) {
    KrnLogInfo("Успешно завершено чтение параметров системы из БД.");
  } else {
    KrnLogInfo("Завершено чтение параметров системы из БД. Обнаружены следующие проблемы:\n" +
               errors + ".");
  }
  RefillCarListStat();
  KrnLogInfo("Заполнили RefillCarListStat");

  KrnSleep(1000);
  dm.RegisterEvents(true);
  KrnDBConnecting.store(false);
  KrnLogInfo("Установили соединение");
  return kDBConnected;
}

}  // namespace qardoa::krn
