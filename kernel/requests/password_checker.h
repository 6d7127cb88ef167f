// The operator login check and the password policy: settings from pr_params, the ban of a
// login on a computer after too many failed attempts, the password's lifetime, complexity
// and history, the right to run the client program, and a password change made during the
// login. TPasswordChecker reaches the database only through its three virtual operations;
// TKrnLoginChecker binds them to a kernel connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/database/firebird_client.h"
#include "framework/kernelsvc/pwd_rules.h"

namespace qardoa::krn {

enum TPasswordChangeResult : std::uint8_t { pcrNone, pcrSuccess, pcrFail, pcrWrong, pcrSimilar, pcrWas };

struct HPasswordChangeResult {
  // The result's text; pcrNone leaves Text as it is.
  static std::string ToString(TPasswordChangeResult Value, const std::string& Text);
};

// Bits of TLoginResultInfo.LoginFailDetails.
inline constexpr std::uint8_t kLoginFailExpired = 0x01;
inline constexpr std::uint8_t kLoginFailBanned = 0x02;
inline constexpr std::uint8_t kLoginFailWrongLogin = 0x04;
inline constexpr std::uint8_t kLoginFailWrongKey = 0x08;
inline constexpr std::uint8_t kLoginFailPassChanged = 0x10;
inline constexpr std::uint8_t kLoginFailNotComplex = 0x20;
inline constexpr std::uint8_t kLoginFailKeyDisabled = 0x40;
inline constexpr std::uint8_t kLoginFailNoRights = 0x80;

#pragma pack(push, 1)
// Why a login failed, as the workstation receives it.
struct TLoginResultInfo {
  std::uint8_t PswChangeDetails = pcrNone;
  std::uint8_t PswCheckResult = 0;
  std::uint8_t PswDaysLeft = 0;
  std::uint8_t PswTotalDays = 0;
  std::uint8_t LoginCurTry = 0;
  std::uint8_t LoginTotalTries = 0;
  std::uint8_t LoginBanDuration = 0;
  std::uint8_t LoginFailDetails = 0;
};
#pragma pack(pop)
static_assert(sizeof(TLoginResultInfo) == 8);

// A number as a byte field holds it: 0 when negative, else its low eight bits.
constexpr std::uint8_t LoginResultByte(std::int64_t Value) noexcept {
  return Value < 0 ? 0 : static_cast<std::uint8_t>(Value & 0xFF);
}

// Texts returned to the client.
inline constexpr const char* sDBQueryError =
    "Не удалось войти в систему. Повторите попытку позже или обратитесь к Администратору системы.";
inline constexpr const char* sTryCountIsOver = "Превышено количество попыток входа.";
inline constexpr const char* sNextTryInfo = "Повторное подключение возможно через %d минут";
inline constexpr const char* sWrongLoginPassword = "Пользователь с таким логином/паролем не найден в системе";
inline constexpr const char* sWrongUserPIN = "Пользователь с таким ключом не найден в системе";
inline constexpr const char* sUserPassExpiredTitle = "Срок действия пароля истёк";
inline constexpr const char* sUserPassExpiredText =
    "Срок действия вашего пароля истёк. Обновите пароль, чтобы войти в систему.";
inline constexpr const char* sUserPassNotComplexTitle = "Пароль не отвечает требованиям";
inline constexpr const char* sUserPassNotComplexText =
    "Ваш пароль не соответствует требованиям. Обновите пароль, чтобы войти в систему.";
inline constexpr const char* sUnknownLoginPassword =
    "Не опознано имя пользователя или пароль, проверьте правильность ввода имени пользователя и пароля.";
inline constexpr const char* sUnknownLoginKey =
    "Не удалось определить оператора по ключу доступа. Проверьте, что ключ назначен оператору.";
inline constexpr const char* sDisabledLoginKey = "Авторизация с использованием ключа доступа запрещена.";
inline constexpr const char* sNoRights = "Недостаточно прав для входа";
inline constexpr const char* sPassTooLong = "Длина нового пароля не должна превышать %d символов";
inline constexpr const char* sPassChangeSucc = "Новый пароль успешно установлен";
inline constexpr const char* sPassChangeFail = "Не удалось изменить пароль";
inline constexpr const char* sPassChangeWrong = "Пароль не удовлетворяет требованиям";
inline constexpr const char* sPassChangeSimilar =
    "Новый пароль должен отличаться от предыдущего не менее чем в шести позициях";
inline constexpr const char* sPassChangeWas = "Новый пароль должен отличаться от трех предыдущих паролей";

// Settings of the policy in pr_params.
inline constexpr std::int32_t kParKeyLogin = 524;
inline constexpr std::int32_t kParMaxBadLogins = 589;
inline constexpr std::int32_t kParBanMinutes = 590;
inline constexpr std::int32_t kParPasswordDays = 638;
inline constexpr std::int32_t kParComplexPasswords = 639;
// The longest new password a login may set.
inline constexpr std::int32_t kMaxNewPasswordLength = 15;

// One row of a statement's answer: each column as text, none for NULL.
struct TCheckerRow {
  std::vector<std::optional<std::string>> Fields;
  // The column as a whole number; Default for NULL, a missing column or a non-number.
  std::int64_t Int(std::size_t Index, std::int64_t Default = 0) const;
  std::string Text(std::size_t Index) const;
};
using TCheckerRows = std::vector<TCheckerRow>;
// Named parameters of a statement (":NAME" in its text), always bound.
using TCheckerParams = std::vector<std::pair<std::string, TFbValue>>;

// The 32-bit lookup3 hash (hashlittle) of Length bytes.
std::uint32_t hashlittle(const void* Key, std::size_t Length, std::uint32_t InitVal) noexcept;
// The history hash of a password: hashlittle, seed 0, of its UTF-16LE bytes, sign-extended.
std::int64_t PasswordHistoryHash(std::string_view Password);

class TPasswordChecker {
 public:
  virtual ~TPasswordChecker() = default;

  bool CheckLogin(const std::string& AUserLogin, const std::string& AUserPass, const std::string& ANewPass,
                  const std::string& AGuid, std::int32_t AProg, std::int32_t& XO_id, std::string& CheckResults,
                  std::int64_t AUserPIN);
  bool CheckLoginEnabled(const std::string& AUserLogin, const std::string& AGuid, std::int32_t AProg,
                         std::string& CheckResults);
  TPasswordChangeResult ChangePassword(std::int32_t AUserId, const std::string& APass, bool AComplex);
  bool CheckPassword(const std::string& APass, TPwdRules& AInfo);
  static bool CheckPassword(const std::string& APass, TPwdRules& AInfo, bool AComplex);
  bool IsNeedComplexPwd();
  bool GetOperatorNameByKey(std::int64_t keyAuth, std::string& UserLogin);
  static std::string MakePassword();

  std::string fOperatorName;
  TLoginResultInfo fLoginStatus;

 protected:
  // The number of rows changed.
  virtual std::int32_t DoExecSQL(const std::string& ASQL, const TCheckerParams& Params) = 0;
  // The number of rows read into AResultSet.
  virtual std::int32_t DoOpenSQL(const std::string& ASQL, const TCheckerParams& Params,
                                 TCheckerRows& AResultSet) = 0;
  virtual void OnPasswordChange(std::int32_t XO_id);

 private:
  bool ReadSettings(const std::vector<std::int32_t>& Ids, std::vector<std::pair<std::int32_t, std::int64_t>>& Found);
  std::optional<std::int64_t> ReadParam(std::int32_t Id);
};

// The texts of the set bits of LoginFailDetails, joined with "; ".
std::string LoginFailDetailsToText(const TLoginResultInfo& Info);
bool IsLoginBanned(const TLoginResultInfo& Info);
// The prompt to change the password of an expired or weak one; false and empty texts
// otherwise.
bool GetPasswordPrompt(const TLoginResultInfo& Info, std::string& Title, std::string& Text);
// The RUN value of the program's PROGRAM element in the profile; empty when there is none.
std::string GetProgramRunRight(const std::string& Profile, std::int32_t AppCode);
// The ban text: empty for reason 0, else the attempts text with the minutes to wait.
std::string MakeBanText(std::int32_t Reason, std::int32_t Minutes);

}  // namespace qardoa::krn
