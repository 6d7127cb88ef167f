#include "kernel/channels/controller_jobs.h"

#include <cstring>
#include <vector>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

namespace {

bool Answer(const char* Name) { return PendingAnswer(Name, 1).Value != 0; }

std::int64_t L(std::uint64_t link) { return static_cast<std::int64_t>(link); }

}  // namespace

// pending: controller, radio and access-control channels
bool InitQardoSKD(std::int32_t Id, TDM_44*) {
  NotePendingCall("InitQardoSKD", {Id});
  return Answer("InitQardoSKD");
}

// pending: controller, radio and access-control channels
bool LoadControllerStep1(std::int32_t ControllerId, std::int32_t ObjId, std::uint64_t link, TDM_44*,
                         std::int32_t Mode) {
  NotePendingCall("LoadControllerStep1", {ControllerId, ObjId, L(link), Mode});
  return Answer("LoadControllerStep1");
}

// pending: controller, radio and access-control channels
bool LoadControllerStep1(std::int32_t Id, std::int32_t Cmd, std::int32_t Num, std::int32_t Len, std::int32_t NVal,
                         TDM_44*) {
  NotePendingCall("LoadControllerStep1.cmd", {Id, Cmd, Num, Len, NVal});
  return Answer("LoadControllerStep1");
}

// pending: controller, radio and access-control channels
bool GetStatusControllerSKD(std::int32_t Id, TDM_44*) {
  NotePendingCall("GetStatusControllerSKD", {Id});
  return Answer("GetStatusControllerSKD");
}

// pending: controller, radio and access-control channels
bool WorkSendCommandByDevId(const std::uint8_t* Buffer, std::int32_t Length, std::uint64_t link,
                            std::int32_t OperId, TDM_44*, const std::string& Info) {
  std::vector<std::int64_t> args{Length, L(link), OperId};
  for (std::size_t at = 0; at < 28; at += 4) {
    std::int32_t v = 0;
    std::memcpy(&v, Buffer + at, 4);
    args.push_back(v);
  }
  const std::size_t textLen = Length > 28 ? static_cast<std::size_t>(Length - 28) : 0;
  NotePendingCall("WorkSendCommandByDevId", std::move(args),
                  std::string(reinterpret_cast<const char*>(Buffer) + 28, textLen) + Info);
  return Answer("WorkSendCommandByDevId");
}

// pending: controller, radio and access-control channels
void ConnServTableCommand(std::int32_t DevId, std::int32_t Cmd, std::int32_t Par3, const std::string& Par4,
                          std::uint64_t link, TDM_44*) {
  NotePendingCall("ConnServTableCommand", {DevId, Cmd, Par3, L(link)}, Par4);
}

// pending: controller, radio and access-control channels
bool GetVersion_Controller(std::int32_t Id, std::int32_t PLen, std::uint64_t link, std::int32_t Code,
                           const std::string& UserInfo, TDM_44*) {
  NotePendingCall("GetVersion_Controller", {Id, PLen, L(link), Code}, UserInfo);
  return Answer("GetVersion_Controller");
}

// pending: controller, radio and access-control channels
bool GetInit_Controller(std::int32_t Id, std::int32_t PLen, std::uint64_t link, std::int32_t Code,
                        const std::string& UserInfo, TDM_44*) {
  NotePendingCall("GetInit_Controller", {Id, PLen, L(link), Code}, UserInfo);
  return Answer("GetInit_Controller");
}

// pending: controller, radio and access-control channels
bool GetInit_Controller(std::int32_t Id, std::int32_t PLen, std::uint64_t link, std::int32_t Code,
                        const std::string& UserInfo, TDM_44*, const std::uint8_t* Data, std::int32_t DataLen) {
  NotePendingCall("GetInit_Controller.data", {Id, PLen, L(link), Code, DataLen},
                  UserInfo + "|" + std::string(reinterpret_cast<const char*>(Data), DataLen > 0 ? DataLen : 0));
  return Answer("GetInit_Controller");
}

// pending: controller, radio and access-control channels
bool GetTest_Controller(std::int32_t Id, std::int32_t PLen, std::uint64_t link, std::int32_t Code,
                        const std::string& UserInfo, TDM_44*) {
  NotePendingCall("GetTest_Controller", {Id, PLen, L(link), Code}, UserInfo);
  return Answer("GetTest_Controller");
}

// pending: controller, radio and access-control channels
bool GetClear_Controller(std::int32_t Id, std::uint64_t link, TDM_44*) {
  NotePendingCall("GetClear_Controller", {Id, L(link)});
  return Answer("GetClear_Controller");
}

// pending: controller, radio and access-control channels
bool Load_TypeNaprLPP(std::int32_t Id, std::uint64_t link, std::int32_t Kind, TDM_44*) {
  NotePendingCall("Load_TypeNaprLPP", {Id, L(link), Kind});
  return Answer("Load_TypeNaprLPP");
}

// pending: controller, radio and access-control channels
std::string GetAddUserInfo(std::uint64_t link) {
  NotePendingCall("GetAddUserInfo", {L(link)});
  return "link " + std::to_string(link);
}

// pending: controller, radio and access-control channels
bool InitControllerThread(TControllerThread*& Job, TDM_44*, std::int64_t Link, std::int32_t Id, std::int32_t Code,
                          std::int32_t Mode, const std::string& User, const std::vector<std::uint8_t>* Buffer) {
  Job = nullptr;
  std::vector<std::int64_t> args{Link, Id, Code, Mode};
  if (Buffer != nullptr) args.push_back(static_cast<std::int64_t>(Buffer->size()));
  NotePendingCall("InitControllerThread", args, User);
  return Answer("InitControllerThread");
}

// pending: controller, radio and access-control channels
bool FindControllerJob(std::int32_t Id, std::string& User) {
  NotePendingCall("FindControllerJob", {Id});
  const TPendingAnswer a = PendingAnswer("FindControllerJob", 0);
  User = a.Text;
  return a.Value != 0;
}

}  // namespace qardoa::krn
