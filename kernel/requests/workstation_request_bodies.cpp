#include "kernel/requests/workstation_request_bodies.h"

#include <cstring>

#include "framework/base/format.h"
#include "framework/text/code_page.h"

namespace qardoa::krn {

namespace {

template <typename T>
T At(std::span<const std::uint8_t> Body, std::size_t Offset) {
  T value{};
  std::memcpy(&value, Body.data() + Offset, sizeof(T));
  return value;
}

std::string Text(std::span<const std::uint8_t> Body, std::size_t Offset, std::size_t Count) {
  if (Count == 0) return {};
  return DecodeBytes(Body.data() + Offset, Count, CodePage::Cp1251);
}

bool Holds(std::span<const std::uint8_t> Body, std::size_t Need, std::string& Error) {
  if (Body.size() >= Need) return true;
  Error = Format("тело запроса короче нужного (%d < %d)", static_cast<std::int64_t>(Body.size()),
                 static_cast<std::int64_t>(Need));
  return false;
}

}  // namespace

bool ParseAlarmActionBody(std::span<const std::uint8_t> Body, TAlarmActionRequest& Out, std::string& Error) {
  if (!Holds(Body, 24, Error)) return false;
  const std::size_t n = Body.size();
  Out.CustId = At<std::int32_t>(Body, 0);
  Out.EventCode = At<std::int32_t>(Body, 4);
  Out.FlagWord = At<std::int32_t>(Body, 8);
  Out.Text = Text(Body, 12, n - 24);
  Out.ObjId = At<std::int32_t>(Body, n - 8);
  Out.AlarmId = At<std::uint32_t>(Body, n - 4);
  return true;
}

bool ParseAlarmActionV2Body(std::span<const std::uint8_t> Body, TAlarmActionRequest& Out, std::string& Error) {
  if (!Holds(Body, 28, Error)) return false;
  const std::int32_t length = At<std::int32_t>(Body, 12);
  if (length < 0 || static_cast<std::size_t>(length) > Body.size() - 28) {
    Error = Format("длина текста %d не помещается в тело запроса (%d байт)", length,
                   static_cast<std::int64_t>(Body.size()));
    return false;
  }
  const std::size_t text = static_cast<std::size_t>(length);
  Out.CustId = At<std::int32_t>(Body, 0);
  Out.EventCode = At<std::int32_t>(Body, 4);
  Out.FlagWord = At<std::int32_t>(Body, 8);
  Out.Text = Text(Body, 16, text);
  Out.ObjId = At<std::int32_t>(Body, 20 + text);
  Out.AlarmId = At<std::uint32_t>(Body, 24 + text);
  return true;
}

bool ParsePatrolMarkBody(std::span<const std::uint8_t> Body, TPatrolMarkRequest& Out, std::string& Error) {
  if (!Holds(Body, 16, Error)) return false;
  Out.CustId = At<std::int32_t>(Body, 0);
  Out.AlarmId = At<std::uint32_t>(Body, 4);
  Out.EventCode = At<std::int32_t>(Body, 8);
  Out.Loop = At<std::int32_t>(Body, 12);
  Out.Text = Text(Body, 16, Body.size() - 16);
  return true;
}

bool ParseCountedIds(std::span<const std::uint8_t> Body, std::size_t Offset, std::vector<std::int32_t>& Ids,
                     std::string& Error) {
  if (!Holds(Body, Offset + 4, Error)) return false;
  const std::int32_t count = At<std::int32_t>(Body, Offset);
  const std::size_t room = (Body.size() - Offset - 4) / 4;
  if (count < 0 || static_cast<std::size_t>(count) > room) {
    Error = Format("число элементов %d не помещается в тело запроса (%d байт)", count,
                   static_cast<std::int64_t>(Body.size()));
    return false;
  }
  Ids.clear();
  for (std::int32_t i = 0; i < count; ++i) Ids.push_back(At<std::int32_t>(Body, Offset + 4 + 4 * i));
  return true;
}

bool ParsePlanlistBody(std::span<const std::uint8_t> Body, TPlanlistRequest& Out, std::string& Error) {
  if (!Holds(Body, 5, Error)) return false;
  Out.RequestId = At<std::int32_t>(Body, 0);
  Out.Mode = Body[4];
  Out.Ids.clear();
  if (Out.Mode == 0) return ParseCountedIds(Body, 5, Out.Ids, Error);
  if (Out.Mode != 1 && Out.Mode != 2) return true;
  if (!Holds(Body, 9, Error)) return false;
  Out.Ids.push_back(At<std::int32_t>(Body, 5));
  return true;
}

bool ParseCustimgBody(std::span<const std::uint8_t> Body, TCustimgRelay& Out, std::string& Error) {
  if (!Holds(Body, 23, Error)) return false;
  Out.RequestId = At<std::int32_t>(Body, 0);
  Out.Word = At<std::uint16_t>(Body, 4);
  Out.Flag = Body[6];
  Out.CustId = At<std::int32_t>(Body, 7);
  Out.Param1 = At<std::int32_t>(Body, 11);
  Out.SizeLimit = At<std::int32_t>(Body, 15);
  Out.Param2 = At<std::int32_t>(Body, 19);
  return true;
}

bool ParseSchemepackBody(std::span<const std::uint8_t> Body, TSchemepackRelay& Out, std::string& Error) {
  if (!Holds(Body, 21, Error)) return false;
  Out.RequestId = At<std::int32_t>(Body, 0);
  Out.Flag = Body[4];
  Out.A = At<std::int32_t>(Body, 5);
  Out.B = At<std::int32_t>(Body, 9);
  Out.SizeLimit = At<std::int32_t>(Body, 13);
  Out.D = At<std::int32_t>(Body, 17);
  return true;
}

}  // namespace qardoa::krn
