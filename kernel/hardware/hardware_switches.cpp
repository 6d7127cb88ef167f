#include "kernel/hardware/hardware_switches.h"

#include "kernel/core/kernel_settings.h"

namespace qardoa::krn {

THwSwitches& HwSwitches() {
  static THwSwitches switches;
  return switches;
}

void SetHwSwitches(const TCfg& Settings) {
  THwSwitches& s = HwSwitches();
  s.UseOnlyOwnHw = Settings.UseOnlyOwnHw();
  s.InitDriverNet = Settings.InitDriverNet();
  s.InitDriverGPS = Settings.InitDriverGPS();
  s.InitSarnix = Settings.InitSarnix();
  s.InitMixor = true;
  s.InitGPS = Settings.InitGPS();
  s.InitGSM = Settings.InitGSM();
  s.InitVelkor = Settings.InitReroDived();
  s.DoLogRavix = Settings.DoLogRAVIX();
  s.DoLogContactId = Settings.DoLogContactId();
  s.PPKOP011StrictOwnHandler = Settings.PPVekra011StrictOwnHandler();
}

}  // namespace qardoa::krn
