#include "dbupdate/qrddbupdate/program_names.h"

namespace qardoa::dbup {

namespace {

struct TProgramName {
  std::int32_t Number;
  const char* Name;
};

// Numbered as the framework's application codes; where the framework has a title, it is
// the same text.
constexpr TProgramName ProgramNames[] = {
    {1, "АРМ оператора"},
    {2, "АРМ старшего оператора"},
    {3, "АРМ диспетчера"},
    {4, "АРМ дежурного"},
    {5, "АРМ бухгалтера"},
    {6, "АРМ паспортиста"},
    {7, "Репликатор"},
    {8, "Конфигуратор"},
    {9, "Сервер оповещений"},
    {10, "Сервер GSM-событий"},
    {11, "Dadi"},
    {12, "АРМ администратора"},
    {13, "Монитор ядра"},
    {14, "АРМ отчетов"},
    {15, "Статистика"},
    {16, "АРМ картографии"},
    {17, "Сервер интеграции"},
    {18, "Сервер трекинга"},
    {19, "Сервер архивов и отчетов"},
    {20, "Веб-интерфейс"},
    {21, "Служба SMS-рассылки"},
    {22, "Служба резервного копирования"},
    {24, "Мобильный АРМ"},
    {25, "АРМ группы реагирования"},
    {26, "АРМ техника"},
    {77, "Служба обновления"},
    {99, "Служебная утилита"},
    {100, "Тестовое приложение"},
    {155, "Сервер телеметрии"},
};

}  // namespace

std::string ProgramIdToName(std::int32_t Number) {
  for (const TProgramName& P : ProgramNames)
    if (P.Number == Number) return P.Name;
  return "Неизвестное приложение " + std::to_string(Number);
}

}  // namespace qardoa::dbup
