#include "kernel/core/kernel_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/param_str_list.h"
#include "framework/base/root_services.h"
#include "framework/config/config.h"
#include "framework/config/properties.h"
#include "framework/system/qardoa_app.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The kernel's configuration object over a file of the test's own folder.
class KernelSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogDir(testing::TestLogFolder());
    SetDataDir(fFolder.Path() + "/data");
    QardoApp::SetIdentity(QardoAIdKernel, "Ядро", "");
  }

  std::string Path() const { return fFolder.Path() + "/qardoa.conf"; }

  void WriteFile(const std::string& Text) const {
    std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
    out << Text;
  }

  std::string FileText() const { return test::ReadFile(Path()); }

  // Loads the file as the kernel does; answers what the loader answered.
  bool Load() {
    fConfig = std::make_unique<TConfig>(Path(), ConfigGroupsOf(QardoAIdKernel), [this] {
      auto cfg = std::make_unique<TCfg>();
      fCfg = cfg.get();
      return cfg;
    });
    return fConfig->Load(false);
  }

  const TCfg& Cfg() const { return *fCfg; }

  test::TempFolder fFolder{"qrd-krncfg"};
  std::unique_ptr<TConfig> fConfig;
  TCfg* fCfg = nullptr;
};

std::string KeyOf(std::string_view Group, std::string_view Key) {
  return Group.empty() ? std::string(Key) : "{" + std::string(Group) + "}." + std::string(Key);
}

TEST_F(KernelSettings, FreshFileGainsEveryKeyAtItsDefault) {
  EXPECT_TRUE(Load());
  const std::string text = FileText();
  EXPECT_THAT(text, HasSubstr("[KRN]"));
  EXPECT_THAT(text, HasSubstr("KRN_SERVER=localhost"));
  EXPECT_THAT(text, HasSubstr("KRN_PORT=6000"));
  EXPECT_THAT(text, HasSubstr("[KERNEL]"));
  int keys = 0;
  int dolog = 0;
  for (const TCfg::TSettingGroup& group : TCfg::SettingGroups()) {
    for (const TCfg::TSettingDef& def : group.Keys) {
      if (def.Key.empty()) continue;
      ++keys;
      if (group.Name == "dolog") ++dolog;
      EXPECT_THAT(text, HasSubstr("\n" + KeyOf(group.Name, def.Key) + "=")) << def.Key;
    }
  }
  EXPECT_EQ(TCfg::SettingGroups().size(), 14u);
  EXPECT_EQ(dolog, 44);
  for (const char* line :
       {"{dolog}.DOMINATIONv2=1", "{dolog}.EGTS=1", "{dolog}.MORVIK=1", "{dolog}.BRENQ=1",
        "{dolog}.SIEM=1", "{dolog}.OLVASH=1", "{dolog}.SMP=True", "{dolog}.DBChangeToEvents=True",
        "{dolog}.Wardex=False", "{dolog}.QZEPH=0", "{dolog}.MsgHandler=False",
        "{dolog}.CacheReact=False",
        "{gprs}.Enabled=True", "{gprs}.TcpPort=50000", "{gprs}.UdpPort=10120",
        "{irz>server}.Enabled=False", "{irz>client}.Enabled=False", "{brenq}.Enabled=False",
        "{siem}.Enabled=False", "{olvash}.Enabled=False", "{video>domination}.Enabled=False",
        "{video>domination}.Username=root", "PultId=0", "CacheObjectsStartVol=5000",
        "CacheCustsInfoFillerDelay=-1"})
    EXPECT_THAT(text, HasSubstr("\n" + std::string(line) + "\n")) << line;
  EXPECT_THAT(text, Not(HasSubstr("ServerURL")));
  EXPECT_THAT(text, Not(HasSubstr("DoLogPACS")));
  EXPECT_FALSE(Cfg().DoLogMsgHandler());
  EXPECT_EQ(Cfg().CacheObjectsStartVol(), 5000);
  EXPECT_GT(keys, 100);
  struct stat st {};
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // its secrets are not for everyone to read
}

TEST_F(KernelSettings, OldLayoutMigratesAndIsWrittenBackUnderTheNewKeys) {
  WriteFile(
      "[KERNEL]\n"
      "Pult Id=7\n"
      "Send Corra Messages By Thread=true\n"
      "Time Request GSM11=-5\n"
      "Time Request State GSM11=-1\n"
      "DoLogPACS=True\n"
      "DoLogGPs=True\n"
      "IRZ_Password=old-secret\n"
      "Objects Cache Count=900\n");
  EXPECT_TRUE(Load());  // the kernel goes on with the migrated values
  EXPECT_EQ(Cfg().PultId(), 7);
  EXPECT_TRUE(Cfg().UseCorraSendQueue());
  EXPECT_EQ(Cfg().PPVekra011RequestConnectionTimeout(), 0);
  EXPECT_EQ(Cfg().PPVekra011RequestStateTimeout(), 0);
  EXPECT_TRUE(Cfg().DoLogPACS());
  EXPECT_TRUE(Cfg().DoLogGPS());
  EXPECT_EQ(Cfg().IRZClientPassword(), "old-secret");
  EXPECT_EQ(Cfg().CacheObjectsStartVol(), 900);
  EXPECT_EQ(Cfg().DoLogMsgHandlerText(), "0");  // the old default of the extended logs
  EXPECT_TRUE(Cfg().UseStateUpdQueue());        // absent old keys keep the defaults
  const std::string text = FileText();
  for (const char* line : {"PultId=7", "UseCorraSendQueue=True", "{dolog}.MsgHandler=0",
                           "{ppvekra011}.RequestConnectionTimeout=0", "{dolog}.GPS=True",
                           "CacheObjectsStartVol=900"})
    EXPECT_THAT(text, HasSubstr("\n" + std::string(line) + "\n")) << line;

  // Loaded again, the file is in the current layout.
  EXPECT_TRUE(Load());
  EXPECT_EQ(Cfg().PultId(), 7);
  EXPECT_EQ(Cfg().DoLogMsgHandlerText(), "0");
}

TEST_F(KernelSettings, KernelAddressComesFromItsOwnSection) {
  WriteFile("[KRN]\nKRN_SERVER=10.0.0.5\nKRN_PORT=6100\n[KERNEL]\nPultId=3\n");
  EXPECT_TRUE(Load());
  EXPECT_EQ(Cfg().ServerHost(), "10.0.0.5");
  EXPECT_EQ(Cfg().ServerPort(), 6100);
  EXPECT_EQ(Cfg().PultId(), 3);
  EXPECT_THAT(FileText(), HasSubstr("{gprs}.TcpPort=50000"));  // missing keys are added
}

TEST_F(KernelSettings, ValuesThatDoNotConvertReadAsDefaults) {
  WriteFile(
      "[KRN]\nKRN_PORT=six\n"
      "[KERNEL]\nPultId=abc\n{dolog}.SMP=maybe\n{gprs}.TcpPort=12x\n{dolog}.QZEPH=\n"
      "{mpo}.BadTimeBound=99999999999999\n");
  EXPECT_TRUE(Load());
  EXPECT_EQ(Cfg().ServerPort(), 6000);
  EXPECT_EQ(Cfg().PultId(), 0);
  EXPECT_TRUE(Cfg().DoLogSMP());
  EXPECT_EQ(Cfg().GPRSTCPPort(), 50000);
  EXPECT_EQ(Cfg().DoLogQZEPH(), 0);
  EXPECT_EQ(Cfg().MPOBadTimeBound(), 24);
}

struct TDerivedCase {
  std::string MsgHandler;
  std::int32_t QZEPH;
  std::int32_t CustChecker;
  bool MsgHandlerOn;
  bool NetInfo;
  bool Skip011;
  bool CustCheckerOn;
  bool CustCheckerDebug;
};

class KernelSettingsDerived : public KernelSettings,
                              public ::testing::WithParamInterface<TDerivedCase> {};

TEST_P(KernelSettingsDerived, FollowTheirKeys) {
  const TDerivedCase& c = GetParam();
  WriteFile("[KERNEL]\n{dolog}.MsgHandler=" + c.MsgHandler + "\n{dolog}.QZEPH=" +
            std::to_string(c.QZEPH) + "\n{dolog}.CustChecker=" + std::to_string(c.CustChecker) +
            "\n");
  ASSERT_TRUE(Load());
  EXPECT_EQ(Cfg().DoLogMsgHandler(), c.MsgHandlerOn);
  EXPECT_EQ(Cfg().DoLogSQLInfo(), c.MsgHandlerOn);
  EXPECT_EQ(Cfg().DoLogQZEPH_NetInfo(), c.NetInfo);
  EXPECT_EQ(Cfg().DoLogQZEPH_Skip011GPRSAroundMsgs(), c.Skip011);
  EXPECT_EQ(Cfg().DoLogCustChecker(), c.CustCheckerOn);
  EXPECT_EQ(Cfg().IsCustCheckerDebugMode(), c.CustCheckerDebug);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KernelSettingsDerived,
    ::testing::Values(TDerivedCase{"zelmic", 0, 0, true, false, true, false, false},
                      TDerivedCase{"  zelmic ", 3, 1, true, true, false, true, false},
                      TDerivedCase{"Zelmic", 1, 48275913, false, true, true, true, true},
                      TDerivedCase{"ZELMIC", 2, -4, false, false, false, false, false},
                      TDerivedCase{"1", 0, 48275912, false, false, true, true, false},
                      TDerivedCase{"True", 0, 0, false, false, true, false, false}));

TEST_F(KernelSettings, OlvashAddressesFollowTheEarlierServerKey) {
  WriteFile("[KERNEL]\n{olvash}.ServerURL=http://olv.example:81\n");
  ASSERT_TRUE(Load());
  EXPECT_EQ(Cfg().OLVASHAlarmURL(), "http://olv.example:81/qardo");
  EXPECT_EQ(Cfg().OLVASHObjectURL(), "http://olv.example:81/qardo/object");
  const std::string text = FileText();
  EXPECT_THAT(text, HasSubstr("{olvash}.AlarmURL=http://olv.example:81/qardo\n"));
  EXPECT_THAT(text, HasSubstr("{olvash}.ObjectURL=http://olv.example:81/qardo/object\n"));

  WriteFile(
      "[KERNEL]\n{olvash}.ServerURL=http://olv.example:81\n"
      "{olvash}.AlarmURL=https://alarms.example/in\n");
  ASSERT_TRUE(Load());
  EXPECT_EQ(Cfg().OLVASHAlarmURL(), "https://alarms.example/in");
  EXPECT_EQ(Cfg().OLVASHObjectURL(), "http://olv.example:81/qardo/object");

  // The writer leaves the earlier key out.
  for (const TPropertiesGroup& group : fConfig->Properties()->Groups()) {
    if (group.Name != "olvash") continue;
    TPropertiesParams params;
    bool erase = false;
    group.fGetter(params, erase);
    std::vector<std::string> keys;
    params.ForEach([&](const std::string& Key, const std::string&) { keys.push_back(Key); });
    EXPECT_EQ(keys, (std::vector<std::string>{"Enabled", "AlarmURL", "ObjectURL", "Region",
                                              "ConnectTimeout", "ResetErrcount"}));
  }
}

TEST_F(KernelSettings, MissingUnknownMessageFolderIsTheCacheFolder) {
  WriteFile("[KERNEL]\nPultId=1\n");
  ASSERT_TRUE(Load());
  EXPECT_EQ(Cfg().MPOUnknownMsgPath(), QardoApp::CacheDir() + "/msg");
  EXPECT_EQ(Cfg().MPOUnknownMsgPath(), fFolder.Path() + "/data/kernel/msg");
}

TEST_F(KernelSettings, SecretsNeverShowInTheAccessLog) {
  WriteFile(
      "[KERNEL]\n{brenq}.Token=tok-5531-secret\n{siem}.Password=siem-5531-secret\n"
      "{irz>client}.Password=irz-5531-secret\n{parsec}.Password=parsec-5531-secret\n");
  TLog::SetLevel(llTrace);  // every read of the file is logged
  const bool loaded = Load();
  TLog::SetLevel(llRelease);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Cfg().BRENQToken(), "tok-5531-secret");
  std::string logs;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::TestLogFolder()))
    if (entry.is_regular_file()) logs += test::ReadFile(entry.path().string());
  EXPECT_THAT(logs, HasSubstr("{brenq}.Token"));
  EXPECT_THAT(logs, Not(HasSubstr("5531-secret")));

}

std::vector<std::string> Listing(TCfg& Cfg) {
  TParamStrList list("да", "нет");
  Cfg.ToStrings(list);
  return list.Lines();
}

TEST_F(KernelSettings, DefaultTrackerPinIsReadButNotListed) {
  WriteFile("[KRN]\nKRN_SERVER=h\nKRN_PORT=6000\n[KERNEL]\nPultId=1\n");
  ASSERT_TRUE(Load());
  EXPECT_EQ(Cfg().DefaultTrackerPIN(), "7095");
  EXPECT_THAT(FileText(), HasSubstr("{mpo}.DefaultTrackerPIN=7095"));
  WriteFile("[KRN]\nKRN_SERVER=h\nKRN_PORT=6000\n[KERNEL]\n{mpo}.DefaultTrackerPIN=4321\n");
  ASSERT_TRUE(Load());
  EXPECT_EQ(Cfg().DefaultTrackerPIN(), "4321");
  for (const std::string& line : Listing(*fCfg)) EXPECT_THAT(line, Not(HasSubstr("4321"))) << line;
}

TEST_F(KernelSettings, ListingMasksSecretsWhenSet) {
  WriteFile("[KERNEL]\n{brenq}.Token=tok\n{siem}.Password=pw\n{irz>client}.Username=u\n");
  ASSERT_TRUE(Load());
  const std::vector<std::string> lines = Listing(*fCfg);
  const auto has = [&](const std::string& Line) {
    return std::find(lines.begin(), lines.end(), Line) != lines.end();
  };
  EXPECT_TRUE(has("- Токен=********"));
  EXPECT_TRUE(has("- Пароль=********"));  // SIEM
  EXPECT_TRUE(has("- Пароль="));          // the unset ones
  EXPECT_TRUE(has("- Имя=u"));
  for (const std::string& line : lines) {
    EXPECT_THAT(line, Not(HasSubstr("tok"))) << line;
    EXPECT_THAT(line, Not(HasSubstr("=pw"))) << line;
  }
}

TEST_F(KernelSettings, ListingOrder) {
  ASSERT_TRUE(Load());
  const std::vector<std::string> expected = {
      "[Сервер]",
      "- Порт=6000",
      "- Хост=localhost",
      "- Номер пульта=0",
      "- Инициализировать только свое оборудование=нет",
      "- Включить выполнение таймерных отчётов=да",
      "- Включить выполнение оперативных отчётов=да",
      "- Инициализировать работу сетевых подключений=да",
      "- Инициализировать драйверы GPS=да",
      "- Инициализировать обработчик SARNIX сообщений=да",
      "- Инициализировать обработчик DEV сообщений=да",
      "- Инициализировать обработчик Mixor сообщений=да",
      "- Инициализировать обработчик GPRS сообщений=да",
      "- Инициализировать обработчик GSM сообщений=да",
      "- Инициализировать обработчик A-Str сообщений=нет",
      "- Размер кэша объектов=5000",
      "- Размер кэша ХО=50000",
      "- Размер кэша ключей=35000",
      "- Размер кэша санкций=80000",
      "- Размер кэша карточек=60000",
      "- Размер кэша карточек (доп. инфо)=80000",
      "- Размер кэша телефонов=120000",
      "[МПО]",
      "- Фильтровать трафик с объектов по правам операторов=да",
      "- Преобразовать время от Иксол в локальное время системы=да",
      "- Включить перенаправление информации по Иксол на другое Dadi Кардо-А=да",
      "- Максимальная коррекция времени от Иксол-03=24",
      "- Папка для сохранения нераспознанных GSM-сообщений=" + QardoApp::CacheDir() + "/msg",
      "[Протоколирование]",
      "- Протоколировать работу подключений Кардо-Wardex=нет",
      "- Протоколировать работу модуля Domination V2=1",
      "- Протоколировать работу модуля Кардо-СМП=да",
      "- Протоколировать работу модуля EGTS=1",
      "- Протоколировать работу модуля подключений ПАК МОРВИК=1",
      "- Протоколировать работу модуля БРЕНК=1",
      "- Протоколировать работу модуля SIEM=1",
      "- Протоколировать работу модуля OLVASH=1",
      "- Протоколировать сообщения Mixor=нет",
      "- Протоколировать сообщения DEV=нет",
      "- Протоколировать сообщения СКУД=нет",
      "- Протоколировать работу отчётов=нет",
      "- Протоколировать работу сценариев=нет",
      "- Протоколировать работу планировщика задач=нет",
      "- Протоколировать работу RAVIX.DLL=нет",
      "- Протоколировать работу CORRA.DLL=нет",
      "- Протоколировать информацию о содержимом таблицы тревог=нет",
      "- Протоколировать сообщения SARNIX=нет",
      "- Протоколировать сообщения GSM=нет",
      "- Протоколировать сообщения GPS=нет",
      "- Протоколировать сообщения QZEPH=0",
      "- Протоколировать статистику БД=0",
      "- Протоколировать работу Contact-ID=нет",
      "- Протоколировать информацию о потоках=нет",
      "- Протоколировать процесс SMS-информирования=0",
      "- Протоколировать работу кэша прав пользователей=0",
      "- Протоколировать время отклика клиентов=нет",
      "- Протоколировать изменения БД в ленте событий=да",
      "- Протоколировать расширенные сообщения=нет",
      "- Протоколировать сообщения C2000=нет",
      "- Протоколировать процесс выполнения автоматических действий=нет",
      "- Протоколировать процесс добавления/привязки устройств=нет",
      "- Протоколировать ход проверки карточек взятых вне/снятых в режимное время=нет",
      "- Протоколировать изменения по ХО и идентификаторам=нет",
      "- Протоколировать выполнение АОТ=нет",
      "- Протоколировать обработку изменения состояния каналов связи=нет",
      "- Протоколировать работу подключений Кардо-SDK=нет",
      "- Протоколировать фильтр по правам (МПО)=нет",
      "- Протоколировать поступление сообщения (МПО)=нет",
      "- Протоколировать разбор сообщений (МПО)=нет",
      "- Протоколировать запись в кэш (МПО)=нет",
      "- Протоколировать работу обработчика состояний (МПО)=нет",
      "- Протоколировать неразобранные сообщения (МПО)=нет",
      "- Протоколировать работу подключения c Parsec=0",
      "[GPRS]",
      "- Включить поддержку GPRS=да",
      "- TCP-Порт=50000",
      "- UDP-Порт=10120",
      "- Точка доступа ОПСОС=internet",
      "- Внешний IP-адрес для сервера Кардо=0.0.0.0",
      "[ППВекра-011]",
      "- Период отправки команды \"Установить GPRS соединение на N+1 минут\"=0",
      "- Период опроса состояния приборов=60",
      "- Отключить обработчики сообщений Кардо-МПО=нет",
      "[Сервер Кардо-SDK]",
      "- Создавать сервер для подключения нижестоящих ЦМ=нет",
      "- Порт сервера=0",
      "[Клиент Кардо-SDK]",
      "- Подключаться к вышестоящему ЦМ \"ЛОРИС\"=нет",
      "- IP-адрес для подключения к ЦМ=",
      "- Номер порта для подключения к ЦМ=0",
      "- Имя=",
      "- Пароль=",
      "[БРЕНК]",
      "- Включить подключение=нет",
      "- URL-адрес сервера=",
      "- Токен=",
      "- URL-адрес для обратных вызовов=",
      "- Порт обработчика обратных вызовов=0",
      "- Формат данных=1",
      "[SIEM]",
      "- Включить подключение=нет",
      "- Порт=0",
      "- Имя пользователя=",
      "- Пароль=",
      "[Parsec]",
      "- URL-адрес сервера=",
      "- Организация=",
      "- Имя пользователя=",
      "- Пароль=",
      "- URL-адрес для обратных вызовов=",
      "- Порт обработчика обратных вызовов=0",
      "- Пользовательское поле для должности сотрудника=",
      "- Пользовательское поле для признака увольнения сотрудника=",
      "- Период проверки событий истории (мин.)=60",
      "[OLVASH]",
      "- Включить подключение=нет",
      "- URL-адрес для отправки тревог=",
      "- URL-адрес для отправки объектов=",
      "- Регион=0",
  };
  EXPECT_EQ(Listing(*fCfg), expected);
}

}  // namespace
}  // namespace qardoa::krn
