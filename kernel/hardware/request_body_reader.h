// What the request thread reads out of a queued body beyond plain numbers: texts that the
// builders escaped, a failed command's bytes and an awaited-event record, both given as
// hexadecimal text. Bodies also come from another kernel over a client link, so every
// reader keeps to the bytes it was given.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/types/channel_packets.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

// The element of request code 9 that carries the awaited-event record.
inline constexpr const char* kAwaitedEventElement = "EHR";
// Command bytes a failed command may carry: the data of a network-node packet less the
// 8-byte head put in front when it is handed on.
inline constexpr std::int32_t kFailedCommandDataLimit = 2040;

// "&", "<" and ">" of a plain text value as entities, so the value cannot end its element.
std::string EscapeRequestText(const std::string& Text);
// The text of the element Name (case-insensitive) with those entities undone; empty when
// the element is missing.
std::string ReadRequestText(const std::string& Body, const std::string& Name);
// As ReadRequestText, but an element without its close tag runs to the end of the body.
std::string ReadTrailingRequestText(const std::string& Body, const std::string& Name);

// HexCmd into Packet.data and Packet.DataLen; DataLen 0 when the text is empty, not wholly
// hexadecimal or longer than kFailedCommandDataLimit bytes.
void DecodeFailedCommand(const std::string& HexCmd, TkrnNetnodePacketHandlerRec& Packet);

// The record from its hexadecimal form; false unless the text decodes to exactly
// sizeof(TKrnEventHandlerRec) bytes. Pointers of the record are cleared, flags read as 0/1.
bool DecodeAwaitedEventRecord(const std::string& HexText, TKrnEventHandlerRec& Rec);

}  // namespace qardoa::krn
