#include "kernel/types/device_texts.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kAnyLow = INT_MIN;
constexpr std::int32_t kAnyHigh = INT_MAX;

// One model's entry for the variants VariantLo..VariantHi; the first entry of a model that
// covers the variant wins, so each model's default comes last.
struct TDevModelEntry {
  std::int32_t Model;
  std::int32_t VariantLo;
  std::int32_t VariantHi;
  std::string_view ShortName;
  std::string_view FullName;
};

constexpr TDevModelEntry kDevModels[] = {
    {402, kAnyLow, kAnyHigh, "Б-402", "Блок Б-402"},
    {834, kAnyLow, kAnyHigh, "Б-834", "Блок Б-834"},
    {902, kAnyLow, kAnyHigh, "Б-902", "Блок Б-902"},
    {905, kAnyLow, kAnyHigh, "Б-905", "Блок Б-905"},
    {912, kAnyLow, kAnyHigh, "Б-905", "Блок Б-905"},
    {913, 1, 1, "Б-913/1-3", "Блок Б-913 (исп. 1-3)"},
    {913, 3, 3, "Б-913/1-3", "Блок Б-913 (исп. 1-3)"},
    {913, 4, 4, "Б-913/4", "Блок Б-913 (исп. 4)"},
    {913, 5, 5, "Б-913/5", "Блок Б-913 (исп. 5)"},
    {913, 6, kAnyHigh, "Б-913/Н", "Блок Б-913 (исп. новые)"},
    {913, kAnyLow, -1, "Б-913/Н", "Блок Б-913 (исп. новые)"},
    {913, kAnyLow, kAnyHigh, "Б-913", "Блок Б-913"},
    {915, kAnyLow, kAnyHigh, "Б-915", "Блок Б-915"},
    {916, kAnyLow, kAnyHigh, "Б-916", "Блок Б-916"},
    {1025, 2, 2, "Б-1025/2", "Блок Б-1025 (исп. 2)"},
    {1025, 3, 3, "Б-1025/3", "Блок Б-1025 (исп. 3)"},
    {1025, 4, 4, "Б-1025/4", "Блок Б-1025 (исп. 4)"},
    {1025, 5, 5, "Б-1025/5", "Блок Б-1025 (исп. 5)"},
    {1025, 6, 6, "Б-1025/6", "Блок Б-1025 (исп. 6)"},
    {1025, kAnyLow, kAnyHigh, "Б-1025", "Блок Б-1025"},
    {1026, 2, 2, "Б-1026/2", "Блок Б-1026 (исп. 2)"},
    {1026, 3, 3, "Б-1026/3", "Блок Б-1026 (исп. 3)"},
    {1026, 5, 5, "Б-1026/5", "Блок Б-1026 (исп. 5)"},
    {1026, 7, 7, "Б-1026/7", "Блок Б-1026 (исп. 7)"},
    {1026, 9, 9, "Б-1026/9", "Блок Б-1026 (исп. 9)"},
    {1026, kAnyLow, kAnyHigh, "Б-1026", "Блок Б-1026"},
    {1027, 0, 0, "Б-1027/0", "Блок Б-1027 (исп. 0)"},
    {1027, 1, 1, "Б-1027/1", "Блок Б-1027 (исп. 1)"},
    {1027, 2, 2, "Б-1027/2", "Блок Б-1027 (исп. 2)"},
    {1027, 3, 3, "Б-1027/3", "Блок Б-1027 (исп. 3)"},
    {1027, 6, 6, "Б-1027/6", "Блок Б-1027 (исп. 6)"},
    {1027, kAnyLow, kAnyHigh, "Б-1027", "Блок Б-1027"},
    {1028, 1, 1, "Б-1028/1", "Блок Б-1028 (исп. 1)"},
    {1028, 2, 2, "Б-1028/2", "Блок Б-1028 (исп. 2)"},
    {1028, 8, 8, "Б-1028/8", "Блок Б-1028 (исп. 8)"},
    {1028, kAnyLow, kAnyHigh, "Б-1028", "Блок Б-1028"},
    {1029, kAnyLow, kAnyHigh, "Б-1029", "Блок Б-1029"},
    {1030, 1, 1, "Б-1030/1", "Блок Б-1030 (исп. 1)"},
    {1030, 7, 7, "Б-1030/7", "Блок Б-1030 (исп. 7)"},
    {1030, 8, 8, "Б-1030/8", "Блок Б-1030 (исп. 8)"},
    {1030, kAnyLow, kAnyHigh, "Б-1030", "Блок Б-1030"},
    {1032, kAnyLow, kAnyHigh, "Б-1027/6", "Блок Б-1032"},
    {1033, 0, 0, "Б-1033/0", "Блок Б-1033 (исп. 0)"},
    {1033, 1, 1, "Б-1033/1", "Блок Б-1033 (исп. 1)"},
    {1033, 2, 2, "Б-1033/2", "Блок Б-1033 (исп. 2)"},
    {1033, 6, 7, "Б-1033/6-7", "Блок Б-1033 (исп. 6-7)"},
    {1033, kAnyLow, kAnyHigh, "Б-1033", "Блок Б-1033"},
    {1041, 0, 0, "Б-1041/0", "Блок Б-1041 (исп. 0)"},
    {1041, 1, 1, "Б-1041/1-3", "Блок Б-1041 (исп. 1-3)"},
    {1041, 3, 3, "Б-1041/1-3", "Блок Б-1041 (исп. 1-3)"},
    {1041, 2, 2, "Б-1041/2", "Блок Б-1041 (исп. 2)"},
    {1041, 4, 4, "Б-1041/4", "Блок Б-1041 (исп. 4)"},
    {1041, 7, 7, "Б-1041/7", "Блок Б-1041 (исп. 7)"},
    {1041, 8, 8, "Б-1041/8", "Блок Б-1041 (исп. 8)"},
    {1041, kAnyLow, kAnyHigh, "Б-1041", "Блок Б-1041"},
    {1042, 8, 8, "Б-1042/8", "Блок Б-1042 (исп. 8)"},
    {1042, kAnyLow, kAnyHigh, "Б-1042", "Блок Б-1042"},
    {1043, 0, 0, "Б-1043/0", "Блок Б-1043 (исп. 0)"},
    {1043, 1, 1, "Б-1043/1", "Блок Б-1043 (исп. 1)"},
    {1043, 2, 2, "Б-1043/2", "Блок Б-1043 (исп. 2)"},
    {1043, 3, 3, "Б-1043/3", "Блок Б-1043 (исп. 3)"},
    {1043, 6, 6, "Б-1043/6", "Блок Б-1043 (исп. 6)"},
    {1043, kAnyLow, kAnyHigh, "Б-1043", "Блок Б-1043"},
    {1044, kAnyLow, kAnyHigh, "Б-1044", "Блок Б-1044"},
    {1045, kAnyLow, kAnyHigh, "Б-1045", "Блок Б-1045"},
    {1073, 1, 1, "Б-1043/0", "Блок Б-1043 (исп. 0)"},
    {1073, 2, 2, "Б-1043/1", "Блок Б-1043 (исп. 1)"},
    {1073, 3, 3, "Б-1043/2", "Блок Б-1043 (исп. 2)"},
    {1073, 7, 7, "Б-1043/6", "Блок Б-1043 (исп. 6)"},
    {1073, kAnyLow, kAnyHigh, "Б-1043", "Блок Б-1043"},
    {1141, 0, 0, "Б-1141/0", "Блок Б-1141 (исп. 0)"},
    {1141, 1, 1, "Б-1141/1", "Блок Б-1141 (исп. 1)"},
    {1141, kAnyLow, kAnyHigh, "Б-1141", "Блок Б-1141"},
    {1154, kAnyLow, kAnyHigh, "Б-1154", "Блок Б-1154"},
    {1289, 3, 3, "Б-1289/3", "Блок Б-1289 (исп. 3)"},
    {1289, 4, 4, "Б-1289/4", "Блок Б-1289 (исп. 4)"},
    {1289, 6, 6, "Б-1289/6", "Блок Б-1289 (исп. 6)"},
    {1289, 7, 7, "Б-1289/7", "Блок Б-1289 (исп. 7)"},
    {1289, kAnyLow, kAnyHigh, "Б-1289", "Блок Б-1289"},
    {1296, 8, 8, "Б-1296/8", "Блок Б-1296 (исп. 8)"},
    {1296, kAnyLow, kAnyHigh, "Б-1296", "Блок Б-1296"},
    {1297, 0, 0, "Б-1297/0", "Блок Б-1297 (исп. 0)"},
    {1297, 1, 1, "Б-1297/1", "Блок Б-1297 (исп. 1)"},
    {1297, 2, 2, "Б-1297/2", "Блок Б-1297 (исп. 2)"},
    {1297, 3, 3, "Б-1297/3", "Блок Б-1297 (исп. 3)"},
    {1297, kAnyLow, kAnyHigh, "Б-1297", "Блок Б-1297"},
    {1298, kAnyLow, kAnyHigh, "Б-1298", "Блок Б-1298"},
    {1300, 0, 0, "Б-1300/0", "Блок Б-1300 (исп. 0)"},
    {1300, 1, 1, "Б-1300/1", "Блок Б-1300 (исп. 1)"},
    {1300, 2, 2, "Б-1300/2", "Блок Б-1300 (исп. 2)"},
    {1300, kAnyLow, kAnyHigh, "Б-1300", "Блок Б-1300"},
    {1314, 0, 0, "Б-1314/0", "Блок Б-1314 (исп. 0)"},
    {1314, 1, 1, "Б-1314/1", "Блок Б-1314 (исп. 1)"},
    {1314, kAnyLow, kAnyHigh, "Б-1314", "Блок Б-1314"},
    {1316, 1, 1, "Б-1316/1", "Блок Б-1316 (исп. 1)"},
    {1316, kAnyLow, kAnyHigh, "Б-1316", "Блок Б-1316"},
    {1318, kAnyLow, kAnyHigh, "Б-1318", "Блок Б-1318"},
    {1320, 1, 1, "Б-1320/1", "Блок Б-1320 (исп. 1)"},
    {1320, 4, 4, "Б-1320/4", "Блок Б-1320 (исп. 4)"},
    {1320, kAnyLow, kAnyHigh, "Б-1320", "Блок Б-1320"},
    {1321, kAnyLow, kAnyHigh, "Б-1321", "Блок Б-1321"},
    {1330, 2, 2, "Б-1330/2", "Блок Б-1330 (исп. 2)"},
    {1330, 3, 3, "Б-1330/3", "Блок Б-1330 (исп. 3)"},
    {1330, 4, 4, "Б-1330/4", "Блок Б-1330 (исп. 4)"},
    {1330, 5, 5, "Б-1330/5", "Блок Б-1330 (исп. 5)"},
    {1330, kAnyLow, kAnyHigh, "Б-1330", "Блок Б-1330"},
    {1336, kAnyLow, kAnyHigh, "Б-1336", "Блок Б-1336"},
    {1337, kAnyLow, kAnyHigh, "Б-1337", "Блок Б-1337"},
    {1344, 2, 2, "Б-1344/2", "Блок Б-1344 (исп. 2)"},
    {1344, 3, 3, "Б-1344/3", "Блок Б-1344 (исп. 3)"},
    {1344, 4, 4, "Б-1344/4", "Блок Б-1344 (исп. 4)"},
    {1344, 6, 6, "Б-1344/6", "Блок Б-1344 (исп. 6)"},
    {1344, 7, 7, "Б-1344/7", "Блок Б-1344 (исп. 7)"},
    {1344, kAnyLow, kAnyHigh, "Б-1344", "Блок Б-1344"},
    {1345, kAnyLow, kAnyHigh, "Б-1345", "Блок Б-1345"},
    {1346, 2, 2, "Б-1346/2", "Блок Б-1346 (исп. 2)"},
    {1346, kAnyLow, kAnyHigh, "Б-1346", "Блок Б-1346"},
    {1347, kAnyLow, kAnyHigh, "Б-1300/1", "Блок Б-1347"},
    {1369, 2, 2, "Б-1369/2", "Блок Б-1369 (исп. 2)"},
    {1369, kAnyLow, kAnyHigh, "Б-1369", "Блок Б-1369"},
};

std::string HexModelVariant(std::int32_t Model, std::int32_t Variant) {
  char text[32];
  std::snprintf(text, sizeof text, "%x.%x", static_cast<unsigned>(Model),
                static_cast<unsigned>(Variant));
  return text;
}

std::string CodeOrDefault(std::span<const TCodeText> Table, std::int32_t Code,
                          std::string_view Default) {
  for (const TCodeText& entry : Table) {
    if (static_cast<std::int64_t>(entry.Code) == Code) return std::string(entry.Text);
  }
  return std::string(Default);
}

constexpr TCodeText kLoopStateTexts[] = {
    {0, "КЗ на землю"},
    {1, "Дым"},
    {2, "Норма"},
    {3, "Пожар"},
    {4, "Обрыв"},
    {5, "КЗ на +"},
    {6, "Не норма"},
    {7, "Авария"},
    {8, "Сработка1 шлейфа с контролем"},
    {9, "Сработка2 шлейфа с контролем"},
    {10, "Авария/взят"},
    {11, "Авария/тревога"},
    {14, "Отсутствует"},
    {15, "Неизвестное состояние"},
};

constexpr TCodeText kRadioSourceTexts[] = {
    {17, "Ладога БРШС-РК-485"},
    {18, "Основная батарея Ладога БРШС-РК-485"},
    {19, "Резервная батарея Ладога БРШС-РК-485"},
    {25, "Основная батарея устройства Ладога-РК/Кардо"},
    {26, "Резервная батарея устройства Ладога-РК/Кардо"},
    {27, "прочие неисправности устройства Ладога-РК/Кардо"},
    {32, "Астра-РИ-M-РПУ"},
    {33, "Основная батарея Астра-РИ-M-РПУ"},
    {34, "Резервная батарея Астра-РИ-M-РПУ"},
    {35, "Блокирование радиоэфира Астра-РИ-M-РПУ"},
    {40, "Астра-РИ-M-РР"},
    {41, "Основная батарея Астра-РИ-M-РР"},
    {42, "Резервная батарея Астра-РИ-M-РР"},
    {48, "Извещатель Астра-РИ-M-РПУ"},
    {49, "Основная батарея извещателя Астра-РИ-M-РПУ"},
    {50, "Резервная батарея извещателя Астра-РИ-M-РПУ"},
    {51, "прочие неисправности извещателя Астра-РИ-M-РПУ"},
    {56, "Устройство Астра-РИ-M-РТР"},
    {57, "Основная батарея устройства Астра-РИ-M-РТР"},
    {58, "Резервная батарея устройства Астра-РИ-M-РТР"},
    {59, "прочие неисправности устройства Астра-РИ-M-РТР"},
};

constexpr TCodeText kRadioDeviceTexts[] = {
    {0, "Извещатель Ладога-РК/Кардо"},
    {32, "Извещатель Ладога-РК/Кардо"},
    {64, "Извещатель Ладога-РК/Кардо"},
    {96, "Оповещатель Ладога-РК"},
    {128, "Пульт выносной Ладога-РК"},
    {160, "Сигнализатор Ладога-РК"},
    {235, "Ретранслятор Ладога-РК"},
};

constexpr TCodeText kSkdCmdTexts[] = {
    {11, "Установка переменной"},
    {14, "Установка времени"},
    {32, "Запись ключа"},
    {33, "Удаление ключа"},
    {34, "Чтение ключа"},
    {35, "Очистка таблицы ключей"},
    {36, "Изменение ключа"},
    {37, "Получение количества ключей"},
    {38, "Чтение первого ключа"},
    {39, "Чтение следующего ключа"},
    {40, "Запись ключа с параметрами"},
    {48, "Добавление врем. зоны"},
    {49, "Удаление врем. зоны"},
    {50, "Чтение врем. зоны"},
    {51, "Удаление всех врем. зон"},
    {52, "Добавление врем. интервала"},
    {64, "Добавление праздника"},
    {65, "Удаление праздника"},
    {66, "Очистка таблицы праздников"},
    {72, "Полная очистка контроллера"},
};

constexpr TCodeText kSkdErrorTexts[] = {
    {190, "Врем. зона не найдена"},
    {191, "Врем. зона уже существует"},
    {198, "Неисправность энергонезависимой памяти"},
    {199, "Неисправность энергонезависимой памяти"},
    {200, "Неисправность энергонезависимой памяти"},
    {201, "Неисправность энергонезависимой памяти "},
    {202, "Неисправность энергонезависимой памяти"},
    {203, "Неисправность энергонезависимой памяти"},
    {204, "Неисправность энергонезависимой памяти"},
    {223, "Отсутствие связи с хостом"},
    {236, "Ключ уже существует"},
    {237, "Ключ не найден"},
    {238, "Нет свободного места"},
    {239, "Ошибка сохранения записи"},
    {242, "Два раза приложен одинаковый ключ"},
    {243, "Таймаут ожидания чтения второго ключа"},
    {244, "Ошибка направления второго ключа"},
    {245, "Неисправность датчиков шлагбаума"},
    {246, "Неисправность датчиков турникета"},
    {247, "Недопустимая длина команды"},
    {248, "Код ошибки датчиков"},
    {249, "Неверный номер сессии запроса"},
    {250, "Неправильное направление"},
    {251, "Ошибка сенсора 2"},
    {252, "Таймаут второго датчика"},
    {253, "Таймаут первого датчика"},
    {254, "Доступ запрещен"},
    {255, "Таймаут обработки запроса на проход"},
};

constexpr TCodeText kConfigCmdTexts[] = {
    {10, "Получить параметр"},
    {11, "Записать параметр"},
    {12, "Получить параметры"},
    {13, "Записать параметры"},
    {14, "Установить время"},
    {15, "Запросить время"},
    {16, "Установить значения по умолчанию"},
    {17, "Получить версию"},
    {18, "Запросить состояние питания"},
    {19, "Запросить состояние датчика корпуса"},
    {32, "Записать ключ"},
    {34, "Удалить все ключи"},
    {35, "Получить количествово ключей"},
};

constexpr TCodeText kConfigErrorTexts[] = {
    {252, "Доступ на запись ключа запрещен"},
    {253, "Неверная длина параметра"},
    {254, "Доступ на запись запрещен"},
    {255, "Неверная длина команды"},
};

constexpr TCodeText kContactIdErrorTexts[] = {
    {246, "Ошибка выполнения самотестирования"},
    {247, "Отсутствует напряжение в линии"},
    {248, "Получатель не отвечает"},
    {249, "Телефонный канал получателя занят"},
    {250, "Отсутствует сигнал \"подтверждения\""},
    {251, "Отсутствует 2-ая фаза сигнала \"приветствия\""},
    {252, "Отсутствует 1-ая фаза сигнала \"приветствия\""},
    {253, "Отсутствует вызывной гудок"},
    {254, "Неверный телефонный номер"},
    {255, "Неверная длина команды"},
};

struct TSkdParam {
  std::uint16_t Number;
  std::int32_t Size;
  std::string_view Name;
};

constexpr TSkdParam kSkdParams[] = {
    {0, 1, "Время ожидания ответа сервера"},
    {1, 1, "Время ожидания первого датчика турникета"},
    {2, 1, "Время ожидания второго датчика турникета"},
    {3, 1, "Время задержки на повторное считывание ключа"},
    {4, 1, "Время ожидания открытия двери"},
    {5, 1, "Время ожидания закрытия двери"},
    {6, 1, "Периодичность отправки сообщения о взломе двери"},
    {7, 1, "Длительность импульсов управления автоматикой турникетов"},
    {8, 1, "Режим обработки запросов на проход"},
    {9, 1, "Тип объекта управления"},
    {10, 1, "Тип считывателя ключей"},
    {11, 1, "Таймаут ожидания команд хоста"},
    {12, 1, "Таймаут сообщения \"НЕИСПРАВНОСТЬ ТУРНИКЕТА\""},
    {13, 1, "Таймаут ожидания сработки датчика проезда"},
    {14, 1, "Таймаут ожидания восстановления датчика проезда"},
    {15, 1, "Длина используемых кодов ключей в системе"},
    {16, 1,
     "Таймаут ожидания прохода при команде \"РАЗРЕШИТЬ ОДНОКРАТНЫЙ ПРОХОД ВЛЕВО(ВПРАВО)\""},
    {17, 1,
     "Время состояния \"ДОСТУП ЗАПРЕЩЕН\" при работе в режиме \"КОНТРОЛЛЕР АВТОПРОЕЗДОВ\""},
    {18, 1,
     "Время ожидания чтения второго ключа при работе в режиме \"КОНТРОЛЛЕР АВТОПРОЕЗДОВ\""},
    {22, 1, "Канал связи (Ethernet или RS-485)"},
    {23, 1, "Длительность сигнала \"ЖЕЛТЫЙ СВЕТОФОР\""},
    {64, 4, "Время"},
    {68, 4, "Относительное время"},
    {79, 1, "Разрешение передачи подтверждениий выполнения команд и ошибок"},
};

constexpr std::string_view kFirmwareStageTexts[] = {
    "Старт загрузки файла",
    "Очистка внешней памяти{отправляем команду}",
    "Очистка внешней памяти{ждём ответ}",
    "Загрузка блока{отправляем команду}",
    "Загрузка блока{ждём ответ}",
    "Копирование во внутреннюю память{отправляем команду}",
    "Копирование во внутреннюю память{ждём ответ}",
};

// The entries of a node's loop value table; raises nothing on a node that holds none.
std::vector<TShleifSettings> ReadShleifEntries(const TKrnConfigTreeNodeRec2& Node) {
  std::vector<TShleifSettings> entries;
  if (Node.State <= 0) return entries;
  const auto* base = reinterpret_cast<const std::uint8_t*>(&Node.ObjInfo);
  constexpr std::size_t kRoom = sizeof(Node.ObjInfo);
  std::int16_t len = 0;
  std::memcpy(&len, base, sizeof len);
  // A stride shorter than an entry or past the room would read outside the node.
  if (len < static_cast<std::int16_t>(sizeof(TShleifSettings))) return entries;
  const std::size_t stride = static_cast<std::size_t>(len);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(Node.State),
                                                  kShleifSettingsMaxEntries);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = i * stride;
    if (at + sizeof(TShleifSettings) > kRoom) break;
    TShleifSettings entry;
    std::memcpy(&entry, base + at, sizeof entry);
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

std::string KrnDevModelToStr(std::int32_t Model, std::int32_t Variant, std::string& FullName,
                             std::int32_t Mode) {
  FullName.clear();
  if (Mode == 0) {
    for (const TDevModelEntry& entry : kDevModels) {
      if (entry.Model == Model && Variant >= entry.VariantLo && Variant <= entry.VariantHi) {
        FullName = entry.FullName;
        return std::string(entry.ShortName);
      }
    }
  }
  return HexModelVariant(Model, Variant);
}

std::string KrnDevModelCodeToStr(std::int32_t Model, std::int32_t Variant) {
  if (Model <= 0) return {};
  std::string full;
  KrnDevModelToStr(Model, Variant, full, 0);
  char code[16];
  std::snprintf(code, sizeof code, "%.4X",
                static_cast<unsigned>(Model * 16 + Variant) & 0xFFFFu);
  return full + " (код изделия " + code + ")";
}

std::size_t KrnDevModelTableSize() {
  std::vector<std::int32_t> models;
  for (const TDevModelEntry& entry : kDevModels) models.push_back(entry.Model);
  std::sort(models.begin(), models.end());
  return static_cast<std::size_t>(std::unique(models.begin(), models.end()) - models.begin());
}

namespace ii_const_3 {
std::string KrnModuleTypeToStr(std::int32_t Type) {
  static constexpr TCodeText kModuleTypes[] = {
      {1, "Охранный"},    {2, "Транзитный"}, {3, "Исполнительный"}, {11, "МР-11"},
      {12, "МР-12"},      {14, "МР-14"},     {32, "Сигнал-20"},     {33, "С2000-КДЛ"},
  };
  for (const TCodeText& entry : kModuleTypes) {
    if (static_cast<std::int64_t>(entry.Code) == Type) return std::string(entry.Text);
  }
  return TextWithNumber("Тип ", Type);
}
}  // namespace ii_const_3

std::string KrnRadioSourceToStr(std::int32_t Source, std::int32_t DeviceCode) {
  if (Source == 24) return CodeOrDefault(kRadioDeviceTexts, DeviceCode, "");
  const std::string text = CodeOrDefault(kRadioSourceTexts, Source, "");
  return text.empty() ? TextWithNumber("Code=", Source) : text;
}

std::string KrnLoopStateToStr(std::int32_t State) {
  const std::string text = CodeOrDefault(kLoopStateTexts, State, "");
  return text.empty() ? TextWithNumber("Код состояния (", State, ")") : text;
}

bool KrnLoopStateIsOffNormal(std::int32_t State) { return State != 2 && State != 14; }

std::int32_t KrnLoopStateToEvent(std::int32_t State, std::string& Text) {
  switch (State) {
    case 2:
      Text.clear();
      return 671;
    case 4:
      Text.clear();
      return 679;
    case 0:
    case 5:
      Text = KrnLoopStateToStr(State);
      return 678;
    case 7:
    case 10:
    case 11:
      Text = KrnLoopStateToStr(State);
      return 674;
    default:
      Text = KrnLoopStateToStr(State);
      return 672;
  }
}

std::string KrnSkdCmdToStr(std::int32_t Code) {
  return CodeOrDefault(kSkdCmdTexts, Code, "Неизвестная команда");
}

std::string KrnSkdErrorToStr(std::int32_t Code) {
  const std::string text = CodeOrDefault(kSkdErrorTexts, Code, "");
  if (!text.empty()) return text;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(Code));
  return std::string("Неизвестный код ошибки (") + hex + ")";
}

std::string KrnConfigCmdToStr(std::int32_t Code) {
  return CodeOrDefault(kConfigCmdTexts, Code, "Неизвестная команда");
}

std::string KrnConfigErrorToStr(std::int32_t Code) {
  return CodeOrDefault(kConfigErrorTexts, Code, "Неизвестная ошибка");
}

std::string KrnContactIdCmdToStr(std::int32_t Code) {
  return Code == 2 ? "Отправка сообщения" : "Неизвестная команда";
}

std::string KrnContactIdErrorToStr(std::int32_t Code) {
  return CodeOrDefault(kContactIdErrorTexts, Code, "Неизвестный код ошибки");
}

std::int32_t KrnSkdParamName(std::uint16_t Number, std::string& Name) {
  for (const TSkdParam& param : kSkdParams) {
    if (param.Number == Number) {
      Name = param.Name;
      return param.Size;
    }
  }
  Name.clear();
  return 0;
}

std::string Krn011StageToStr(std::int32_t Action, std::int32_t Stage) {
  if (Action == atUpdatingFW && Stage >= 0 && Stage < static_cast<std::int32_t>(std::size(kFirmwareStageTexts))) {
    return std::string(kFirmwareStageTexts[Stage]);
  }
  char text[48];
  std::snprintf(text, sizeof text, "m=%d,s=%d", Action, Stage);
  return text;
}

std::vector<TShleifSettings> GetShleifSettings(const TKrnConfigTreeNodeRec2* Node) {
  try {
    if (Node == nullptr) return {};
    return ReadShleifEntries(*Node);
  } catch (const std::exception& E) {
    KrnLogError("GetShleifSettings", E.what());
    return {};
  }
}

bool GetShleif_ByCode(const TKrnConfigTreeNodeRec2* Node, std::int32_t Code,
                      TShleifSettings& Entry) {
  try {
    if (Node == nullptr) return false;
    for (const TShleifSettings& entry : ReadShleifEntries(*Node)) {
      if (entry.CODE == Code) {
        Entry = entry;
        return true;
      }
    }
    return false;
  } catch (const std::exception& E) {
    KrnLogError("GetShleif_ByCode", E.what());
    return false;
  }
}

bool GetShleif_ByAcp(const TKrnConfigTreeNodeRec2* Node, std::int32_t Value,
                     TShleifSettings& Entry) {
  try {
    if (Node == nullptr) return false;
    for (const TShleifSettings& entry : ReadShleifEntries(*Node)) {
      const bool inRange = entry.acp1 >= 0 && entry.acp2 >= 0 && entry.acp1 <= Value &&
                           Value <= entry.acp2;
      const bool exact = entry.acp1 < 0 && entry.acp2 >= 0 && Value == entry.acp2;
      if (inRange || exact) {
        Entry = entry;
        return true;
      }
    }
    return false;
  } catch (const std::exception& E) {
    KrnLogError("GetShleif_ByAcp", E.what());
    return false;
  }
}

std::string GetShliefInf_ByCode(const TKrnConfigTreeNodeRec2* Node, std::int32_t Code,
                                bool Fallback) {
  try {
    TShleifSettings entry;
    if (GetShleif_ByCode(Node, Code, entry)) return entry.Getinf();
    if (!Fallback) return {};
    std::string bits;
    for (int b = 7; b >= 0; --b) bits += ((Code >> b) & 1) != 0 ? '1' : '0';
    return "<значение " + bits + TextWithNumber(" (", Code, ")>");
  } catch (const std::exception& E) {
    KrnLogError("GetShliefInf_ByCode", E.what());
    return {};
  }
}

// pending: Kernel record types and code tables
std::string KrnObjProgramKindToStr(std::int32_t) { return {}; }

}  // namespace qardoa::krn
