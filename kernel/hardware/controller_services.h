// The requests that start a controller job (initialise, version, test, key operations of
// Vekra panels) after checking that the controller is free, clearing a communication
// server's database on its device, the direction configuration of LPP boards, and the
// user text of a client link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// Starts a controller job of request Code in Mode for Link: false, with the busy answer to
// Link, when the controller is not marked initialised or a job runs for it.
bool GetInit_Controller(std::int32_t Id, std::int32_t Mode, std::uint64_t Link, std::int32_t Code,
                        const std::string& User, TDM_44* DM);
// As GetInit_Controller without the initialised test.
bool GetTest_Controller(std::int32_t Id, std::int32_t Mode, std::uint64_t Link, std::int32_t Code,
                        const std::string& User, TDM_44* DM);
// Starts the controller job without any check.
void GetVersion_Controller(std::int32_t Id, std::int32_t Mode, std::uint64_t Link, std::int32_t Code,
                           const std::string& User, TDM_44* DM);
// Writes the communication-server database file to the device Id.
bool GetClear_Controller(std::int32_t Id, std::uint64_t Link, TDM_44* DM);
// Sends command Code (32 directions, 34 on/off) of the LPP board Id through the Sarnix thread.
bool Load_TypeNaprLPP(std::int32_t Id, std::uint64_t Link, std::int32_t Code, TDM_44* DM);
// The host name of the client link; empty for an unknown or closing link.
std::string GetAddUserInfo(std::uint64_t Link);

// Modes: 5 compare keys and codes, 10 erase them (both by command 78); 0 read them and 15
// load Buffer's keys (both by a controller job, only while none runs for the panel). False
// for a panel that is no Vekra panel of an allowed family or has firmware below 2.24(83).
bool GetInit_Controller(std::int32_t Id, std::int32_t Mode, std::int32_t Code, std::uint64_t Link,
                        const std::string& User, TDM_44* DM, const std::vector<std::uint8_t>* Buffer);

// The command-78 data of modes 5 (461) and 10 (462, 3) in a zero-filled 384-byte packet;
// the count of its bytes.
std::int32_t VekraKeyCommandData(std::int32_t Mode, std::vector<std::uint8_t>& Packet);

}  // namespace qardoa::krn
