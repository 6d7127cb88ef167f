// Property document sections of serial-port units (168), vehicles and trackers (169),
// sensors (171) and line tests (175).
#include "framework/base/exceptions.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/property_document.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

// The vehicle's identity, car texts and display settings.
void ReadVehicleIdentity(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  TKrnGPSSetting& gps = oi.GPSSettings;
  oi.allowSMSCmd = C.R.Is1("SMS_NOTIFY");
  oi.SetPassword("");
  if (const std::string password = C.R.Text("PASSWORD"); !password.empty()) oi.SetPassword(password);
  oi.GPSDATA.GPSID.SetValue("");
  if (const std::string carId = C.R.Text("CARID"); !carId.empty()) oi.GPSDATA.GPSID.SetValue(carId);
  const bool takesLuid = C.Subtype() == 6 || C.Subtype() == 13;
  C.Node.LUID = takesLuid ? static_cast<std::int32_t>(C.R.Num("CARID", 0)) : 0;
  gps.GPSCall.SetValue(C.R.Text("CALLGRP"));
  PD_STORE(gps.DEPARTMENT, C.R.Strict("DEPARTMENT"));
  PD_STORE(gps.EXT_ALERT, C.R.StrictFlag("EXT_ALERT"));
  gps.SetPIN(C.R.Text("PIN"));
  gps.SetCarModel(C.R.Text("CARMODEL"));
  gps.SetCarMark(C.R.Text("CARMARK"));
  gps.SetCarDep(C.R.Text("CARDEP"));
  gps.SetCarVIN(C.R.Text("CARVIN"));
  gps.SetCARCOLOR(C.R.Text("CARCOLOR"));
  gps.SetCARSTATENUM(C.R.Text("CARSTATENUM"));
  gps.SetCARBODYNUM(C.R.Text("CARBODYNUM"));
  gps.SetCARENGINENUM(C.R.Text("CARENGINENUM"));
  gps.SetCARCHASSISNUM(C.R.Text("CARCHASSISNUM"));
  oi.CICommSettings.TestCICommObjID = -1;  // the vehicle's time zone
  PD_STORE(oi.CICommSettings.TestCICommObjID, C.R.Strict("TZ_ID"));
  oi.SKDControllerSettings.ManagementSkdObj = 0;  // fuel consumption while moving
  PD_STORE(oi.SKDControllerSettings.ManagementSkdObj, C.R.Strict("FUEL_CONSUMPTION_MOVING"));
  oi.GPSBASESettings.XONCHAR = 0;  // fuel consumption while standing
  PD_STORE(oi.GPSBASESettings.XONCHAR, C.R.Strict("FUEL_CONSUMPTION_STOP"));
  gps.SetCAROUTYEAR(C.R.Text("CAROUTYEAR"));
  oi.GPSBASESettings.DTR = 60;  // speed limit
  PD_STORE(oi.GPSBASESettings.DTR, C.R.Strict("MAX_SPEED"));
  gps.SetREGISTRATION_CERTIFICATE(C.R.Text("REGISTRATION_CERTIFICATE"));
  PD_STORE(gps.SHOWLASTSECS, C.R.StrictFlag("SHOWLASTSECS"));
  PD_STORE(gps.CNTLASTSECSSHOW, C.R.Strict("CNTLASTSECSSHOW"));
  PD_STORE(gps.IMAGE, C.R.Strict("IMAGE"));
  PD_STORE(gps.COLOR, C.R.Keep("COLOR"));
  try {
    PD_STORE(gps.ZEROPOINTDT, C.R.StrictFloat("ZEROPOINTDT"));
  } catch (const EConvertError&) {
    // An unreadable track origin is passed over; the field keeps its value.
  }
  PD_STORE(gps.MSG_CNT, C.R.Strict("MSG_CNT"));
  PD_STORE(gps.IsVisible, C.R.StrictFlag("SHOWIT"));
  PD_STORE(gps.IsSpy, C.R.StrictFlag("SPY"));
  PD_STORE(gps.BlockByArm, C.R.StrictFlag("AUTOBLOCK_BY_ARM"));
  PD_STORE(gps.BlockByDisArm, C.R.StrictFlag("AUTOBLOCK_BY_DISARM"));
  gps.KEYERRORCOUNT = 0;
  gps.InVData = false;
  oi.GPSDATA.IsOurZone = gps.IsVisible;
  PD_STORE(gps.tusserial, C.R.Strict("TUS.MODEMNUM"));
}

// The elements of one subtype of vehicle unit.
void ReadVehicleSubtype(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  TKrnGPSSetting& gps = oi.GPSSettings;
  switch (C.Subtype()) {
    case 4:
      PD_STORE(gps.OB1_tustimeout, C.R.Strict("TUS.TIMEOUT"));
      break;
    case 5:
      PD_STORE(gps.tusserial, C.R.Strict("TUS.SERIAL"));
      PD_STORE(gps.tusmodemnum, C.R.Strict("TUS.MODEMNUM"));
      PD_STORE(gps.tustimeoutsms, C.R.Strict("TUS.TIMEOUT_SMS"));
      PD_STORE(gps.tustimeoutgprs, C.R.Strict("TUS.TIMEOUT_GPRS"));
      PD_STORE(gps.tustimeoutradio, C.R.Strict("TUS.TIMEOUT_RADIO"));
      break;
    case 13: {
      gps.OB1_tustimeout = static_cast<std::int32_t>(C.R.Raw("ADDITIONAL_PHONES").size());
      if (C.R.Text("MODE").empty())
        oi.GPSBASESettings.Mode = -1;
      else
        PD_STORE(oi.GPSBASESettings.Mode, C.R.Strict("MODE"));
      oi.SetHWVersion(C.R.Text("VERSION"));
      PD_BIT(oi.BsConnectType, 0x1, C.R, "SEND_ALARM_112");
      PD_BIT(oi.BsConnectType, 0x2, C.R, "DROP_ALARM_112");
      C.Cache.proplink_Set(C.Node.id, C.R.Doc(), C.Node.GetLABEL_(), C.DM.thrname,
                           "xGetObjectExtInfo(gpscdUserTerminal)");
      break;
    }
    case 20:
      gps.SetMvdAlarmId(C.R.Text("SMP_STATUS"));
      gps.SetKEY_ENCRIPTION(C.R.Text("SMP_CALLID"));
      gps.Settusapn(C.R.Text("SMP_CALLADDR"));
      break;
    default:
      break;
  }
}

// Position filters: a "_WATCH" value is overwritten by the matching "_ARM" or "_DISARM".
void ReadVehicleFilters(TPropDocContext& C) {
  TKrnGPSSetting& gps = C.Info().GPSSettings;
  PD_STORE(gps.Change_NP_ParamsByState, C.R.StrictFlag("CHANGE_NP_PARAMS"));
  if (const auto time = C.R.Strict("NP_PERIOD_WATCH")) {
    gps.NP_ARM_Filter_Time = static_cast<std::int16_t>(*time);
    gps.NP_DISARM_Filter_Time = static_cast<std::int16_t>(*time);
  }
  if (const auto dist = C.R.Strict("NP_DISTANCE_WATCH")) {
    gps.NP_ARM_Filter_Dist = static_cast<std::int32_t>(*dist);
    gps.NP_DISARM_Filter_Dist = static_cast<std::int32_t>(*dist);
  }
  if (const auto angle = C.R.Strict("NP_ANGLE_WATCH")) {
    gps.NP_ARM_Filter_Angle = static_cast<std::int16_t>(*angle);
    gps.NP_DISARM_Filter_Angle = static_cast<std::int16_t>(*angle);
  }
  PD_STORE(gps.NP_Filter_Time, C.R.Strict("NP_PERIOD"));
  PD_STORE(gps.NP_Filter_Dist, C.R.Strict("NP_DISTANCE"));
  PD_STORE(gps.NP_Filter_Angle, C.R.Strict("NP_ANGLE"));
  PD_STORE(gps.NP_DISARM_Filter_Time, C.R.Strict("NP_PERIOD_DISARM"));
  PD_STORE(gps.NP_DISARM_Filter_Dist, C.R.Strict("NP_DISTANCE_DISARM"));
  PD_STORE(gps.NP_DISARM_Filter_Angle, C.R.Strict("NP_ANGLE_DISARM"));
  PD_STORE(gps.NP_ARM_Filter_Time, C.R.Strict("NP_PERIOD_ARM"));
  PD_STORE(gps.NP_ARM_Filter_Dist, C.R.Strict("NP_DISTANCE_ARM"));
  PD_STORE(gps.NP_ARM_Filter_Angle, C.R.Strict("NP_ANGLE_ARM"));
  PD_STORE(gps.NP_ALARM_Filter_Time, C.R.Strict("NP_PERIOD_ALARM"));
  PD_STORE(gps.NP_ALARM_Filter_Dist, C.R.Strict("NP_DISTANCE_ALARM"));
  PD_STORE(gps.NP_ALARM_Filter_Angle, C.R.Strict("NP_ANGLE_ALARM"));
}

// The elements every vehicle subtype reads after its own.
void ReadVehicleCommon(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  TKrnGPSSetting& gps = oi.GPSSettings;
  const std::int32_t subtype = C.Subtype();
  PD_STORE(oi.QardoType, C.R.Strict("PROTOCOL"));
  if (subtype != 13) PD_STORE(gps.timeout, C.R.Strict("TIMEOUT"));
  if (const std::string fio = C.R.Text("FIO"); !fio.empty()) gps.SetFIOOwner(fio);
  if (subtype != 13 && subtype != 20) {
    if (const std::string apn = C.R.Text("TUS.APN"); !apn.empty()) gps.Settusapn(apn);
  }
  PD_STORE(gps.TRANSFER_RESPONSIBILITY, C.R.StrictFlag("TRANSFER_RESPONSIBILITY"));
  PD_STORE(gps.ID_CARCARD, C.R.Strict("ID_CARCARD"));
  gps.TOWAGE_CONTROL = false;
  PD_STORE(gps.TOWAGE_CONTROL, C.R.StrictFlag("TOWAGE_CONTROL"));
  oi.GPSBASESettings.SOFTWARERCV = 0;  // odometer error
  PD_STORE(oi.GPSBASESettings.SOFTWARERCV, C.R.Strict("ODOMETER_ERROR"));
  oi._010Settings.ExecControlMode = 0;  // idle-time control
  PD_STORE(oi._010Settings.ExecControlMode, C.R.Strict("CONTROL_IDLE_TIME"));
  oi.GPSSensorSettings.LayoutA.DoAlarmByDamage = false;  // common alarm
  PD_STORE(oi.GPSSensorSettings.LayoutA.DoAlarmByDamage, C.R.StrictFlag("COMMON_ALARM"));
  gps.TOWAGE_ALARM = false;
  PD_STORE(gps.TOWAGE_ALARM, C.R.StrictFlag("TOWAGE_ALARM"));
  PD_STORE(gps.TOWAGE_INTERROGATION, C.R.StrictFlag("TOWAGE_INTERROGATION"));
  gps.IgnoreZajState = subtype == 8 || subtype == 13;
  if (const auto ignore = C.R.Strict("ZAJ_IGNORE"))
    gps.IgnoreZajState = *ignore >= 1 && IsType169Bit32(C.Type(), subtype);
  PD_STORE(gps.ALLOWED_TOWAGE, C.R.Strict("ALLOWED_TOWAGE"));
  PD_STORE(gps.GPRS_Connect_Profile, C.R.Strict("GPRS_PROFILE"));
  PD_STORE(gps.ShowInputsStates, C.R.StrictFlag("SHOW_PIN_STATE"));
  PD_STORE(gps.SynchronizeTimeInYxol, C.R.StrictFlag("SYNC_TIME"));
  PD_STORE(gps.InitMODBUS, C.R.StrictFlag("INIT_MODBUS"));
  if (subtype != 20) {
    if (const std::string key = C.R.Text("KEY"); !key.empty()) gps.SetKEY_ENCRIPTION(key);
  }
  ReadVehicleFilters(C);
  PD_STORE(oi.TACTIC, C.R.Strict("BB_FORM_PARAM_REC"));
  PD_STORE(gps.LoadBBOnGPRSConnect, C.R.StrictFlag("AUTO_BB"));
  PD_STORE(gps.LOGDATA_Filter_Time, C.R.Strict("BB_PERIOD"));
  PD_STORE(gps.LOGDATA_Filter_Dist, C.R.Strict("BB_DISTANCE"));
  PD_STORE(gps.LOGDATA_Filter_Angle, C.R.Strict("BB_ANGLE"));
  PD_STORE(gps.MSG_CNT, C.R.Strict("STATES_BYTES_ACTUAL"));
}

}  // namespace

void ReadType168SerialUnit(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  TKrnGPSCustomDevSetting& base = oi.GPSBASESettings;
  PD_STORE(oi.GPSSettings.GPRSConnParams.ID_Opsos, C.R.Strict("OPSOS"));
  PD_STORE(base.comport, C.R.Strict("COMPORT"));
  PD_STORE(base.BAUDRATE, C.R.Strict("BAUDRATE"));
  PD_STORE(base.PARITY, C.R.Strict("PARITY"));
  PD_STORE(base.DATABITS, C.R.Strict("DATABITS"));
  PD_STORE(base.STOPBITS, C.R.Strict("STOPBITS"));
  PD_STORE(base.FLOWCONTROL, C.R.Strict("FLOWCONTROL"));
  PD_STORE(base.DTR, C.R.Strict("DTR"));
  PD_STORE(base.RTS, C.R.Strict("RTS"));
  PD_STORE(base.SOFTWARETR, C.R.Strict("SOFTWARETR"));
  PD_STORE(base.LoopForRequest, C.R.StrictFloat("INTERROGATION_PERIOD", true));
  PD_STORE(base.SOFTWARERCV, C.R.Strict("SOFTWARERCV"));
  PD_STORE(base.XONCHAR, C.R.Strict("XONCHAR"));
  PD_STORE(base.XOFFCHAR, C.R.Strict("XOFFCHAR"));
  PD_STORE(base.DATATYPE, C.R.Strict("DATATYPE"));
  PD_STORE(base.Mode, C.R.Strict("MODE"));
  if (const std::string region = C.R.Text("REGION_CODE"); !region.empty()) base.SetREGION_NUMBER(region);
  if (C.Subtype() != 2) return;
  oi.Tag = static_cast<std::int32_t>(C.R.Num("CALL_TYPE", 0));
  oi.TACTIC = static_cast<std::int32_t>(C.R.Num("NMCMD", 5));
  std::uint16_t flags = static_cast<std::uint16_t>(oi.LayoutA.SomeFlags) & ~0x7u;
  if (const auto mode = C.R.Keep("SMS_TYPE_MODE")) flags = static_cast<std::uint16_t>(flags | (*mode & 0xFFFF));
  flags = static_cast<std::uint16_t>(flags & ~0x80u);
  if (C.R.Num("USE_CIRILIC", 0) > 0) flags = static_cast<std::uint16_t>(flags | 0x80u);
  oi.LayoutA.SomeFlags = static_cast<std::int16_t>(flags);
}

void ReadType169Vehicle(TPropDocContext& C) {
  ReadVehicleIdentity(C);
  ReadVehicleSubtype(C);
  ReadVehicleCommon(C);
}

void ReadType171Sensor(TPropDocContext& C) {
  TKrnGPSSensorSettingLayoutA& s = C.Info().GPSSensorSettings.LayoutA;
  const std::int32_t subtype = C.Subtype();
  auto textIf = [&](TKrnGPSSensorSettingMSG20& Field, const char* Name) {
    if (const std::string text = C.R.Text(Name); !text.empty()) Field.SetValue(text);
  };
  if (const std::string name = C.R.Text("NAME"); !name.empty()) s.name.SetValue(name);
  if (subtype == 40) {
    PD_STORE(s.VALID_VALUE, C.R.Strict("NORM"));
    textIf(s.MSG_VALID, "MSG_NORMAL");
    textIf(s.MSG_INVALID, "MSG_ALARM");
    textIf(s.MSG_FAIL, "MSG_FAIL");
    PD_STORE(s.HwType, C.R.Strict("HWTYPE"));
    s.DoAlarmByDamage = C.R.Is1("ISALARM");
    PD_STORE(s.SETTINGS, C.R.Strict("SETTINGS"));
  } else if (subtype == 41) {
    textIf(s.MSG_VALID, "MSG_ON");
    textIf(s.MSG_INVALID, "MSG_OFF");
  } else if (subtype == 42 || subtype == 43) {
    PD_STORE(s.VALID_VALUE, C.R.Strict("INPNUM"));
    PD_STORE(s.HwType, C.R.Strict("HWTYPE"));
    PD_STORE(s.SETTINGS, C.R.Strict("SETTINGS"));
  }
  if (subtype == 40 || subtype == 42 || subtype == 43) s.IsAlwaysGuarded = C.R.Is1("ALWAYS_GUARDED");
}

void ReadType175LineTest(TPropDocContext& C) {
  TKrnCICommSettings& s = C.Info().CICommSettings;
  if (const std::string phone = C.R.Text("PHONE1"); !phone.empty()) s.SetPhoneNumber(phone);
  s.LastTestDateTime = 0;
  s.TestCICommObjID = -1;
  PD_STORE(s.TestCICommObjID, C.R.Keep("TEST_COMM_OBJID"));
  s.NumberOfIncomingRings = 0;
  PD_STORE(s.NumberOfIncomingRings, C.R.Keep("INCOMING_RINGS_NUMBER"));
  s.LineTestPeriod = 0;
  PD_STORE(s.LineTestPeriod, C.R.Keep("LINE_TEST_PERIOD"));
  s.DialToneTimeout = 0;
  PD_STORE(s.DialToneTimeout, C.R.Keep("TIMEOUT_DIAL_TONE"));
  s.DialMode = 0;
  PD_STORE(s.DialMode, C.R.Keep("VAR_DIAL_MODE"));
  s.HandShakeTimeout = 0;
  PD_STORE(s.HandShakeTimeout, C.R.Keep("TIMEOUT_HANDSHAKE"));
}

}  // namespace qardoa::krn
