// TCorraAssbuffer: joins the bodies of several messages of one code into one message,
// which the handler takes out when its own protocol says the message is complete. Only
// a handler feeds it; the links clear it at every disconnect. No size limit, no time-out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "framework/corra/corra_handler.h"
#include "framework/system/app_log.h"

namespace qardoa {

using TCorraAssbufferLog = std::function<void(const std::string& Text, TLogLevel Level)>;

class TCorraAssbuffer final : public ICorraAssbuffer {
 public:
  explicit TCorraAssbuffer(TCorraAssbufferLog ALogFunc);
  ~TCorraAssbuffer();
  TCorraAssbuffer(const TCorraAssbuffer&) = delete;
  TCorraAssbuffer& operator=(const TCorraAssbuffer&) = delete;

  bool Get(std::uint16_t ACode, TCorraMsg& AMsg) override;
  void Put(const TCorraMsg& AMsg) override;
  // Releases every message under assembly.
  void Clear();
  // Number of codes under assembly.
  std::size_t Count();

 private:
  void Report(const std::string& Text);

  std::map<std::uint16_t, TCorraMsg> fStorage;
  TCorraAssbufferLog fLogFunc;
  std::mutex fSync;
};

}  // namespace qardoa
