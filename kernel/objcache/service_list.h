// The communication services: up to 256 entries, each tying a service id of the
// communication-server library to the hardware server that offers it and the device that
// uses it, kept in the order of adding. Look-ups hand out copies.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "kernel/types/id_lists.h"
#include "kernel/types/server_records.h"

namespace qardoa::krn {

inline constexpr std::int32_t kMaxServices = 256;

class TKrnServiceList {
 public:
  // The new count; -1 when the list is full.
  std::int32_t AddServiceIntoList(const TKrnServiceInfoRec& ServiceInfo);
  // The number of entries of the server and service removed.
  std::int32_t DelServiceFromList(std::int32_t HwServerId, std::int32_t SeviceId);
  std::optional<TKrnServiceInfoRec> Get_SeviceByServiceId(std::int32_t SeviceId);
  std::optional<TKrnServiceInfoRec> Get_SeviceByDevId(std::int32_t DevId);
  // Every service id in the order of adding.
  Tabc Get_ListSeviceId();
  // The services of the server (and type), last added first.
  Tabc Get_ListSeviceIdByTypeAndBSSId(std::int32_t HwServerId, std::int32_t ServiceType);
  Tabc Get_ListSeviceIdByBSSId(std::int32_t HwServerId);
  void Clear();

 private:
  std::mutex fServiceListCS;
  std::unique_ptr<TKrnServiceInfoRec> fKrnServiceList[kMaxServices];
  std::int32_t fKrnKvListCount = 0;
};

}  // namespace qardoa::krn
