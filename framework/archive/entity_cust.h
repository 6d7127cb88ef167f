// Customer notification status, guard parameters and the text key of a customer number.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa {

enum TCustNotifyStatus : std::uint8_t { cnsNone = 0, cnsDisabled = 1, cnsPartDisabled = 2, cnsEnabled = 3 };

struct TInfoCustGuardParams {
  std::int32_t fTimeCallWait = 0;
  std::int32_t fTimeForExit = 0;
  std::int32_t fTacticId = 0;
  std::int32_t fTzTroubleId = 0;
  std::int32_t fTzDisarmId = 0;
  std::int32_t fTzId = 0;
  std::int32_t fTimeGenalArmNoArm = 0;
  std::int32_t fTimeGenalArmNoDisarm = 0;
  std::int32_t fDeltaTimeArmNoTz = 0;
  std::int32_t fDeltaTime = 0;

  static TInfoCustGuardParams Create(std::int32_t ATimeCallWait, std::int32_t ATimeForExit, std::int32_t ATacticId,
                                     std::int32_t ATzTroubleId, std::int32_t ATzDisarmId, std::int32_t ATzId,
                                     std::int32_t ATimeGenalArmNoArm, std::int32_t ATimeGenalArmNoDisarm,
                                     std::int32_t ADeltaTimeArmNoTz, std::int32_t ADeltaTime) {
    return {ATimeCallWait, ATimeForExit,       ATacticId,          ATzTroubleId,      ATzDisarmId,
            ATzId,         ATimeGenalArmNoArm, ATimeGenalArmNoDisarm, ADeltaTimeArmNoTz, ADeltaTime};
  }
};

// "" for a negative CustNum, "CustNum" for a negative ZoneNum, else "CustNum.ZoneNum".
std::string CustNumToStr(std::int32_t CustNum, std::int32_t ZoneNum);

}  // namespace qardoa
