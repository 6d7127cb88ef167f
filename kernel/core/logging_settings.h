// The group "dolog" of the kernel's settings: the switches of the kernel's detailed logs,
// in the order the group is read and written. Each entry is
//   X(type, property, default, key, old key, display label)
// and gives the field "f" + property with a read-only property of the property's name.
// MsgHandler and CustChecker are read through the derived properties of TCfg.
#pragma once

#define KRN_DOLOG_SETTINGS(X)                                                                    \
  X(Int, DoLogDOMINATIONv2, 1, "DOMINATIONv2", "DoLogDominationV2",                              \
    "Протоколировать работу модуля Domination V2")                                              \
  X(Bool, DoLogSMP, true, "SMP", "DoLogSmp", "Протоколировать работу модуля Кардо-СМП")          \
  X(Int, DoLogEGTS, 1, "EGTS", "DoLogEgts", "Протоколировать работу модуля EGTS")                \
  X(Int, DoLogMORVIK, 1, "MORVIK", "DoLogMorvik",                                                \
    "Протоколировать работу модуля подключений ПАК МОРВИК")                                     \
  X(Int, DoLogBRENQ, 1, "BRENQ", "DoLogBrenq", "Протоколировать работу модуля БРЕНК")            \
  X(Int, DoLogSIEM, 1, "SIEM", "DoLogSIEM", "Протоколировать работу модуля SIEM")                \
  X(Int, DoLogOLVASH, 1, "OLVASH", "DoLogOLVASH", "Протоколировать работу модуля OLVASH")        \
  X(Bool, DoLogWardex, false, "Wardex", "DoLogWardex",                                           \
    "Протоколировать работу подключений Кардо-Wardex")                                          \
  X(Bool, DoLogMixor, false, "Mixor", "DoLogMixor", "Протоколировать сообщения Mixor")           \
  X(Bool, DoLogDev, false, "Dev", "DoLogDev", "Протоколировать сообщения DEV")                   \
  X(Bool, DoLogReports, false, "Reports", "DoLogReports", "Протоколировать работу отчётов")      \
  X(Bool, DoLogScripts, false, "Scripts", "DoLogScripts", "Протоколировать работу сценариев")    \
  X(Bool, DoLogTimerTasks, false, "TimerTasks", "DoLogTimerTasks",                               \
    "Протоколировать работу планировщика задач")                                                \
  X(Bool, DoLogRAVIX, false, "RAVIX", "DoLogRavix", "Протоколировать работу RAVIX.DLL")          \
  X(Bool, DoLogCorra, false, "Corra", "DoLogCorra", "Протоколировать работу CORRA.DLL")          \
  X(Bool, DoLogAlarm, false, "Alarm", "DoLogAlarm",                                              \
    "Протоколировать информацию о содержимом таблицы тревог")                                   \
  X(Bool, DoLogSarnix, false, "Sarnix", "DoLogSarnix", "Протоколировать сообщения SARNIX")       \
  X(Bool, DoLogGSM, false, "GSM", "DoLogGsm", "Протоколировать сообщения GSM")                   \
  X(Bool, DoLogGPS, false, "GPS", "DoLogGPs", "Протоколировать сообщения GPS")                   \
  X(Int, DoLogQZEPH, 0, "QZEPH", "DoLogQZEPH", "Протоколировать сообщения QZEPH")                \
  X(Int, DoLogDBSnapshots, 0, "DBSnapshots", "DoLogDBSnapshots", "Протоколировать статистику БД") \
  X(Bool, DoLogContactId, false, "ContactId", "DoLogContactId",                                  \
    "Протоколировать работу Contact-ID")                                                        \
  X(Bool, DoLogThreadInfo, false, "ThreadInfo", "DoLogThreadInfo",                               \
    "Протоколировать информацию о потоках")                                                     \
  X(Int, DoLogGSMNotifyLevel, 0, "GSMNotifyLevel", "DoLogGSMNotify",                             \
    "Протоколировать процесс SMS-информирования")                                               \
  X(Int, DoLogUsersRightLevel, 0, "UsersRightLevel", "DoLogUsersRight",                          \
    "Протоколировать работу кэша прав пользователей")                                           \
  X(Bool, DoLogTimeReplyClients, false, "TimeReplyClients", "DoLogTimeReplyClients",             \
    "Протоколировать время отклика клиентов")                                                   \
  X(Bool, DoLogDBChangeToEvents, true, "DBChangeToEvents", "DoLogChangesBDinEvents",             \
    "Протоколировать изменения БД в ленте событий")                                             \
  X(Text, DoLogMsgHandlerText, "False", "MsgHandler", "DoLogExtendedInfo",                       \
    "Протоколировать расширенные сообщения")                                                    \
  X(Bool, DoLogUnknownC2000KDLMessages, false, "UnknownC2000KDLMessages",                        \
    "DoLogUnknownC2000KDLMessages", "Протоколировать сообщения C2000")                          \
  X(Int, DoLogCustCheckerLevel, 0, "CustChecker", "DoLogCustCheckerActivity",                    \
    "Протоколировать процесс выполнения автоматических действий")                               \
  X(Bool, DoLogCustCheckerBinds, false, "CustCheckerBinds", "DoLogBind",                         \
    "Протоколировать процесс добавления/привязки устройств")                                    \
  X(Bool, DoLogCustCheckerAlarms, false, "CustCheckerAlarms", "DoLogCustCheckerGenAlarmTZ",      \
    "Протоколировать ход проверки карточек взятых вне/снятых в режимное время")                 \
  X(Bool, DoLogXoAndKeys, false, "XoAndKeys", "DoLogXoAndKeys",                                  \
    "Протоколировать изменения по ХО и идентификаторам")                                        \
  X(Bool, DoLogAOTStepping, false, "AOTStepping", "DoLogAOTStepping",                            \
    "Протоколировать выполнение АОТ")                                                           \
  X(Bool, DoLogComDevEvents, false, "ComDevEvents", "DoLogComDevEvents",                         \
    "Протоколировать обработку изменения состояния каналов связи")                              \
  X(Bool, DoLogIRZ, false, "IRZ", "IRZ_DoLog", "Протоколировать работу подключений Кардо-SDK")   \
  X(Bool, DoLogClientAllowing, false, "ClientAllowing", "DoLogClientAllowing",                   \
    "Протоколировать фильтр по правам (МПО)")                                                   \
  X(Bool, DoLogMPOOriginMessages, false, "MPOOriginMessages", "DoLogiMPO_OriginMessages",        \
    "Протоколировать поступление сообщения (МПО)")                                              \
  X(Bool, DoLogMPOApplyPatterns, false, "MPOApplyPatterns", "DoLogiMPO_ApplyPatterns",           \
    "Протоколировать разбор сообщений (МПО)")                                                   \
  X(Bool, DoLogMPOPutInCache, false, "MPOPutInCache", "DoLogiMPO_PutInCache",                    \
    "Протоколировать запись в кэш (МПО)")                                                       \
  X(Bool, DoLogMPOStatesHandlerWork, false, "MPOStatesHandlerWork",                              \
    "DoLogiMPO_StatesHandlerWork", "Протоколировать работу обработчика состояний (МПО)")         \
  X(Bool, DoLogMPOUnknownMsgs, false, "MPOUnknownMsgs", "DoLogiMPO_UnknownMsgs",                 \
    "Протоколировать неразобранные сообщения (МПО)")                                            \
  X(Int, DoLogParsec, 0, "Parsec", "", "Протоколировать работу подключения c Parsec")            \
  X(Bool, DoLogPACS, false, "", "DoLogPACS", "Протоколировать сообщения СКУД")                  \
  X(Bool, DoLogCacheReact, false, "CacheReact", "", "")
