// The loader of qrdegts.so, an EGTS telematics receiver that runs its own server and
// calls back with each received record, and the reader of those records.
//
// Exports (C calling convention); texts are zero-terminated UTF-8. The library calls the
// callbacks on its own threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/log/logger.h"

namespace qardoa {

class EQrdegtsUninitializedException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EQrdegtsUninitializedException)
  EQrdegtsUninitializedException() : Exception("DLL not initialized") {}
};

extern "C" {
// First kind: one received record.
using TQrdegtsCallback0 = void (*)(std::uint64_t AServerId, const std::uint8_t* AData,
                                   std::uint32_t ALength);
// Second kind: a record with the receiver's information text; the answer confirms it.
using TQrdegtsCallback1 = bool (*)(std::uint64_t AServerId, const std::uint8_t* AData,
                                   std::uint32_t ALength, const char* AInfo);
using TQrdegtsLogCallback = void (*)(const char* AText);

using TQrdegtsGetDLLVersionFunc = std::uint32_t (*)();
using TQrdegtsSetCallbackFunc = void (*)(TQrdegtsCallback0 AValue);
using TQrdegtsSetCallback1Func = void (*)(TQrdegtsCallback1 AValue);
using TQrdegtsSetLogFunc = void (*)(TQrdegtsLogCallback AValue);
using TQrdegtsStartServerFunc = std::uint64_t (*)(std::uint16_t APort);
using TQrdegtsStopServerFunc = bool (*)(std::uint64_t AId);
}

class IQrdegts {
 public:
  virtual ~IQrdegts() = default;
  // Where the loader's lines and the library's log lines go; none logs nothing.
  virtual void SetLogger(std::shared_ptr<ILogger> AValue) = 0;
  virtual bool IsLoaded() const = 0;
  // APath is the library file, or a folder ending with "/" that holds "qrdegts.so".
  // Raises (and stays unloaded) when the file is missing, cannot be opened or lacks a
  // required export.
  virtual bool Load(const std::string& APath) = 0;
  virtual bool Unload() = 0;
  virtual std::string GetFilename() const = 0;
  // The operations below raise EQrdegtsUninitializedException when not loaded.
  // "%u.%u.%u (%d)" of the library's version number.
  virtual std::string GetVersion() const = 0;
  virtual std::uint64_t StartServer(std::uint16_t APort) = 0;
  virtual bool StopServer(std::uint64_t AId) = 0;
  // False when the library has no SetCallback1.
  virtual bool SetCallback1(TQrdegtsCallback1 AValue) = 0;
  virtual void SetCallback0(TQrdegtsCallback0 AValue) = 0;
};

// The process-wide loader, created on first use.
IQrdegts& QrdegtsInstance();

// A truncated record: a read past its end.
class EQrdegtsMsgOutOfDataLength : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EQrdegtsMsgOutOfDataLength)
  using Exception::Exception;
};

enum TQrdegtsRecType : std::uint8_t { rtNone = 0, rtTeledata = 1, rtAuth = 2 };

// A reader over a copy of one received record. Layout, little-endian:
//   0 type u8 | 1 record id u32 | 5 header length H u16 (counted from 7) | 7 flags u32 |
//  11 count u32 | 15 object id u32 | 19 time u64 | 27 event id u32 |
//  7+H parameters: code u16, length L u16, L data bytes; one after another.
class TQrdegtsRec {
 public:
  // Copies the bytes and reads the header; raises EQrdegtsMsgOutOfDataLength when they
  // are too short for it.
  TQrdegtsRec(const std::uint8_t* AData, std::uint32_t ALength);

  // Reads move the position; a read past the end raises and leaves the position as it was.
  std::vector<std::uint8_t> ReadBytes(std::uint32_t ALength);
  std::uint8_t ReadByte();
  std::uint16_t ReadWord();
  std::uint32_t ReadDWord();
  std::uint64_t ReadQWord();

  std::uint32_t Remains() const { return fLength - fPosition; }
  std::uint32_t Position() const { return fPosition; }
  bool IsSeriable() const { return (fFlags & 1u) != 0; }
  bool HasNext() const;
  // Moves to the parameter after the current one and reads its code and length; the
  // position is then at its first data byte.
  void NextParam();

  TQrdegtsRecType Type() const { return fType; }
  std::uint32_t Id() const { return fId; }
  std::uint32_t Flags() const { return fFlags; }
  std::uint32_t Count() const { return fCount; }
  std::uint32_t ObjectId() const { return fObjectId; }
  std::uint64_t Time() const { return fTime; }
  std::uint32_t EventId() const { return fEventId; }
  std::uint16_t CurrentParamCode() const { return fCurrentParamCode; }
  std::uint32_t CurrentParamPos() const { return fCurrentParamPos; }
  std::uint16_t CurrentParamLen() const { return fCurrentParamLen; }

 private:
  std::uint64_t ReadData(std::uint32_t Size);
  void SetPosition(std::uint64_t APosition);

  std::uint32_t fLength;
  std::vector<std::uint8_t> fData;
  std::uint32_t fPosition = 0;
  TQrdegtsRecType fType = rtNone;
  std::uint32_t fId = 0;
  std::uint32_t fFlags = 0;
  std::uint32_t fCount = 0;
  std::uint32_t fObjectId = 0;
  std::uint64_t fTime = 0;
  std::uint32_t fEventId = 0;
  std::uint16_t fCurrentParamCode = 0;
  std::uint32_t fCurrentParamPos = 0;
  std::uint16_t fCurrentParamLen = 0;
};

}  // namespace qardoa
