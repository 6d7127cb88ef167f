#include "kernel/types/transport_results.h"

#include <algorithm>
#include <string_view>

#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

struct TResultText {
  std::int32_t Code;
  std::string_view Text;
};

constexpr TResultText kRavixTexts[] = {
    {-999, "Аварийное завершение функции модуля ravix"},
    {-116, "Авария связи"},
    {-114, "Длина программы > 14000 байт"},
    {-113, "Длина программы = 0 байт"},
    {-112, "Ошибка сравнения загруженной программы"},
    {-111, "Недопустимый адресат"},
    {-110, "Ошибка модификации программы"},
    {-108, "Ошибка конфигурации"},
    {-107, "Ошибка чтения объектовой программы из БД"},
    {-106, "Не выбрана объектовая программа"},
    {-105, "Нет цепочечного адреса"},
    {-104, "Нет данных для выбранного узла дерева"},
    {-103, "Нет дерева конфигурации"},
    {-102, "Устройства нет в локальных таблицах"},
    {-17, "Нет готовности"},
    {-16, "Адресат не найден"},
    {-15, "Обновление этого прибора уже идёт"},
    {-14, "Несовпадение хеша файла"},
    {-13, "Файл занят"},
    {-12, "Такого файла нет"},
    {-11, "Такой файл уже есть"},
    {-10, "Неправильный формат"},
    {-9, "Неверная длина"},
    {-8, "Ошибка отправки"},
    {-7, "Нет соединения"},
    {-6, "Неверный параметр"},
    {-5, "Неверный порт"},
    {-4, "Превышено время ожидания"},
    {-3, "Недостаточно ресурсов"},
    {-2, "Недостаточно памяти"},
    {-1, "Неизвестная ошибка"},
    {0, "Успешное завершение"},
    {128, "Нет готовности"},
    {129, "Недопустимый код команды"},
    {130, "Попытка повторного подключения"},
    {131, "Ещё не подключены или уже отключились"},
    {132, "Недопустимый номер узла"},
    {133, "Недопустимый адресат"},
    {134, "Недопустимый размер"},
    {135, "Такой узел уже есть"},
    {136, "Такой Ид адресата уже есть"},
    {138, "Отказано в доступе"},
    {139, "Буфер приёмника пуст"},
    {140, "Неверная последовательность"},
    {141, "Недостаточно ресурсов"},
    {142, "Не установлен драйвер"},
    {143, "Таймаут ответа"},
    {144, "Недопустимая команда"},
    {145, "Не найден БС"},
    {146, "Отказ коммутатора"},
    {147, "Нет готовности контроллера"},
    {148, "Ошибка контрольной суммы"},
    {149, "Контроллер занят"},
    {255, "Недопустимая ошибка"},
};

constexpr std::string_view kRavixupTexts[] = {
    "RAVIXUP_ERROR",
    "RAVIXUP_ERROR_NO_MEMORY",
    "RAVIXUP_ERROR_MAXIMUM_FILES",
    "RAVIXUP_ERROR_TIMEOUT",
    "RAVIXUP_ERROR_INVALID_PORT",
    "RAVIXUP_ERROR_INVALID_PARAMETER",
    "RAVIXUP_ERROR_NOT_CONNECTED",
    "RAVIXUP_ERROR_CANNOT_TRANSMIT",
    "RAVIXUP_ERROR_INVALID_SIZE",
    "RAVIXUP_ERROR_INVALID_FORMAT",
    "RAVIXUP_ERROR_FILE_EXISTS",
    "RAVIXUP_ERROR_FILE_NOT_EXIST",
    "RAVIXUP_ERROR_FILE_BUSY",
    "RAVIXUP_ERROR_CRC",
    "RAVIXUP_ERROR_UPDATE_EXISTS",
    "RAVIXUP_ERROR_DEVICE_NOT_FOUND",
    "RAVIXUP_ERROR_DEVICE_NOT_READY",
};

constexpr std::string_view kCsConfigTexts[] = {
    "Неизвестная ошибка",
    "Неверный параметр",
    "Нет доступа к файлу",
    "Не удалось открыть файл",
    "Ошибка чтения/записи",
};

}  // namespace

std::string KrnRavixResultToStr(std::int32_t Result) {
  const std::int32_t code = Result == 0xFFFF ? -1 : Result;
  const auto* found = std::find_if(std::begin(kRavixTexts), std::end(kRavixTexts),
                                   [code](const TResultText& Entry) { return Entry.Code == code; });
  if (found != std::end(kRavixTexts)) return std::string(found->Text);
  return TextWithNumber("Неизвестная ошибка #", Result);
}

bool KrnCheckRavixSendResult(std::int32_t Result, std::uint32_t& Flags, bool CommandMode,
                             bool Strict) {
  Flags = 0;
  if (Strict) return Result == 0;
  if (!CommandMode) return Result == 0 || Result == 148 || Result == 149;
  if (Result == 0) return true;
  if (Result == -7 || Result == 128 || Result == 133 || Result == 143) Flags |= kRavixSendRetry;
  return false;
}

std::string KrnRavixupResultToStr(std::int32_t Result) {
  if (Result >= 0) return {};
  if (Result >= -17) return std::string(kRavixupTexts[-Result - 1]);
  return TextWithNumber("ErrCode = ", Result);
}

std::string KrnCsConfigResultToStr(std::int32_t Result) {
  if (Result >= 0 || Result < -5) return {};
  return std::string(kCsConfigTexts[-Result - 1]);
}

}  // namespace qardoa::krn
