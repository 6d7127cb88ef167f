#include "kernel/core/host_check.h"

#include <algorithm>
#include <cctype>

#include "framework/base/format.h"
#include "framework/text/text_case.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/this_computer.h"

namespace qardoa::krn {
namespace {

std::string HostLower(std::string_view Text) {
  std::string lower(Text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string HostAddressText(const std::vector<std::string>& Addresses) {
  std::string text;
  for (const std::string& address : Addresses) {
    if (!text.empty()) text += ", ";
    text += address;
  }
  return Addresses.size() > 1 ? "{" + text + "}" : text;
}

}  // namespace

THostCheckEnv SystemHostCheckEnv() {
  THostCheckEnv env;
  env.HostName = [] { return GetHostNameStr(); };
  env.Addresses = [] {
    std::vector<std::string> addresses;
    GetLocalIPAddresses(addresses);
    return addresses;
  };
  env.Sleep = [](std::int32_t Ms) { KrnSleep(Ms); };
  return env;
}

std::int32_t CheckKernelHost(const std::string& ServerHost, std::int32_t ServerPort, const THostCheckEnv& Env,
                             std::uint32_t& Address) {
  Address = 0;
  KrnLogInfo("Проверяем соответствие текущего компьютера и параметров ядра из файла конфигурации...");
  KrnLogInfo(Format("Параметры для запуска ядра: Компьютер - \"%s\",Порт - %d", ServerHost, ServerPort));
  const std::string host(TrimBlanks(ServerHost));
  const std::string upper = UpperCaseText(host);
  const std::string lower = HostLower(host);
  std::int32_t attempts = kHostCheckAttempts;
  bool waited = false;
  for (bool first = true;; first = false) {
    const std::string hostName = Env.HostName();
    const std::vector<std::string> addresses = Env.Addresses();
    const std::string addressText = HostAddressText(addresses);
    if (first) KrnLogInfo(Format("Текущий компьютер \"%s\", IP-адрес \"%s\"", hostName, addressText));
    if (upper == "LOCALHOST" || upper == "127.0.0.1") {
      KrnLogInfo("Для данного компьютера указан локальный IP-адрес, пропускаем проверку соответствия конфигурации...");
      return kHostCheckPassed;
    }
    bool match = lower == HostLower(hostName);
    std::int32_t loopbacks = 0;
    for (const std::string& address : addresses) {
      if (address == host) match = true;
      if (address == "127.0.0.1" || address == "0.0.0.0") ++loopbacks;
    }
    if (match) {
      if (waited) KrnLogInfo("Успешное завершение инициализации сетевого окружения.");
      KrnLogInfo("Параметры ядра из файла конфигурации соответствуют текущему компьютеру.");
      Address = Str2IPaddressRev(host);
      return kHostCheckPassed;
    }
    const bool networkReady = !addresses.empty() && loopbacks == 0;
    if (networkReady || attempts - 1 < 1) break;
    --attempts;
    if (attempts == kHostCheckAttempts - 1) {
      KrnLogInfo(Format("IP-адрес %s для компьютера \"%s\" не соответствует указанному в конфигурации %s.",
                        addressText, hostName, host));
      KrnLogInfo("Вероятная причина - выполняется инициализация сетевого окружения.");
    }
    KrnLogInfo(Format("Ожидаем завершение инициализации сетевого окружения - попытка %d из %d",
                      kHostCheckAttempts - attempts, kHostCheckAttempts));
    Env.Sleep(kHostCheckWaitMs);
    waited = true;
  }
  KrnLogInfo("Параметры ядра из файла конфигурации не соответствуют текущему компьютеру.");
  return kHostCheckMismatch;
}

}  // namespace qardoa::krn
