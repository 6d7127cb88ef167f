// The channel and integration groups of the kernel's settings, one list per group in the
// order its keys are read and written. Each entry is
//   X(type, property, default, key, old key, display label)
// and gives the field "f" + property with a read-only property of the property's name. An
// empty old key: the old layout had none; an empty label: the listing leaves it out.
#pragma once

#define KRN_GPSMODELS_SETTINGS(X)                                          \
  X(Bool, GPSModelsUse, false, "Use", "Load GPS Models", "")              \
  X(Text, GPSModelsFilename, "Default.mdl", "Filename", "File Name GPS Models", "")

#define KRN_GPRS_SETTINGS(X)                                                                 \
  X(Bool, GPRSEnabled, true, "Enabled", "AutoStart", "Включить поддержку GPRS")             \
  X(Int, GPRSTCPPort, 50000, "TcpPort", "Port", "TCP-Порт")                                 \
  X(Int, GPRSUDPPort, 10120, "UdpPort", "UDPPort", "UDP-Порт")                              \
  X(Text, GPRSAPN, "internet", "APN", "INET", "Точка доступа ОПСОС")                        \
  X(Text, GPRSIP, "0.0.0.0", "IP", "IP", "Внешний IP-адрес для сервера Кардо")              \
  X(Text, GPRSDefaultDeviceKey, "", "DefaultDeviceKey", "", "")                             \
  X(Int, GPRSDefaultAnswerTimeout, 0, "DefaultAnswerTimeout", "", "")

#define KRN_PPVEKRA011_SETTINGS(X)                                                       \
  X(Int, PPVekra011RequestConnectionTimeout, 0, "RequestConnectionTimeout",             \
    "Time Request GSM11",                                                                \
    "Период отправки команды \"Установить GPRS соединение на N+1 минут\"")               \
  X(Int, PPVekra011RequestStateTimeout, 60, "RequestStateTimeout",                      \
    "Time Request State GSM11", "Период опроса состояния приборов")                      \
  X(Bool, PPVekra011StrictOwnHandler, false, "StrictOwnHandler",                        \
    "Use GPS handler ONLY for 011", "Отключить обработчики сообщений Кардо-МПО")

#define KRN_IRZSERVER_SETTINGS(X)                                                   \
  X(Bool, IRZServerEnabled, false, "Enabled", "IRZ_CreateServer",                  \
    "Создавать сервер для подключения нижестоящих ЦМ")                             \
  X(Int, IRZServerPort, 0, "Port", "IRZ_Server_Port", "Порт сервера")

#define KRN_IRZCLIENT_SETTINGS(X)                                                          \
  X(Bool, IRZClientEnabled, false, "Enabled", "IRZ_ConnectToServer",                      \
    "Подключаться к вышестоящему ЦМ \"ЛОРИС\"")                                           \
  X(Text, IRZClientHost, "", "Host", "IRZ_Server", "IP-адрес для подключения к ЦМ")       \
  X(Int, IRZClientPort, 0, "Port", "IRZ_Port", "Номер порта для подключения к ЦМ")        \
  X(Text, IRZClientUsername, "", "Username", "IRZ_Login", "Имя")                          \
  X(Text, IRZClientPassword, "", "Password", "IRZ_Password", "Пароль")

#define KRN_VIDEO_SETTINGS(X) \
  X(Bool, VideoEnableAlarmAutoshow, false, "EnableAlarmAutoshow", "Auto Show Camera", "")

#define KRN_VIDEODOMINATION_SETTINGS(X)                                                        \
  X(Bool, VideoDominationEnabled, false, "Enabled", "Video AutoStart", "")                    \
  X(Text, VideoDominationHost, "localhost", "Host", "Domination Client Host", "")             \
  X(Int, VideoDominationPort, 8765, "Port", "Domination Client Port", "")                     \
  X(Text, VideoDominationUsername, "root", "Username", "Domination Client Login", "")         \
  X(Text, VideoDominationPassword, "", "Password", "Domination Client Pswrd", "")

#define KRN_BRENQ_SETTINGS(X)                                                             \
  X(Bool, BRENQEnabled, false, "Enabled", "", "Включить подключение")                    \
  X(Text, BRENQHost, "", "Host", "", "URL-адрес сервера")                                \
  X(Text, BRENQToken, "", "Token", "", "Токен")                                          \
  X(Text, BRENQCallbackURL, "", "CallbackURL", "", "URL-адрес для обратных вызовов")     \
  X(Int, BRENQCallbackPort, 0, "CallbackPort", "", "Порт обработчика обратных вызовов")  \
  X(Int, BRENQTextFormat, 1, "TextFormat", "", "Формат данных")

#define KRN_SIEM_SETTINGS(X)                                            \
  X(Bool, SIEMEnabled, false, "Enabled", "", "Включить подключение")   \
  X(Int, SIEMPort, 0, "Port", "", "Порт")                              \
  X(Text, SIEMUsername, "", "Username", "", "Имя пользователя")        \
  X(Text, SIEMPassword, "", "Password", "", "Пароль")

// AlarmURL and ObjectURL default to what an earlier single-address key, ServerURL, implies
// (read by the group's own reader).
#define KRN_OLVASH_SETTINGS(X)                                                          \
  X(Bool, OLVASHEnabled, false, "Enabled", "", "Включить подключение")                 \
  X(Text, OLVASHAlarmURL, "", "AlarmURL", "", "URL-адрес для отправки тревог")         \
  X(Text, OLVASHObjectURL, "", "ObjectURL", "", "URL-адрес для отправки объектов")     \
  X(Int, OLVASHRegion, 0, "Region", "", "Регион")                                      \
  X(Int, OLVASHConnectTimeout, 0, "ConnectTimeout", "", "")                            \
  X(Int, OLVASHResetErrcount, 10, "ResetErrcount", "", "")

#define KRN_PARSEC_SETTINGS(X)                                                               \
  X(Text, ParsecHost, "", "Host", "", "URL-адрес сервера")                                  \
  X(Text, ParsecOrg, "", "Org", "", "Организация")                                          \
  X(Text, ParsecLogin, "", "Login", "", "Имя пользователя")                                 \
  X(Text, ParsecPassword, "", "Password", "", "Пароль")                                     \
  X(Text, ParsecCallbackURL, "", "CallbackURL", "", "URL-адрес для обратных вызовов")       \
  X(Int, ParsecCallbackPort, 0, "CallbackPort", "", "Порт обработчика обратных вызовов")    \
  X(Text, ParsecUserFieldJob, "", "UserFieldJob", "",                                       \
    "Пользовательское поле для должности сотрудника")                                       \
  X(Text, ParsecUserFieldSack, "", "UserFieldSack", "",                                     \
    "Пользовательское поле для признака увольнения сотрудника")                             \
  X(Int, ParsecPeriodCheckHistory, 60, "PeriodCheckHistory", "",                            \
    "Период проверки событий истории (мин.)")
