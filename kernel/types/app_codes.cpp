#include "kernel/types/app_codes.h"

#include <algorithm>
#include <array>

namespace qardoa::krn {
namespace {

struct TAppName {
  TAppCode Code;
  std::string_view Name;
};

// Sorted by code.
constexpr TAppName kAppNames[] = {
    {1, "АРМ конфигурирования"},
    {2, "АРМ дежурного 3.0"},
    {3, "Картотека"},
    {4, "АРМ дежурного"},
    {5, "GPS-драйвер"},
    {6, "АРМ GPS"},
    {7, "Репликатор"},
    {8, "АРМ карточек объектов"},
    {9, "АРМ биллинга"},
    {10, "Контрольно-пропускной пункт"},
    {11, "Ядро"},
    {12, "АРМ мобильных объектов"},
    {13, "АРМ статистики"},
    {14, "АРМ персонала"},
    {15, "Сервер сценариев"},
    {16, "Обновление базы данных"},
    {17, "Сервер внешней охранной системы"},
    {18, "Веб-сервис мобильных объектов"},
    {19, "Сервер архивов и отчетов"},
    {20, "Менеджер базы данных"},
    {21, "Служба TCP-соединений"},
    {22, "Подчиненный сервер"},
    {23, "Радар"},
    {24, "АРМ дежурного оператора и дежурного поста"},
    {25, "АРМ дежурной смены"},
    {26, "Веб-сервис охраны"},
    {27, "Веб-сервис охраны"},
    {28, "Эмулятор"},
    {29, "АРМ дежурного оператора"},
    {30, "АРМ дежурного поста"},
    {31, "Редактор планов и схем"},
    {40, "Монитор точек доступа"},
    {77, "Обслуживание базы данных"},
    {99, "Монитор работы ядра"},
    {100, "Ядро записи в базу данных"},
    {155, "Тестовое приложение"},
    {333, "Картографический сервер"},
};

constexpr bool NamesSorted() {
  return std::is_sorted(std::begin(kAppNames), std::end(kAppNames),
                        [](const TAppName& A, const TAppName& B) { return A.Code < B.Code; });
}
static_assert(NamesSorted());

constexpr TAppCode kDatabaseManager = 20;

constexpr std::array<TAppCode, 6> kArmsWithSomeDevicesSorted = {1, 4, 8, 20, 24, 25};
constexpr std::array<TAppCode, 6> kArmsWithSomeDevices = {1, 8, 20, 4, 24, 25};
constexpr std::array<TAppCode, 2> kArmsWithCustomProfile = {4, 25};
constexpr std::array<TAppCode, 6> kAppsNotHavingRight = {11, 6, 7, 9, 3, 2};

}  // namespace

std::string TAppCodeHelper::toString(TAppCode Code, std::string_view Default) {
  const auto* it = std::lower_bound(std::begin(kAppNames), std::end(kAppNames), Code,
                                    [](const TAppName& A, TAppCode C) { return A.Code < C; });
  if (it != std::end(kAppNames) && it->Code == Code) return std::string(it->Name);
  return std::string(Default);
}

std::string TAppCodeHelper::toUserend(TAppCode Code, std::string_view Default) {
  if (Code == kDatabaseManager) return "Веб-интерфейс инженера";
  return toString(Code, Default);
}

std::span<const TAppCode> TAppCodeHelper::getArmsWithSomeDevices(bool Sorted) {
  if (Sorted) return kArmsWithSomeDevicesSorted;
  return kArmsWithSomeDevices;
}

std::span<const TAppCode> TAppCodeHelper::getArmsWithCustomProfile() {
  return kArmsWithCustomProfile;
}

std::span<const TAppCode> TAppCodeHelper::getAppNotHavingRight() { return kAppsNotHavingRight; }

std::int32_t TAppCodeHelper::GetMaskRightWithSomeDevices(TAppCode Code) noexcept {
  if (!std::binary_search(kArmsWithSomeDevicesSorted.begin(), kArmsWithSomeDevicesSorted.end(),
                          Code)) {
    return 0;
  }
  return Code == 1 || Code == 8 || Code == 20 ? 2 + 4 : 2;
}

}  // namespace qardoa::krn
