// The jobs of access-control controllers and base stations that clients ask for through
// the change queue: initialisation, loading, state, service requests and device commands.
// Each starts work on other threads and answers the asking link from there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;
class TControllerThread;

// pending: controller, radio and access-control channels
// Every routine records its call; the Boolean ones answer what a test set (true by default).
bool InitQardoSKD(std::int32_t Id, TDM_44* DM);
bool LoadControllerStep1(std::int32_t ControllerId, std::int32_t ObjId, std::uint64_t link, TDM_44* DM,
                         std::int32_t Mode);
bool LoadControllerStep1(std::int32_t Id, std::int32_t Cmd, std::int32_t Num, std::int32_t Len, std::int32_t NVal,
                         TDM_44* DM);
bool GetStatusControllerSKD(std::int32_t Id, TDM_44* DM);
// Buffer: the 64,001-byte device command (ID, CMD, TEC, PAR1-3, PAR4 length and text).
bool WorkSendCommandByDevId(const std::uint8_t* Buffer, std::int32_t Length, std::uint64_t link,
                            std::int32_t OperId, TDM_44* DM, const std::string& Info);
void ConnServTableCommand(std::int32_t DevId, std::int32_t Cmd, std::int32_t Par3, const std::string& Par4,
                          std::uint64_t link, TDM_44* DM);
bool GetVersion_Controller(std::int32_t Id, std::int32_t PLen, std::uint64_t link, std::int32_t Code,
                           const std::string& UserInfo, TDM_44* DM);
bool GetInit_Controller(std::int32_t Id, std::int32_t PLen, std::uint64_t link, std::int32_t Code,
                        const std::string& UserInfo, TDM_44* DM);
// The same with the table the workstation sent.
bool GetInit_Controller(std::int32_t Id, std::int32_t PLen, std::uint64_t link, std::int32_t Code,
                        const std::string& UserInfo, TDM_44* DM, const std::uint8_t* Data, std::int32_t DataLen);
bool GetTest_Controller(std::int32_t Id, std::int32_t PLen, std::uint64_t link, std::int32_t Code,
                        const std::string& UserInfo, TDM_44* DM);
bool GetClear_Controller(std::int32_t Id, std::uint64_t link, TDM_44* DM);
bool Load_TypeNaprLPP(std::int32_t Id, std::uint64_t link, std::int32_t Kind, TDM_44* DM);
// A text describing the user of a client link.
std::string GetAddUserInfo(std::uint64_t link);
// Starts a controller job of kind Code in Mode for the object on the data module's database
// connection, answering Link, and announces it to the clients as a controller state; false
// when it could not start. Job is the job started, null when none; Buffer carries the keys
// of mode 15.
bool InitControllerThread(TControllerThread*& Job, TDM_44* DM, std::int64_t Link, std::int32_t Id,
                          std::int32_t Code, std::int32_t Mode, const std::string& User,
                          const std::vector<std::uint8_t>* Buffer = nullptr);
// The same when the caller keeps no hold of the job.
inline bool InitControllerThread(TDM_44* DM, std::int64_t Link, std::int32_t Id, std::int32_t Code,
                                 std::int32_t Mode, const std::string& User,
                                 const std::vector<std::uint8_t>* Buffer = nullptr) {
  TControllerThread* job = nullptr;
  return InitControllerThread(job, DM, Link, Id, Code, Mode, User, Buffer);
}
// The user of the job running for controller Id; false when none runs.
bool FindControllerJob(std::int32_t Id, std::string& User);

}  // namespace qardoa::krn
