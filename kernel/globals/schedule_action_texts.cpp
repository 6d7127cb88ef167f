#include "kernel/globals/schedule_action_texts.h"

#include <exception>

#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

constexpr TCodeText kScheduleTypeList[] = {
    {1, "Ежедневно"},  {2, "Еженедельно"}, {3, "Ежемесячно"}, {4, "Ежегодно"},
    {5, "Периодично"}, {6, "Однократно"},  {7, "Повторно"},   {8, "По команде оператора"},
};
constexpr TDenseCodeTable<1, 8> kScheduleTypes{kScheduleTypeList};

constexpr std::string_view kQueueFailure = "Ошибка добавления в очередь отложенных действий";
constexpr std::string_view kExportFailure = "Ошибка формирования выгрузки";
constexpr std::string_view kExportFileFailure = "Ошибка не удалось создать файл выгрузки";
constexpr std::string_view kExportFolderFailure =
    "Ошибка не удалось получить доступа к директории сохранения выгрузок";

constexpr TCodeText kActionStateList[] = {
    {1, "Передали скрипт на выполнение"},
    {2, "Передали скрипт на выполнение"},
    {3, "Выполнили скрипт"},
    {10, "Передали отчёт на формирование"},
    {11, "Сформировали отчёт"},
    {20, "Передали выгрузку событий СКУД на формирование"},
    {21, "Сформировали выгрузку событий СКУД"},
    {30, "Передали выгрузку списка аварий связи на формирование"},
    {31, "Сформировали выгрузку списка аварий связи"},
    {100, "Неизвестная ошибка"},
    {101, "Нет активного действия"},
    {102, "Неизвестный тип действия"},
    {103, "Выполняется дефрагментация БД"},
    {104, "Пропущено разрешенное время для запуска"},
    {120, "Кэш сценариев не доступен"},
    // The "c" before "ервер" and "ценариев" is Latin, as stored.
    {121, "Не запущен cервер cценариев"},
    {122, "Не найден сценарий"},
    {123, "Ошибка выполнения сценария"},
    {140, "Не найден поток формирования таймерных отчетов"},
    {141, "Не найден отчет"},
    {142, kQueueFailure},
    {143, "Ошибка добавления в очередь на формирование отчетов"},
    {144, "Не найден каталог для сохранения отчета"},
    {145, "Не найден бланк отчета"},
    {146, "Ошибка при формировании отчета"},
    {147, "Ошибка при сохранении отчета"},
    {148, "Таймерные отчеты не поддерживаются"},
    {160, "Не найден поток формирования выборок событий СКУД"},
    {161, "Не найдена зона доступа"},
    {162, kQueueFailure},
    {163, "Ошибка добавления в очередь на формирование выгрузки событий СКУД"},
    {164, "Ошибка отправки на сервер архивов/отчетов"},
    {165, kExportFailure},
    {166, "Ошибка нет поддержки на сервере архивов/отчетов"},
    {167, kExportFileFailure},
    {168, kExportFolderFailure},
    {180, "Не найден поток формирования выборок списка аварий связи"},
    {181, kQueueFailure},
    {182, "Ошибка добавления в очередь на формирование выгрузки списка аварий связи"},
    {183, kExportFailure},
    {184, "Ошибка нет поддержки выгрузки"},
    {185, kExportFileFailure},
    {186, kExportFolderFailure},
    {187, "Ошибка не удалось загрузить библиотеку экспорта выгрузки"},
    {188, "Ошибка версия библиотеки экспорта выгрузки не поддерживается"},
};
constexpr TDenseCodeTable<1, 188> kActionStates{kActionStateList};

struct TMaskWord {
  std::string_view From;
  std::string_view To;
};

// Each replaces its first occurrence only, in this order.
constexpr TMaskWord kMaskWords[] = {
    {"Date: ", ""},     {"allday", "В любой день"}, {"everyday", "В будние дни"},
    {"weekend", "В выходные"}, {"clientdate", ""}, {"Time: ", ""},
    {"from", "с"},      {"to", "до"},
};

}  // namespace

std::string ScheduleTypeName(std::int32_t Kind) {
  return std::string(kScheduleTypes.Find(static_cast<std::uint32_t>(Kind) & 0xFF));
}

std::string ScheduleRunSuffix(std::int32_t Kind) {
  if (Kind == 7) return " Запуск: Повторная попытка.";
  if (Kind == 8) return " Запуск: По команде оператора.";
  return {};
}

std::string TaskThreadModeName(std::int32_t Mode) {
  if (Mode == 1) return "Выполнение задач";
  if (Mode == 2) return "Планирование выполнения задач на завтра";
  return {};
}

std::string ActionTypeName(std::int32_t Code) {
  switch (Code) {
    case 1: return "Запуск сценария";
    case 2: return "Формирование отчёта";
    case 3: return "Выгрузка событий СКУД";
    case 4: return "Выгрузка списка аварий связи";
    default:
      if (Code > 4) return TextWithNumber("Неизвестный тип действия (", Code, ")");
      return {};
  }
}

std::string ActionResultName(std::int32_t Code) {
  switch (Code) {
    case 1: return "Успех";
    case 2: return "Неудача";
    case 3: return "Выполняется";
    default: return {};
  }
}

std::string ActionStateName(std::int32_t Code) {
  try {
    return std::string(kActionStates.Find(static_cast<std::uint32_t>(Code) & 0xFF));
  } catch (const std::exception& e) {
    KrnLogError("ОШИБКА! ResultExecTimerTaskActionToString", e.what());
    return {};
  }
}

std::string parseRequsetMaskDateTime(std::string_view Mask) {
  try {
    std::string text(Mask);
    for (const TMaskWord& word : kMaskWords) {
      const std::size_t at = text.find(word.From);
      if (at != std::string::npos) text.replace(at, word.From.size(), word.To);
    }
    if (text == Mask) return {};
    return text;
  } catch (const std::exception& e) {
    KrnLogError("parseRequsetMaskDateTime", e.what());
    return {};
  }
}

TDateTime getEndPeriodTZ(std::int32_t Hour, std::int32_t Minute) {
  TDateTime time = 0;
  if (!TryEncodeTime(Hour, Minute, 0, 0, time)) {
    KrnLogError("getEndPeriodTZ", "Invalid argument to time encode (" + std::to_string(Hour) +
                                      ":" + std::to_string(Minute) + ")");
    return 0;
  }
  if (Hour == 23 && Minute == 59) return EncodeTime(23, 59, 59, 999);
  return time - 1.0 / static_cast<double>(MSecsPerDay);
}

}  // namespace qardoa::krn
