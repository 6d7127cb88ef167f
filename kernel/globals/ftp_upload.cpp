#include "kernel/globals/ftp_upload.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

constexpr long kFtpConnectTimeoutSec = 30;
// A transfer that moves less than one byte a second for this long has stalled.
constexpr long kFtpStallSec = 60;

struct TFtpSource {
  const std::uint8_t* At;
  std::size_t Left;
};

std::size_t FtpRead(char* Buffer, std::size_t Size, std::size_t Count, void* User) {
  auto* source = static_cast<TFtpSource*>(User);
  const std::size_t n = std::min(Size * Count, source->Left);
  if (n > 0) std::memcpy(Buffer, source->At, n);
  source->At += n;
  source->Left -= n;
  return n;
}

bool HoldsCommandBreak(std::string_view Text) {
  return Text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A host that stays a host inside the URL: no user, path, query or fragment part.
bool IsPlainHost(std::string_view Host) {
  if (Host.empty()) return false;
  return std::none_of(Host.begin(), Host.end(), [](char C) {
    return static_cast<unsigned char>(C) <= ' ' || C == '/' || C == '@' || C == '?' || C == '#' ||
           C == '\\';
  });
}

std::string Escaped(CURL* Curl, std::string_view Part) {
  std::unique_ptr<char, void (*)(void*)> text(
      curl_easy_escape(Curl, Part.data(), static_cast<int>(Part.size())), &curl_free);
  if (!text) throw std::runtime_error("cannot escape a path part");
  return text.get();
}

// The folder's parts escaped one by one; a leading "/" makes it absolute ("//" in the URL).
std::string EscapedFolder(CURL* Curl, std::string_view Folder) {
  std::string path;
  std::size_t from = 0;
  while (from <= Folder.size()) {
    std::size_t to = Folder.find('/', from);
    if (to == std::string_view::npos) to = Folder.size();
    path += Escaped(Curl, Folder.substr(from, to - from));
    if (to < Folder.size()) path += '/';
    from = to + 1;
  }
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

void CurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void FtpOption(CURLcode Code) {
  if (Code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(Code));
}

}  // namespace

bool Send_FtpData(std::string_view Host, std::string_view User, std::string_view Password,
                  std::string_view RemoteFolder, std::string_view FileName, std::int32_t Port,
                  const void* Data, std::int64_t Size) {
  try {
    if (HoldsCommandBreak(RemoteFolder) || HoldsCommandBreak(FileName) || FileName.empty())
      throw std::invalid_argument("refused folder or file name");
    if (!IsPlainHost(Host)) throw std::invalid_argument("refused host name");
    if (Port <= 0 || Port > 65535) throw std::invalid_argument("refused port " + std::to_string(Port));
    if (Size < 0 || (Size > 0 && Data == nullptr)) throw std::invalid_argument("no data to store");
    CurlGlobalInit();
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw std::runtime_error("cannot create an FTP client");
    CURL* c = curl.get();
    const std::string url = "ftp://" + std::string(Host) + ":" + std::to_string(Port) + "/" +
                            EscapedFolder(c, RemoteFolder) + Escaped(c, FileName);
    const std::string user(User), password(Password);
    TFtpSource source{static_cast<const std::uint8_t*>(Data), static_cast<std::size_t>(Size)};
    char error[CURL_ERROR_SIZE] = {};
    FtpOption(curl_easy_setopt(c, CURLOPT_URL, url.c_str()));
    FtpOption(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp"));
    FtpOption(curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str()));
    FtpOption(curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str()));
    FtpOption(curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD)));
    FtpOption(curl_easy_setopt(c, CURLOPT_UPLOAD, 1L));
    FtpOption(curl_easy_setopt(c, CURLOPT_APPEND, 0L));
    FtpOption(curl_easy_setopt(c, CURLOPT_READFUNCTION, &FtpRead));
    FtpOption(curl_easy_setopt(c, CURLOPT_READDATA, &source));
    FtpOption(curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(Size)));
    FtpOption(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
    FtpOption(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kFtpConnectTimeoutSec));
    FtpOption(curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L));
    FtpOption(curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kFtpStallSec));
    FtpOption(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error));
    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK)
      throw std::runtime_error(error[0] != '\0' ? error : curl_easy_strerror(result));
    return true;
  } catch (const std::exception& E) {
    KrnLogError("Send_FtpData", std::string(E.what()) + " (" + std::string(Host) + ":" +
                                    std::to_string(Port) + ")");
    return false;
  }
}

}  // namespace qardoa::krn
