// The kernel settings the equipment walks and the device message pump read, copied from
// the settings at start so that every thread reads them without the settings object.
#pragma once

#include <atomic>

namespace qardoa::krn {

class TCfg;

struct THwSwitches {
  std::atomic<bool> UseOnlyOwnHw{false};
  std::atomic<bool> InitDriverNet{true};
  std::atomic<bool> InitDriverGPS{true};
  std::atomic<bool> InitSarnix{true};
  // The settings load turns the Mixor channel on whatever the file says.
  std::atomic<bool> InitMixor{true};
  std::atomic<bool> InitGPS{true};
  std::atomic<bool> InitGSM{true};
  // The GSM/GPRS unit channel.
  std::atomic<bool> InitVelkor{false};
  std::atomic<bool> DoLogRavix{false};
  std::atomic<bool> DoLogContactId{false};
  std::atomic<bool> PPKOP011StrictOwnHandler{false};
};

THwSwitches& HwSwitches();
void SetHwSwitches(const TCfg& Settings);

}  // namespace qardoa::krn
