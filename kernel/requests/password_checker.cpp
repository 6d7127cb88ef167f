#include "kernel/requests/password_checker.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>

#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "framework/text/regex.h"
#include "framework/text/utf8_chars.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/stored_passwords.h"

namespace qardoa::krn {

namespace {

// The columns of a user's row, by name or by key; the short set while the database has
// neither lifetime nor complexity settings.
constexpr const char* kUserByKeySql =
    "select up.ID_XO,up.NAME,UP.PASSWD,datediff(day, UP.PASSWD_DATE, current_date),UP.bit_mask_role,"
    "UP.PASSWD_CHECK,UP.PROFILE from USERS_PROFILES up, XO X, xo_keys XK where (up.id_xo = x.id_xo) and "
    "(x.id_xo = xk.id_xo) and (xk.xo_key = :XO_KEY)";
constexpr const char* kUserByKeyShortSql =
    "select up.ID_XO,up.NAME,UP.PASSWD,0,UP.bit_mask_role,0,UP.PROFILE from USERS_PROFILES up, XO X, "
    "xo_keys XK where (up.id_xo = x.id_xo) and (x.id_xo = xk.id_xo) and (xk.xo_key = :XO_KEY)";
constexpr const char* kUserByNameSql =
    "select ID_XO,NAME,PASSWD,datediff(day, PASSWD_DATE, current_date),bit_mask_role,PASSWD_CHECK,PROFILE "
    "from USERS_PROFILES where NAME = :NAME";
constexpr const char* kUserByNameShortSql =
    "select ID_XO,NAME,PASSWD,0,bit_mask_role,0,PROFILE from USERS_PROFILES where NAME = :NAME";
constexpr const char* kBanSql = "select REASON_BAN, WAIT_MIN from IS_BAN_CONNECT(:GUID, :PROG, :MAX_CNT)";
constexpr const char* kCountSql =
    "select CNT_BAD_AUTH from ACTION_AFTER_AUTH(:GUID, :PROG, :RES_AUTH, :MAX_CNT, :INC_SEC)";

std::string SettingsSql(const std::vector<std::int32_t>& Ids) {
  std::string sql;
  for (const std::int32_t id : Ids) {
    sql += sql.empty() ? "select ID,PARVALUE from pr_params where ID=" : " union select ID,PARVALUE from pr_params where ID=";
    sql += std::to_string(id);
  }
  return sql;
}

std::optional<std::int64_t> ToInt(const std::optional<std::string>& Text) {
  if (!Text) return std::nullopt;
  const std::string_view t = TrimBlanks(*Text);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// The Russian ending of "минут" after a number.
std::string MinutesEnding(std::int32_t Minutes) {
  const std::int32_t lastTwo = Minutes % 100;
  const std::int32_t last = lastTwo % 10;
  if (lastTwo / 10 == 1) return {};
  if (last == 1) return "у";
  if (last >= 2 && last <= 4) return "ы";
  return {};
}

std::uint32_t Rot(std::uint32_t X, int K) { return (X << K) | (X >> (32 - K)); }

void Mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
  a -= c; a ^= Rot(c, 4);  c += b;
  b -= a; b ^= Rot(a, 6);  a += c;
  c -= b; c ^= Rot(b, 8);  b += a;
  a -= c; a ^= Rot(c, 16); c += b;
  b -= a; b ^= Rot(a, 19); a += c;
  c -= b; c ^= Rot(b, 4);  b += a;
}

void Final(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
  c ^= b; c -= Rot(b, 14);
  a ^= c; a -= Rot(c, 11);
  b ^= a; b -= Rot(a, 25);
  c ^= b; c -= Rot(b, 16);
  a ^= c; a -= Rot(c, 4);
  b ^= a; b -= Rot(a, 14);
  c ^= b; c -= Rot(b, 24);
}

std::uint32_t Word(const std::uint8_t* P, std::size_t Count) {
  std::uint32_t w = 0;
  for (std::size_t i = 0; i < Count; ++i) w |= static_cast<std::uint32_t>(P[i]) << (8 * i);
  return w;
}

}  // namespace

std::string HPasswordChangeResult::ToString(TPasswordChangeResult Value, const std::string& Text) {
  switch (Value) {
    case pcrNone: return Text;
    case pcrSuccess: return sPassChangeSucc;
    case pcrFail: return sPassChangeFail;
    case pcrWrong: return sPassChangeWrong;
    case pcrSimilar: return sPassChangeSimilar;
    case pcrWas: return sPassChangeWas;
  }
  return Text;
}

std::int64_t TCheckerRow::Int(std::size_t Index, std::int64_t Default) const {
  if (Index >= Fields.size()) return Default;
  return ToInt(Fields[Index]).value_or(Default);
}

std::string TCheckerRow::Text(std::size_t Index) const {
  return Index < Fields.size() && Fields[Index] ? *Fields[Index] : std::string();
}

// lookup3's hashlittle on a byte string, read byte-wise so that it does not depend on the
// alignment or the byte order of the machine.
std::uint32_t hashlittle(const void* Key, std::size_t Length, std::uint32_t InitVal) noexcept {
  std::uint32_t a = 0xdeadbeef + static_cast<std::uint32_t>(Length) + InitVal;
  std::uint32_t b = a;
  std::uint32_t c = a;
  const auto* k = static_cast<const std::uint8_t*>(Key);
  while (Length > 12) {
    a += Word(k, 4);
    b += Word(k + 4, 4);
    c += Word(k + 8, 4);
    Mix(a, b, c);
    Length -= 12;
    k += 12;
  }
  if (Length == 0) return c;
  a += Word(k, std::min<std::size_t>(Length, 4));
  if (Length > 4) b += Word(k + 4, std::min<std::size_t>(Length - 4, 4));
  if (Length > 8) c += Word(k + 8, Length - 8);
  Final(a, b, c);
  return c;
}

std::int64_t PasswordHistoryHash(std::string_view Password) {
  const std::u16string wide = Utf8ToUtf16(Password);
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (const char16_t ch : wide) {
    bytes.push_back(static_cast<char>(ch & 0xFF));
    bytes.push_back(static_cast<char>(ch >> 8));
  }
  return static_cast<std::int32_t>(hashlittle(bytes.data(), bytes.size(), 0));
}

void TPasswordChecker::OnPasswordChange(std::int32_t) {}

bool TPasswordChecker::ReadSettings(const std::vector<std::int32_t>& Ids,
                                    std::vector<std::pair<std::int32_t, std::int64_t>>& Found) {
  Found.clear();
  TCheckerRows rows;
  try {
    if (DoOpenSQL(SettingsSql(Ids), {}, rows) <= 0) return false;
  } catch (const std::exception&) {
    return false;
  }
  for (const TCheckerRow& row : rows) {
    const std::optional<std::int64_t> value = ToInt(row.Fields.size() > 1 ? row.Fields[1] : std::nullopt);
    if (value) Found.emplace_back(static_cast<std::int32_t>(row.Int(0, -1)), *value);
  }
  return !rows.empty();
}

std::optional<std::int64_t> TPasswordChecker::ReadParam(std::int32_t Id) {
  TCheckerRows rows;
  if (DoOpenSQL("select PARVALUE from pr_params where ID=" + std::to_string(Id), {}, rows) <= 0 || rows.empty())
    return std::nullopt;
  return ToInt(rows.front().Fields.empty() ? std::nullopt : rows.front().Fields[0]);
}

bool TPasswordChecker::CheckLogin(const std::string& AUserLogin, const std::string& AUserPass,
                                  const std::string& ANewPass, const std::string& AGuid, std::int32_t AProg,
                                  std::int32_t& XO_id, std::string& CheckResults, std::int64_t AUserPIN) {
  CheckResults.clear();
  XO_id = -1;
  fOperatorName = AUserLogin;
  fLoginStatus = {};
  const std::string banKey = AUserLogin + "_" + AGuid;
  const bool byKey = AUserPIN != 0;

  std::vector<std::pair<std::int32_t, std::int64_t>> found;
  if (!ReadSettings({kParPasswordDays, kParComplexPasswords, kParBanMinutes, kParKeyLogin, kParMaxBadLogins},
                    found)) {
    CheckResults = sDBQueryError;
    return false;
  }
  std::int64_t lifetime = 0, banMinutes = 0, keyLogin = 0, maxTries = 0;
  std::optional<std::int64_t> complexity;
  bool haveLifetime = false;
  for (const auto& [id, value] : found) {
    switch (id) {
      case kParPasswordDays: lifetime = value; haveLifetime = true; break;
      case kParComplexPasswords: complexity = value; break;
      case kParBanMinutes: banMinutes = value; break;
      case kParKeyLogin: keyLogin = value; break;
      case kParMaxBadLogins: maxTries = value; break;
      default: break;
    }
  }
  const bool shortColumns = !haveLifetime && !complexity;
  fLoginStatus.LoginTotalTries = LoginResultByte(maxTries);
  fLoginStatus.LoginBanDuration = LoginResultByte(banMinutes);
  fLoginStatus.PswTotalDays = LoginResultByte(lifetime);

  // A ban in force refuses without counting the attempt.
  TCheckerRows rows;
  try {
    DoOpenSQL(kBanSql, {{"GUID", banKey}, {"PROG", AProg}, {"MAX_CNT", maxTries}}, rows);
  } catch (const std::exception&) {
    CheckResults = sDBQueryError;
    return false;
  }
  if (rows.empty()) {
    CheckResults = sDBQueryError;
    return false;
  }
  const std::int64_t reason = rows.front().Int(0);
  const std::int64_t waitMin = rows.front().Int(1);
  if (reason > 0) fLoginStatus.LoginBanDuration = LoginResultByte(waitMin);
  if (maxTries != 0 && reason > 0) {
    fLoginStatus.LoginFailDetails |= kLoginFailBanned;
    CheckResults = MakeBanText(static_cast<std::int32_t>(reason), static_cast<std::int32_t>(waitMin));
    return false;
  }
  if (byKey && keyLogin != 2) {
    fLoginStatus.LoginFailDetails |= kLoginFailKeyDisabled;
    CheckResults = sDisabledLoginKey;
    return false;
  }

  bool ok = false;
  bool rightPassword = false;
  std::string profile;
  rows.clear();
  try {
    if (byKey)
      DoOpenSQL(shortColumns ? kUserByKeyShortSql : kUserByKeySql, {{"XO_KEY", AUserPIN}}, rows);
    else
      DoOpenSQL(shortColumns ? kUserByNameShortSql : kUserByNameSql, {{"NAME", AUserLogin}}, rows);
  } catch (const std::exception&) {
    rows.clear();
  }
  const auto unknown = [&] {
    fLoginStatus.LoginFailDetails |= byKey ? kLoginFailWrongKey : kLoginFailWrongLogin;
    CheckResults = byKey ? sUnknownLoginKey : sUnknownLoginPassword;
  };
  if (rows.empty()) {
    unknown();
  } else {
    const TCheckerRow& row = rows.front();
    XO_id = static_cast<std::int32_t>(row.Int(0, -1));
    const std::string name = byKey ? row.Text(1) : AUserLogin;
    const std::string stored = HexStrToRawStr(row.Text(2));
    const std::int64_t age = row.Int(3);
    profile = row.Text(6);
    fOperatorName = name;
    if (XO_id <= 0) {
      unknown();
    } else if (!byKey && AUserPass != stored) {
      fLoginStatus.LoginFailDetails |= kLoginFailWrongLogin;
      CheckResults = sUnknownLoginPassword;
    } else {
      ok = true;
      rightPassword = !byKey;
      TPwdRules rules;
      if (!CheckPassword(stored, rules, complexity.value_or(0) == 1)) {
        ok = false;
        fLoginStatus.LoginFailDetails |= kLoginFailNotComplex;
        CheckResults = sUserPassNotComplexTitle;
      }
      if (lifetime > 0 && age > lifetime) {
        ok = false;
        fLoginStatus.LoginFailDetails |= kLoginFailExpired;
        CheckResults = sUserPassExpiredTitle;
      }
      if (!ok && !ANewPass.empty()) {
        if (Utf8CharCount(ANewPass) > static_cast<std::size_t>(kMaxNewPasswordLength)) {
          CheckResults = Format(sPassTooLong, kMaxNewPasswordLength);
        } else {
          const TPasswordChangeResult changed = ChangePassword(XO_id, ANewPass, true);
          fLoginStatus.PswChangeDetails = changed;
          CheckResults = HPasswordChangeResult::ToString(changed, CheckResults);
          if (changed == pcrSuccess) {
            ok = true;
            fLoginStatus.LoginFailDetails |= kLoginFailPassChanged;
            fLoginStatus.LoginFailDetails &= static_cast<std::uint8_t>(~(kLoginFailNotComplex | kLoginFailExpired));
            OnPasswordChange(XO_id);
          }
        }
      }
    }
  }
  if (ok && std::string(TrimBlanks(GetProgramRunRight(profile, AProg))) != "1") {
    ok = false;
    fLoginStatus.LoginFailDetails |= kLoginFailNoRights;
    CheckResults = sNoRights;
  }
  fLoginStatus.PswCheckResult = ok ? 1 : 0;

  rows.clear();
  DoOpenSQL(kCountSql,
            {{"GUID", banKey},
             {"PROG", AProg},
             {"RES_AUTH", (ok || rightPassword) ? 1 : 0},
             {"MAX_CNT", maxTries},
             {"INC_SEC", banMinutes * 60}},
            rows);
  if (!rows.empty()) {
    const std::int64_t count = rows.front().Int(0);
    fLoginStatus.LoginCurTry = LoginResultByte(count);
    if (maxTries != 0 && banMinutes != 0 && count >= maxTries) {
      fLoginStatus.LoginFailDetails |= kLoginFailBanned;
      CheckResults = MakeBanText(1, static_cast<std::int32_t>(banMinutes));
    }
  }
  return ok;
}

bool TPasswordChecker::CheckLoginEnabled(const std::string&, const std::string& AGuid, std::int32_t AProg,
                                         std::string& CheckResults) {
  CheckResults.clear();
  fLoginStatus = {};
  std::vector<std::pair<std::int32_t, std::int64_t>> found;
  if (!ReadSettings({kParPasswordDays, kParBanMinutes, kParMaxBadLogins}, found)) {
    CheckResults = sDBQueryError;
    return false;
  }
  std::int64_t maxTries = 0;
  for (const auto& [id, value] : found) {
    if (id == kParMaxBadLogins) maxTries = value;
    if (id == kParBanMinutes) fLoginStatus.LoginBanDuration = LoginResultByte(value);
    if (id == kParPasswordDays) fLoginStatus.PswTotalDays = LoginResultByte(value);
  }
  fLoginStatus.LoginTotalTries = LoginResultByte(maxTries);
  if (maxTries == 0) return true;
  TCheckerRows rows;
  try {
    DoOpenSQL(kBanSql, {{"GUID", AGuid}, {"PROG", AProg}, {"MAX_CNT", maxTries}}, rows);
  } catch (const std::exception&) {
    CheckResults = sDBQueryError;
    return false;
  }
  if (rows.empty()) {
    CheckResults = sDBQueryError;
    return false;
  }
  const std::int64_t reason = rows.front().Int(0);
  if (reason < 1) return true;
  fLoginStatus.LoginFailDetails |= kLoginFailBanned;
  fLoginStatus.LoginBanDuration = LoginResultByte(rows.front().Int(1));
  CheckResults = MakeBanText(static_cast<std::int32_t>(reason), static_cast<std::int32_t>(rows.front().Int(1)));
  return false;
}

TPasswordChangeResult TPasswordChecker::ChangePassword(std::int32_t AUserId, const std::string& APass,
                                                       bool AComplex) {
  TPasswordChangeResult result = pcrFail;
  TPwdRules rules;
  const bool needComplex = IsNeedComplexPwd();
  const bool rulesOk = CheckPassword(APass, rules, needComplex);
  const bool complex = AComplex && needComplex;
  if (complex && !rulesOk) return pcrWrong;
  const std::int64_t hash = PasswordHistoryHash(APass);
  TCheckerRows rows;
  DoOpenSQL("select PASSWD, PASSWD_PREV1, PASSWD_PREV2, PASSWD_PREV3 from USERS_PROFILES where ID_XO=:ID_XO",
            {{"ID_XO", AUserId}}, rows);
  if (!rows.empty()) {
    const TCheckerRow& row = rows.front();
    for (std::size_t i = 1; i <= 3; ++i)
      if (ToInt(i < row.Fields.size() ? row.Fields[i] : std::nullopt) == hash) return pcrWas;
    if (complex && IsSimilarPassword(HexStrToRawStr(row.Text(0)), APass)) return pcrSimilar;
  }
  const std::int32_t changed = DoExecSQL(
      "update USERS_PROFILES set PASSWD=:PASSWD, PASSWD_PREV1=:PASSWD_PREV1, PASSWD_CHECK=:PASSWD_CHECK "
      "where ID_XO=:ID_XO",
      {{"PASSWD", EncodeUserPass(APass)},
       {"PASSWD_PREV1", std::to_string(hash)},
       {"PASSWD_CHECK", rulesOk ? 1000 : 0},
       {"ID_XO", AUserId}});
  if (changed > 0) result = pcrSuccess;
  return result;
}

bool TPasswordChecker::CheckPassword(const std::string& APass, TPwdRules& AInfo) {
  return CheckPassword(APass, AInfo, IsNeedComplexPwd());
}

bool TPasswordChecker::CheckPassword(const std::string& APass, TPwdRules& AInfo, bool AComplex) {
  if (!AComplex) return true;
  if (APass.empty()) {
    AInfo = GetPasswordRules();
    return false;
  }
  return CheckPasswordRules(APass, AInfo);
}

bool TPasswordChecker::IsNeedComplexPwd() {
  try {
    const std::optional<std::int64_t> value = ReadParam(kParComplexPasswords);
    return !value || *value == 1;
  } catch (const std::exception&) {
    return true;
  }
}

bool TPasswordChecker::GetOperatorNameByKey(std::int64_t keyAuth, std::string& UserLogin) {
  const std::optional<std::int64_t> allowed = ReadParam(kParKeyLogin);
  if (!allowed || *allowed <= 0) {
    UserLogin = sDisabledLoginKey;
    return false;
  }
  TCheckerRows rows;
  DoOpenSQL("select UP.NAME from USERS_PROFILES UP,XO X, xo_keys XK where (up.id_xo = x.id_xo) and "
            "(x.id_xo = xk.id_xo) and (xk.xo_key = :XO_KEY)",
            {{"XO_KEY", keyAuth}}, rows);
  if (rows.empty()) {
    UserLogin = sWrongUserPIN;
    return false;
  }
  UserLogin = std::string(TrimBlanks(rows.front().Text(0)));
  return true;
}

std::string TPasswordChecker::MakePassword() { return GeneratePassword(); }

std::string LoginFailDetailsToText(const TLoginResultInfo& Info) {
  static constexpr std::pair<std::uint8_t, const char*> kTexts[] = {
      {kLoginFailExpired, sUserPassExpiredTitle}, {kLoginFailBanned, sTryCountIsOver},
      {kLoginFailWrongLogin, sWrongLoginPassword}, {kLoginFailWrongKey, sWrongUserPIN},
      {kLoginFailPassChanged, sPassChangeSucc},    {kLoginFailKeyDisabled, sDisabledLoginKey},
      {kLoginFailNoRights, sNoRights},
  };
  std::string text;
  for (const auto& [bit, words] : kTexts) {
    if ((Info.LoginFailDetails & bit) == 0) continue;
    if (!text.empty()) text += "; ";
    text += words;
  }
  return text;
}

bool IsLoginBanned(const TLoginResultInfo& Info) { return (Info.LoginFailDetails & kLoginFailBanned) != 0; }

bool GetPasswordPrompt(const TLoginResultInfo& Info, std::string& Title, std::string& Text) {
  if ((Info.LoginFailDetails & kLoginFailExpired) != 0) {
    Title = sUserPassExpiredTitle;
    Text = sUserPassExpiredText;
    return true;
  }
  if ((Info.LoginFailDetails & kLoginFailNotComplex) != 0) {
    Title = sUserPassNotComplexTitle;
    Text = sUserPassNotComplexText;
    return true;
  }
  Title.clear();
  Text.clear();
  return false;
}

std::string GetProgramRunRight(const std::string& Profile, std::int32_t AppCode) {
  try {
    const TRegex program("(?i)<PROGRAM\\s+[^>]*ID\\s*=\\s*\"" + std::to_string(AppCode) + "\"[^>]*>");
    const auto element = program.Search(Profile);
    if (!element) return {};
    static const TRegex run("(?i)RUN\\s*=\\s*\"([^\"]+)\"");
    const auto value = run.Search(element->at(0));
    return value ? value->at(1) : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

std::string MakeBanText(std::int32_t Reason, std::int32_t Minutes) {
  if (Reason == 0) return {};
  if (Minutes < 0) Minutes = 1;
  std::string text = sTryCountIsOver;
  if (Minutes > 0) text += " " + Format(sNextTryInfo, Minutes) + MinutesEnding(Minutes) + ".";
  return text;
}

}  // namespace qardoa::krn
