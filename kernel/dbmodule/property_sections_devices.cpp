// Property document sections of transmitters (156), control panels and their modules
// (157) and trackers and access controllers (159).
#include <algorithm>

#include "framework/base/date_time.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/property_document.h"
#include "kernel/dbops/device_operations.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kPanelType = 157;
constexpr TVekrasVersionSet kSkdFamilyMask = 512;

bool IsPanelGprsSubtype(std::int32_t Subtype) {
  static constexpr std::int32_t kSubtypes[] = {412, 414, 415, 416, 417, 419, 423, 425, 427, 430, 431, 432};
  return std::find(std::begin(kSubtypes), std::end(kSubtypes), Subtype) != std::end(kSubtypes);
}

bool IsPanelPhoneSubtype(std::int32_t Subtype) {
  static constexpr std::int32_t kSubtypes[] = {412, 413, 414, 415, 417, 418, 419,
                                               423, 424, 425, 427, 430, 431, 432};
  return std::find(std::begin(kSubtypes), std::end(kSubtypes), Subtype) != std::end(kSubtypes) ||
         isVekraA(kPanelType, Subtype, 0);
}

// "GPRS_PROFILE1" (or "GPRS_PROFILE") kept; a changed profile is applied to the device.
void ReadPanelGprsProfile(TPropDocContext& C, const char* Element) {
  TKrnGPSSetting& gps = C.Info().GPSSettings;
  const auto profile = C.R.Keep(Element);
  if (!profile || *profile == gps.GPRS_Connect_Profile) return;
  gps.GPRS_Connect_Profile = static_cast<std::int32_t>(*profile);
  xUpdateDeviceWithNewGPRSProfile(C.DM, C.Node.id, gps.GPRS_Connect_Profile);
}

// Step 1 of the panel section: the modules of subtypes 700 to 722.
void ReadPanelModule700(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  const std::int32_t subtype = C.Subtype();
  if (subtype == 706) {
    oi.LayoutA.WorkSubState = static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(oi.LayoutA.WorkSubState) & 0xFFFF0000u) + C.R.Num("SEND_TIME_TH", 30));
  } else if (subtype == 718) {
    oi.LayoutC.capacityBattery = static_cast<std::uint16_t>(C.R.Num("CAPACITY_BATTERY", 0));
    oi.LayoutC.progSwitch = static_cast<std::uint8_t>(C.R.Num("PROG_SWITCH", 0));
    oi.LayoutC.timeSwitch = static_cast<std::uint8_t>(C.R.Num("TIME_SWITCH", 0));
    static constexpr const char* kExecSwitch[] = {"PARAM_EXEC_SWITCH_NOT_CONN", "PARAM_EXEC_SWITCH_HIGH_VOLTAGE",
                                                  "PARAM_EXEC_SWITCH_FAULT_RIP", "PARAM_EXEC_SWITCH_FAULT_220",
                                                  "PARAM_EXEC_SWITCH_BREAK"};
    std::uint16_t exec = 0;
    for (std::size_t bit = 0; bit < std::size(kExecSwitch); ++bit)
      if (C.R.IsNumber1(kExecSwitch[bit])) exec = static_cast<std::uint16_t>(exec | (1u << bit));
    oi.LayoutC.paramExecSwitch = exec;
    static constexpr const char* kSendEvents[] = {"SEND_EVENT_INPUT_POWER", "SEND_EVENT_OUTPUT_POWER",
                                                  "SEND_EVENT_STATE_ACCUM", "SEND_EVENT_STATE_CASE",
                                                  "SEND_EVENT_STATE_POWER", "SEND_EVENT_DIAG"};
    std::uint16_t events = 0xFFFF;
    for (std::size_t bit = 0; bit < std::size(kSendEvents); ++bit)
      if (!C.R.IsNumber1(kSendEvents[bit])) events = static_cast<std::uint16_t>(events & ~(1u << bit));
    oi.LayoutC.sendEvents = events;
    oi.LayoutC.stateInputVoltrage = static_cast<std::uint8_t>(C.R.Num("STATEINPUTVOLTRAGE", 128));
    oi.LayoutC.stateOutputVoltrage = static_cast<std::uint8_t>(C.R.Num("STATEOUTPUTVOLTRAGE", 128));
    oi.LayoutC.stateAccum = static_cast<std::uint8_t>(C.R.Num("STATEACCUM", 128));
    oi.LayoutC.stateDiag = static_cast<std::uint8_t>(C.R.Num("STATEDIAG", 128));
  } else if (IsDevSubtype719or722(C.Type(), subtype)) {
    const bool skd = C.R.Num("USE_FOR_SKD", 0) == 1;
    oi.LayoutA.useForSKD = static_cast<std::uint8_t>(skd ? oi.LayoutA.useForSKD | 1 : oi.LayoutA.useForSKD & ~1);
    oi.LayoutA.numReader = static_cast<std::uint8_t>(C.R.Num("NUM_FOR_SKD", 1));
  }
  if (IsDevSubtype717or721(C.Type(), subtype)) {
    const std::int64_t responder = C.R.Num("RESPONDER_NUMBER", -1);
    oi.LayoutA.section = static_cast<std::uint8_t>(responder >= 0 && responder <= 255 ? responder : 0);
  }
  oi.LayoutA.ExtModuleAdr = static_cast<std::uint8_t>(C.R.Num("DIRECTION_NUMBER", 0));
  oi.Tag = static_cast<std::int32_t>(C.R.Num("FIRSTZONE_NUMBER", 0));
}

// Step 4 of the panel section: panels of the control-panel family.
void ReadPanelVekra(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  oi.LayoutA.IntOPSensors = static_cast<std::uint8_t>(C.R.Num("INTOPSENSORS", 0));
  oi.LastSentGPRSContResult = static_cast<std::int32_t>(C.R.Num("GROUP_KEY_ID", -1));
  if (C.R.Num("AUTO_KEYS_SYNC", 0) == 1) {
    oi.LayoutA.useForSKD = static_cast<std::uint8_t>(oi.LayoutA.useForSKD | 2);
    KrnQueueUpdateVekraKeysReq(C.Node.id, 1);
  } else {
    oi.LayoutA.useForSKD = static_cast<std::uint8_t>(oi.LayoutA.useForSKD & ~2);
  }
  const bool bit4 = (oi.LayoutA.IntOPSensors & 0x10) != 0;
  oi.LayoutA.useForSKD = static_cast<std::uint8_t>(bit4 ? oi.LayoutA.useForSKD | 1 : oi.LayoutA.useForSKD & ~1);
}

// Step 8 of the panel section: GPRS panels.
void ReadPanelGprs(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  if (IsDevSubtypeGroup419(C.Type(), C.Subtype())) {
    ReadPanelGprsProfile(C, "GPRS_PROFILE1");
    const auto second = C.R.Keep("GPRS_PROFILE2");
    if (second && *second != oi.GPSSettings.GPRS_Connect_Profile2)
      oi.GPSSettings.GPRS_Connect_Profile2 = static_cast<std::int32_t>(*second);
  } else {
    ReadPanelGprsProfile(C, "GPRS_PROFILE");
  }
  PD_SETBIT(oi.LayoutA.NMTWS, 0x100, C.R, "IGNORE_220_FAIL");
  PD_SETBIT(oi.LayoutA.NMTWS, 0x200, C.R, "IGNORE_BATTERY_FAIL");
  oi.LayoutA.GPRS_AnswerTimeout = static_cast<std::int16_t>(C.R.Num("GPRS_TIMEOUT", 2));
  C.Node.LUID = static_cast<std::int32_t>(C.R.Num("CARID", 0));
  const auto sms = C.R.Keep("SMS_COMMAND");
  const bool smsCommand = !sms || *sms == 1;
  oi.LayoutA.SomeFlags = static_cast<std::int16_t>(smsCommand ? oi.LayoutA.SomeFlags | 2 : oi.LayoutA.SomeFlags & ~2);
}

void ReadPanelCheckTime(TPropDocContext& C) {
  if (const auto period = C.R.Keep("CHECK_TIME")) {
    C.Info().CheckPeriod = static_cast<std::int32_t>(*period);
    C.Info().PrevChecked = Now();
  }
}

}  // namespace

void ReadType156Transmitter(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  if (C.Subtype() == 34) {
    const std::int64_t tactic = C.R.Num("NMCMD", 5);
    oi.TACTIC = static_cast<std::int32_t>(tactic < 1 ? 5 : tactic);
    oi.LayoutA.NMTIK = static_cast<std::int32_t>(C.R.Num("NMTIK", 5000));
  } else if (C.Subtype() == 35) {
    C.Node.ZONE_ID = static_cast<std::int32_t>(C.R.Num("DEVICECLASS", 0));
    if (const std::string url = C.R.Text("EXTERNALURL"); !url.empty()) oi.SetTrelxVersion(url);
    oi.port = static_cast<std::int32_t>(C.R.Num("EXTERNALPORT", 0));
  }
}

void ReadType156Tactic(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  oi.Tag = -1;
  if (C.Subtype() == 34) {
    oi.QardoType = 25;
    oi.Use_X_Cmd = true;
    return;
  }
  PD_STORE(oi.TACTIC, C.R.Strict("TACTIC"));
  oi.UseHardwareCommands = C.R.Num("USE_HW_ARM", 0) > 0;
  oi.custClassId = C.R.Num("AUTO_REARM", 0) > 0 ? 1 : 0;
}

void ReadType157Device(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  const std::int32_t type = C.Type();
  const std::int32_t subtype = C.Subtype();
  if (subtype == 433) {
    oi.SetTrelxPhone(C.R.Text("USERNAME"));
    oi.SetTrelxPhone2(C.R.Text("PASSWORD"));
    oi.SetTrelxVersion(C.R.Raw("ENCODEKEY_RESERV"));
    oi.Tag = static_cast<std::int32_t>(C.R.Num("TIMETOFAIL", -1));
    oi.TACTIC = static_cast<std::int32_t>(C.R.Num("SETALARMONDISCONNECT", 0));
  } else {
    if (IsDevSubtype700to722(type, subtype, false, false))
      ReadPanelModule700(C);
    else if (isVekraA(type, subtype, kSkdFamilyMask))
      oi.LayoutD.SKDLockState = static_cast<std::uint8_t>(C.R.Num("SKDLOCKSTATE", 0));
    oi.LayoutA.GuardMode = static_cast<std::uint8_t>(C.R.Num("GUARD_MODE", 0));
    if (isVekraA(type, subtype, 0)) ReadPanelVekra(C);
    oi.allowSMSCmd = C.R.Is1("SMS_NOTIFY");
    oi.SetPassword("");
    if (const std::string password = C.R.Text("PASSWORD"); !password.empty()) oi.SetPassword(password);
    oi.LayoutA.NMTWS = static_cast<std::int32_t>(static_cast<std::uint32_t>(oi.LayoutA.NMTWS) & 0xFF000000u);
    if (IsPanelGprsSubtype(subtype)) ReadPanelGprs(C);
    oi.TACTIC = static_cast<std::int32_t>(C.R.Num("TIMEFAILTOALARM", 0));
    std::int64_t wait = C.R.Num("WAITTIMEFAILTOALARM", 30);
    if (wait < 1) wait = 30;
    oi.TACTIC = static_cast<std::int32_t>(static_cast<std::uint32_t>(oi.TACTIC) |
                                          (static_cast<std::uint32_t>(wait) << 16));
    PD_SETBIT(oi.LayoutA.NMTWS, 0x2, C.R, "SETALARMONWRONGDEVICE");
    PD_SETBIT(oi.LayoutA.NMTWS, 0x4, C.R, "SETALARMONTAMPERON");
    PD_SETBIT(oi.LayoutA.NMTWS, 0x8, C.R, "ENABLETROUBLEFORNFZ");
    PD_SETBIT(oi.LayoutA.NMTWS, 0x40, C.R, "DOCHECKARMINGAFTEREXIT");
    PD_SETBIT(oi.LayoutA.NMTWS, 0x1000, C.R, "SHOWMESSAGE_ON_REMOVAL_TAKEN");
    PD_SETBIT(oi.LayoutA.NMTWS, 0x10000, C.R, "SETALLARMSLAVETOALARM");
    if (!IsDevSubtypeWithZones(type, subtype))
      PD_SETBIT(oi.LayoutA.NMTWS, 0x2000, C.R, "REMOVE_BEFOR_TAKING_FROM_ALARM");
    PD_SETBIT(oi.LayoutA.NMTWS, 0x4000, C.R, "ALLOW_SOME_TRY_DISARM");
    PD_SETBIT(oi.LayoutA.NMTWS, 0x8000, C.R, "SETALARMBRANCHFAILEDWHENDISARM");
  }
  C.Cache.proplink_Set(C.Node.id, C.R.Doc(), C.Node.GetLABEL_(), C.DM.thrname, "xGetObjectExtInfo(ocP_OP)");
}

void ReadType157Subtype411(TPropDocContext& C) {
  ReadPanelCheckTime(C);
  C.Info().SetHWVersion("");
  C.Info().SetHWVersion(C.R.Text("CUSTNUM_EX"));
}

void ReadType157IdentityAndPhones(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  const std::int32_t type = C.Type();
  const std::int32_t subtype = C.Subtype();
  PD_STORE(oi.LayoutA.rights, C.R.Strict("RIGHTS"));
  if (!C.R.Text("SERIALNUM").empty()) oi.SerialNum = static_cast<std::int32_t>(C.R.Num("SERIALNUM", 0));
  oi.SetHWVersion(C.R.Text("VERSION"));
  if (subtype == 433) {
    if (const std::string platform = C.R.Text("PLATFORM"); !platform.empty())
      oi.SetHWVersion(oi.GetHWVersion() + " [" + platform + "]");
  }
  oi.BsConnectType = static_cast<std::int32_t>(C.R.Num("DEVCODE", 0));
  if (IsPanelPhoneSubtype(subtype)) {
    if (IsDevSubtypeGroup419(type, subtype)) {
      ReadDevicePhone(C, "PHONE1", false, pntPhoneSIM1);
      ReadDevicePhone(C, "PHONE2", true, pntPhoneSIM2);
    } else {
      ReadDevicePhone(C, "PHONE", false, pntPhoneSIM);
    }
    if (subtype == 413) {
      if (!C.isFirstInitCache) C.Cache.krnDevPhone_DelRecsByDevIdAndType(C.Node.id, pntPhoneAddit);
      if (const std::string phones = C.R.Raw("ADDITIONAL_PHONES"); !phones.empty())
        C.Cache.krnDevPhone_AddRecs(C.Node.id, phones, pntPhoneAddit);
      oi.LayoutA.SomeFlags = static_cast<std::int16_t>(oi.LayoutA.SomeFlags & ~1);
      if (C.R.Is1("CALL_TEST")) oi.LayoutA.SomeFlags = static_cast<std::int16_t>(oi.LayoutA.SomeFlags | 1);
    }
    ReadPanelCheckTime(C);
    if (IsDevSubtype433(type, subtype)) oi.TACTIC = static_cast<std::int32_t>(C.R.Num("SETALARMONDISCONNECT", 0));
    if (const std::string carId = C.R.Raw("CARID"); !carId.empty()) {
      oi.GPSDATA.GPSID.fValue.Set(carId);
      const std::int64_t luid = C.R.Num("CARID", 0);
      C.Node.LUID = static_cast<std::int32_t>(luid >= 1 ? luid : 0);
    }
  } else if (subtype != 433) {
    if (C.Node.LUID < 1) {
      oi.SetTrelxPhone("");
      oi.SetTrelxPhone2("");
    } else if (IsDevWithoutSpecialProtocol(type, subtype)) {
      oi.SetTrelxPhone(C.R.Text("Trelx_PHONE1"));
      oi.SetTrelxPhone2(C.R.Text("Trelx_PHONE2"));
      std::int32_t used = 0;
      oi.TrelxUse = TryGetTagIntValue(C.R.Doc(), "Trelx_ISUSED", used) && used == 1;
      oi.SetTrelxVersion(C.R.Text("Trelx_VERSION"));
    }
  }
}

void ReadType157ControllerSettings(TPropDocContext& C) {
  TKrn010Settings& s = C.Info()._010Settings;
  s.SetSensorsConfigTable("0");
  if (const std::string table = C.R.Text("SENSOR_CONFIG_TABLE"); !table.empty()) s.SetSensorsConfigTable(table);
  s.TouchMemoryReadCnt = 1;
  PD_STORE(s.TouchMemoryReadCnt, C.R.Keep("TM_RETRY_COUNT"));
  s.ProtokolVer = 2;
  PD_STORE(s.ProtokolVer, C.R.Keep("NET_MODE"));
  s.QueryProcessMode = 0;
  PD_STORE(s.QueryProcessMode, C.R.Keep("QUERY_PROCESS_MODE"));
  s.ExecControlMode = 255;
  PD_STORE(s.ExecControlMode, C.R.Keep("EXEC_CONTROL_MODE"));
  s.tmscoutType = 0;
  PD_STORE(s.tmscoutType, C.R.Keep("KEY_READER_TYPE"));
}

void ReadType159Tracker(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  if (const auto lat = C.R.Strict("LAT")) oi.GPSDATA.Latitude = static_cast<double>(*lat) / 1000000.0;
  if (const auto lon = C.R.Strict("LON")) oi.GPSDATA.Longitude = static_cast<double>(*lon) / 1000000.0;
  PD_SETBIT(oi.LayoutA.NMTWS, 0x4, C.R, "SETALARMONTAMPERON");
  if (C.Subtype() == 16) {
    if (C.R.Text("SYNC_CFG").empty())
      oi.TrelxUse = true;
    else
      PD_STORE(oi.TrelxUse, C.R.StrictFlag("SYNC_CFG"));
  }
}

void ReadType159AccessControl(TPropDocContext& C) {
  TKrnObjInfo2& oi = C.Info();
  TKrnSKDControllerSettings& s = oi.SKDControllerSettings;
  oi.SetHWVersion(C.R.Text("VERSION"));
  PD_STORE(s.Object_Type, C.R.Keep("OBJECT_TYPE"));
  PD_STORE(s.Process_Query_Mode, C.R.Keep("PROCESS_QUQERY_MODE"));
  PD_STORE(s.Ack_TimeOut, C.R.Keep("ASK_TIMEOUT"));
  PD_STORE(s.Sensor1_TimeOut, C.R.Keep("SENSOR1_TIMEOUT"));
  PD_STORE(s.Sensor2_TimeOut, C.R.Keep("SENSOR2_TIMEOUT"));
  PD_STORE(s.Key_TimeOut, C.R.Keep("KEY_TIMEOUT"));
  PD_STORE(s.Open_Door_TimeOut, C.R.Keep("OPEN_DOOR_TIMEOUT"));
  PD_STORE(s.Close_Door_TimeOut, C.R.Keep("CLOSE_DOOR_TIMEOUT"));
  PD_STORE(s.Message_Break_TimeOut, C.R.Keep("MESSAGE_BREAK_TIMEOUT"));
  PD_STORE(s.Signal_Length, C.R.Keep("SIGNAL_LENGTH"));
  PD_STORE(s.Key_Type, C.R.Keep("KEY_TYPE"));
  PD_STORE(s.Network_TimeOut, C.R.Keep("NETWORK_TIMEOUT"));
  PD_STORE(s.Turniket_Error_TimeOut, C.R.Keep("TURNIKET_ERROR_TIMEOUT"));
  PD_STORE(s.BarrierSensorTimeOut1, C.R.Keep("BARRIERSENSORTIMEOUT1"));
  PD_STORE(s.BarrierSensorTimeOut2, C.R.Keep("BARRIERSENSORTIMEOUT2"));
  PD_STORE(s.Key_Length, C.R.Keep("KEY_LENGTH"));
  PD_STORE(s.ManualModeTimeOut, C.R.Keep("MANUALMODETIMEOUT"));
  PD_STORE(s.AccessDenideTimeOut, C.R.Keep("ACCESSDENIEDTIMEOUT"));
  PD_STORE(s.SecondKeyTimeOut, C.R.Keep("SECONDKEYTIMEOUT"));
  s.IsReader = false;
  if (const auto reader = C.R.Keep("ISREADER"); reader && (*reader == 0 || *reader == 1)) s.IsReader = *reader == 1;
  s.PassSingleCards = 0;
  PD_STORE(s.PassSingleCards, C.R.Keep("SINGLE_PASS"));
  s.ManagementSkdObj = -1;
  PD_STORE(s.ManagementSkdObj, C.R.Keep("SLAVE"));
  s.Net_Mode = 0;
  PD_STORE(s.Net_Mode, C.R.Keep("NET_MODE"));
  s.Yellow_Timeout = 0;
  PD_STORE(s.Yellow_Timeout, C.R.Keep("YELLOW_TIMEOUT"));
  oi.TACTIC = static_cast<std::int32_t>(C.R.Num("SETALARMONDISCONNECT", 0));
  auto bitAtLeast1 = [&](std::int32_t Bit, const char* Name) {
    const auto value = C.R.Keep(Name);
    const bool set = value && *value >= 1;
    oi.LayoutA.NMTWS = set ? oi.LayoutA.NMTWS | Bit : oi.LayoutA.NMTWS & ~Bit;
  };
  bitAtLeast1(0x80, "SETALARMONTAMPERON");
  bitAtLeast1(0x400, "SETALARMONACCESSERROR");
  bitAtLeast1(0x800, "PASS_RESOLUTION_MODE");
}

}  // namespace qardoa::krn
