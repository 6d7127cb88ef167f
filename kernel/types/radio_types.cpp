#include "kernel/types/radio_types.h"

#include <string_view>

#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

// "РТ" is the main radio family, "РС-2" the other radio system, "ПС" the further system.
constexpr TCodeText kComDevList[] = {
    {1, "Ретранслятор РТ"},
    {2, "Приемник РТ-100"},
    {3, "Приемник П-50"},
    {4, "Приемник РТ-250"},
    {5, "Ретранслятор РТ-04"},
    {6, "Группа ретрансляторов РТ (до 5)"},
    {7, "Ретранслятор РТ-240"},
    {9, "Приемник РС-2 / РС-2М"},
    {10, "Приемник ПС-20"},
    {11, "Ретранслятор РС-2"},
    {12, "Объектовые устройства РС-2 / РС-2М"},
    {14, "Ретранслятор РТ-Ф-02"},
    {15, "Приемник ПС-40"},
    {16, "Приемник ПС-60"},
    {17, "Приемник ПС-80"},
    {18, "Приемник ПС-100"},
    {19, "Радиоретранслятор РТ-Р"},
    {20, "Преобразователь 232/485 (Mixor)"},
    {21, "Плата ЛПП"},
    {22, "Плата ЛПЗ"},
    {23, "Плата ЛПС"},
    {24, "Устройство РС-2 исп. А"},
    {25, "Устройство РС-2 исп. Б"},
    {26, "Преобразователь RS232/18 кГц"},
    {27, "База GSM"},
    {28, "База Contact-ID"},
    {29, "Виртуальное УТ"},
    {30, "Ретранслятор РТ-02"},
    {31, "Ретранслятор РТ-03"},
    {32, "Ретранслятор РТ-Ф-03"},
    {33, "???"},
    {34, "Сервер подключений"},
    {35, "Порт UDP"},
    {36, "Порт TCP"},
    {38, "Ретранслятор РТ-120"},
};
constexpr TDenseCodeTable<1, 38> kComDevTexts{kComDevList};

// Systems of the main family are "основной серии", the others "сторонней системы";
// a manual-entry variant follows the system it belongs to.
constexpr TCodeText kStationSystemList[] = {
    {1, "ОП сторонней системы 1"},
    {2, "ОП сторонней системы 2"},
    {3, "ОП сторонней системы 3"},
    {4, "ОП сторонней системы 4"},
    {5, "ОП сторонней системы 4 (ручная)"},
    {6, "ОП сторонней системы 6"},
    {7, "ОК без модификации"},
    {8, "ОК (ручная)"},
    {9, "ОП основной серии 1"},
    {10, "ОП основной серии 2"},
    {11, "ОП основной серии 3"},
    {12, "ОП основной серии 4"},
    {13, "ОП сторонней системы 13"},
    {14, "ОП сторонней системы 13 (ручная)"},
    {15, "ОФИС"},
    {16, "ОП основной серии 5"},
    {17, "ОП основной серии 6"},
    {18, "ОП основной серии 6 (ручная)"},
    {19, "ОП основной серии 7"},
    {20, "ОП основной серии 8"},
    {21, "ОП основной серии 9"},
    {22, "Ретранслятор основной серии"},
    {23, "ОП сторонней системы 23"},
    {24, "ОП сторонней системы 24"},
    {25, "Ретранслятор основной серии (TCP)"},
};
constexpr TDenseCodeTable<1, 25> kStationSystemTexts{kStationSystemList};

constexpr TCodeText kSarnixDeviceList[] = {
    {0, "Неизвестное устройство"},
    {1, "Устройство отсутсвует"},
    {64, "Диспетчер Sarnix"},
    {65, "Плата ЛПП Sarnix"},
    {66, "Плата ЛПЗ-18"},
    {67, "Плата ЛПС (сопряжение с РС-2)"},
    {68, "Ретранслятор РС-2"},
    {69, "Пассивное УО РС-2"},
    {70, "Передатчик П-70"},
    {71, "Передатчик П-71"},
    {72, "Передатчик П-72"},
    {73, "Передатчик П-73"},
    {74, "Передатчик П-74"},
    {75, "УО-2А"},
    {76, "Передатчик П-76"},
    {77, "Передатчик П-77"},
    {78, "Передатчик П-78 (резерв 1)"},
    {79, "Передатчик П-78 (резерв 2)"},
    {80, "Передатчик П-78 (резерв 3)"},
    {90, "Фобос-Тр исп. 1"},
    {91, "Фобос-Тр исп. 2"},
    {92, "Фобос-Тр исп. 3"},
    {93, "Фобос-Тр исп. 4"},
    {94, "Атлас-3"},
    {95, "Атлас-6"},
    {96, "Сигнал-ВК4 исп. 2"},
    {97, "Сигнал-ВК4"},
    {98, "Сигнал-ВК4 исп. 3"},
    {99, "Передатчик П-99"},
};
constexpr TDenseCodeTable<0, 100> kSarnixDeviceTexts{kSarnixDeviceList};

constexpr TCodeText kSarnixFaultList[] = {
    {1, "Нет сигнала от активных(есть ток потребления)"},
    {2, "Сбой синхронизации(неустойчивый канал)"},
    {3, "Неисправность реле ЛПП"},
    {4, "Неисправность приемника ЛПП"},
    {5, "Приемник ЛПЗ вернул неверный адрес"},
    {6, "Неисправность приемника ЛПЗ"},
    {7, "Пропуск телеграммы"},
};
constexpr TDenseCodeTable<1, 7> kSarnixFaultTexts{kSarnixFaultList};

struct TCodePair {
  std::int32_t From;
  std::int32_t To;
};

constexpr TCodePair kSarnixToModel[] = {
    {70, 111}, {71, 112}, {72, 130}, {73, 131}, {74, 120}, {75, 408}, {76, 140},
    {77, 141}, {78, 142}, {79, 143}, {80, 144}, {90, 150}, {91, 151}, {92, 152},
    {93, 153}, {94, 410}, {95, 160}, {96, 401}, {97, 400}, {98, 116}, {99, 422},
};

constexpr TCodePair kModelToSarnix[] = {
    {101, 69}, {103, 91}, {114, 91}, {151, 91}, {407, 91}, {111, 70}, {112, 71},
    {113, 90}, {150, 90}, {420, 90}, {115, 97}, {400, 97}, {116, 98}, {406, 98},
    {117, 94}, {410, 94}, {118, 96}, {401, 96}, {119, 75}, {122, 75}, {120, 74},
    {130, 72}, {131, 73}, {140, 76}, {141, 77}, {142, 78}, {143, 79}, {144, 80},
    {152, 92}, {153, 93}, {160, 95}, {421, 95}, {422, 99},
};

template <std::size_t N>
std::int32_t MapCode(const TCodePair (&Pairs)[N], std::int32_t Code, std::int32_t Default) {
  for (const TCodePair& pair : Pairs) {
    if (pair.From == Code) return pair.To;
  }
  return Default;
}

}  // namespace

std::string KrnComDevTypeToStr(std::int32_t Subtype) {
  return std::string(kComDevTexts.Find(static_cast<std::uint32_t>(Subtype)));
}

std::string KrnStationSystemToStr(std::int32_t System) {
  return std::string(kStationSystemTexts.Find(static_cast<std::uint32_t>(System)));
}

std::string KrnSarnixCodeToDeviceStr(std::uint8_t Code) {
  const std::string_view text = kSarnixDeviceTexts.Find(Code);
  if (text.empty()) return "неизвестно";
  return std::string(text);
}

std::string KrnSarnixFaultToStr(std::int32_t Code) {
  const std::string_view text = kSarnixFaultTexts.Find(static_cast<std::uint32_t>(Code));
  if (text.empty()) return TextWithNumber("Неисправность #", Code);
  return std::string(text);
}

std::int32_t KrnSarnixCodeToModel(std::int32_t Code) noexcept {
  return MapCode(kSarnixToModel, Code, -1);
}

std::int32_t KrnModelToSarnixCode(std::int32_t Model) noexcept {
  return MapCode(kModelToSarnix, Model, 0);
}

}  // namespace qardoa::krn
