#include "kernel/requests/operator_auth_requests.h"

#include <zlib.h>

#include <cstring>
#include <exception>

#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbops/operator_profiles.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/request_texts.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/requests/krn_login_checker.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/db_writer_link.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/link_info.h"
#include "kernel/vehicles/user_profile_store.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kLoginEventClass = 0x40011000;
constexpr std::int32_t kLoginEvent = 200;
constexpr std::int32_t kKeyLoginEvent = 215;
constexpr std::int32_t kLogoutEvent = 201;
constexpr std::int16_t kProfilePacket = 35;
constexpr std::int16_t kChangeProfilePacket = 40;
constexpr std::int16_t kSettingsPacket = 49;
constexpr std::int16_t kOneDayPasswordAnswer = 56;
constexpr std::int16_t kPrevPasswordAnswer = 57;
constexpr std::int16_t kRightsRequestCode = 4;
constexpr std::int16_t kAuthDbWriterApp = 100;
constexpr std::int32_t kComplexPasswordsParam = 639;

bool AuthDutyWorkstation(std::int16_t AppType) { return AppType == 4 || AppType == 24 || AppType == 25; }

template <class T>
T AuthReadAt(const TRequestContext& Ctx, std::int32_t Offset) {
  T value{};
  std::memcpy(&value, Ctx.Body + Offset, sizeof value);
  return value;
}

TAutorizationInfo LoginBlock(const TRequestContext& Ctx) {
  TAutorizationInfo info;
  std::memcpy(&info, Ctx.Body, sizeof info);
  return info;
}

std::string AppName(const TLinkInfo& li) { return KrnAppCodeToStr(li.appType, false, false); }

// "\"host{ip:port}\"" as the login lines show the workstation, the port's bytes swapped.
std::string Where(const TLinkInfo& li) {
  return Format("%s{%s:%d}", li.GetHostName(), IPaddress2Str(static_cast<std::uint32_t>(li.ip)),
                static_cast<std::int32_t>(SwapWordBytes(static_cast<std::uint32_t>(li.port))));
}

void LogLogin(const std::string& User, const TLinkInfo& li, const std::string& Result) {
  KrnLogInfo(Format("Регистрация пользователя \"%s\" в приложении \"%s\" на \"%s\" - %s.", User, AppName(li),
                    Where(li), Result));
}

void LogKeyLogin(const std::string& KeyText, const TLinkInfo& li, const std::string& Result) {
  KrnLogInfo(Format("Регистрация пользователя  с ключом \"%s\" в приложении \"%s\" на \"%s\" - %s.", KeyText,
                    AppName(li), Where(li), Result));
}

void ForgetOperator(TRequestContext& Ctx) {
  Ctx.li.SetoperatorName("");
  Ctx.Handler.US_op_id = -1;
  Ctx.Handler.US_Op_Login.clear();
  Ctx.Handler.US_xo_id = -1;
  Ctx.Handler.US_xo_idtxt.clear();
}

void SendAuthXml(TRequestContext& Ctx, const std::string& Xml) {
  SendXmlDataToClientByLink(Xml, Ctx.Handler.LRHR.link, false);
}

std::string OperatorInfoXml(const std::string& Login, bool Found) {
  return "<InfoByOperator><LoginOperator>" + XMLEscapeAngles(Login) + "</LoginOperator><GetOperatorNameByKey>" +
         (Found ? "true" : "false") + "</GetOperatorNameByKey></InfoByOperator>";
}

std::string NotGoodHead(std::int32_t UserId) {
  return "<Autorization><Result>NotGood</Result><UserId>" + std::to_string(UserId) + "</UserId>";
}

bool SendPacket(TRequestContext& Ctx, std::int16_t Code, const std::string& Text, const std::string& Header) {
  return SendTextAsMSData(Code, Ctx.Handler.LRHR.link, Text, Header, &Ctx.Handler.tms);
}

// A zlib stream inflated, at most the kernel's frame cap; false when it does not inflate.
bool InflateRights(const std::uint8_t* Data, std::size_t Size, std::string& Out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(Data);
  z.avail_in = static_cast<uInt>(Size);
  char chunk[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    Out.append(chunk, sizeof chunk - z.avail_out);
    if (Out.size() > KrnZFrameCap()) rc = Z_MEM_ERROR;
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) rc = Z_BUF_ERROR;
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

}  // namespace

void ServeSendAutorization(TRequestContext& Ctx) {
  TLinkInfo& li = Ctx.li;
  TCorraNetServerMsgHandler& h = Ctx.Handler;
  if (AuthDutyWorkstation(li.appType) && li.LoadConnState() != lcsAppRegistered) return;
  if (!BodyHolds(Ctx, kAuthNewPassOffset)) return;
  const std::int32_t newPassLen = AuthReadAt<std::int32_t>(Ctx, kAuthNewPassLenOffset);
  if (newPassLen < 0 || newPassLen > Ctx.Len - kAuthNewPassOffset) {
    KrnLogError(" --> ServerMessageHandler.crrSendAutorization",
                Format("%s: длина нового пароля (%d) выходит за тело запроса (%d)", h.NameThr(), newPassLen, Ctx.Len));
    return;
  }
  const TAutorizationInfo block = LoginBlock(Ctx);
  const std::string user = block.GetUserName();
  const std::string pass = block.GetUserPass();
  const std::string newPass =
      DecodeBytes(Ctx.Body + kAuthNewPassOffset, static_cast<std::size_t>(newPassLen), KernelCodePage());
  ForgetOperator(Ctx);
  const bool byKey = AuthReadAt<std::int32_t>(Ctx, kAuthKindOffset) == 1 && parAuthUseUSBReader.load() == 2;
  const std::uint64_t key = byKey ? AuthReadAt<std::uint64_t>(Ctx, kAuthKeyOffset) : 0;
  if (byKey)
    KrnLogInfo(Format("Запрос авторизации пользователя по ключу \"%X\" в приложении \"%s\" на \"%s\".", key,
                      AppName(li), Where(li)));
  else
    KrnLogInfo(Format("Запрос авторизации пользователя \"%s\" в приложении \"%s\" на \"%s\".", user, AppName(li),
                      Where(li)));
  TDM_44* dm = h.Module();
  if (dm == nullptr) return;
  const std::int32_t pswdType =
      dm->xGetIntValueTemplateFunc("select PARVALUE from pr_params where ID=" + std::to_string(kComplexPasswordsParam),
                                   "crrSendAutorization", "ServerMessageHandler") == 1
          ? 1
          : 0;
  std::string result;
  TLoginResultInfo info;
  std::int32_t userId = -1;
  const bool accepted =
      TKrnLoginChecker::CheckUserLogin(user, pass, newPass, dm->DB1, li.Guid, li.appType, userId, result, key, info);
  h.US_op_id = userId;
  if (!accepted) {
    ForgetOperator(Ctx);
    std::string xml = NotGoodHead(h.US_op_id) + "<TypeAuth>" + (byKey ? "USBReader" : "Password") +
                      "</TypeAuth><PswdType>" + std::to_string(pswdType) + "</PswdType>";
    if (IsLoginBanned(info)) {
      xml += "<BanMsg>" + XMLEscapeAngles(result) + "</BanMsg>";
      dm->xCreateAlarmBan(1, li, user, "");
    } else {
      std::string title, reason;
      if (GetPasswordPrompt(info, title, reason))
        xml += "<TypeFail>changepwd</TypeFail><FailTitle>" + title + "</FailTitle><FailReason>" + reason +
               "</FailReason>";
      xml += "<FailInfo>" + XMLEscapeAngles(result) + "</FailInfo>";
    }
    SendAuthXml(Ctx, xml + "</Autorization>");
    constexpr std::uint8_t kNamedBits = kLoginFailExpired | kLoginFailBanned | kLoginFailWrongLogin |
                                        kLoginFailWrongKey | kLoginFailKeyDisabled;
    const std::string refusal = (info.LoginFailDetails & kNamedBits) != 0
                                    ? "отказ(" + LoginFailDetailsToText(info) + ")"
                                    : std::string("отказ(неверный логин или пароль)");
    if ((info.LoginFailDetails & (kLoginFailWrongKey | kLoginFailKeyDisabled)) != 0)
      LogKeyLogin(Format("%.16X", key), li, refusal);
    else
      LogLogin(user, li, refusal);
    return;
  }
  std::string profile, settings;
  if (!xGetOperatorProfile(*dm, li.appType, h.US_op_id, profile, settings, "crrSendAutorization", true)) {
    profile.clear();
    settings.clear();
  }
  std::string fragment;
  bool runRight = false;
  SetProgramRunRight(li.appType, profile, fragment, runRight);
  if (!profile.empty() && SendPacket(Ctx, kProfilePacket, profile, "<PROFILE/>")) {
    li.StoreOp_Id(h.US_op_id);
    li.SetoperatorName(user);
    h.US_Op_Login = user;
    dm->US_Op_id = h.US_op_id;
    std::string done = "успешно";
    if ((info.LoginFailDetails & kLoginFailPassChanged) != 0) done += "(пароль обновлён)";
    LogLogin(user, li, done);
    KrnQueueLogEvent(li.AppId, h.US_op_id, byKey ? kKeyLoginEvent : kLoginEvent, 0, kLoginEventClass, -1, -1,
                     li.GetHostName(), 0, 0);
    if (!settings.empty()) SendPacket(Ctx, kSettingsPacket, settings, "<USER_SETTINGS/>");
    li.StoreConnState(lcsUserRegistered);
    if (runRight) {
      std::string error;
      dm->xActionAfterAuth(li.Guid, li.appType, true, error);
      // The database-writing kernel forwards work only once it logged in with the right.
      if (li.appType == kAuthDbWriterApp) ConfirmDbWriterKernelLink(li.link);
    } else {
      dm->xCreateAlarmBan(2, li, user, "");
    }
    return;
  }
  const std::string refusal = h.tms.Bytes.empty() ? "отказ(нет профиля)" : "отказ(профиль не отправлен)";
  ForgetOperator(Ctx);
  SendAuthXml(Ctx, OperatorInfoXml(user, false));
  SendAuthXml(Ctx, NotGoodHead(h.US_op_id) + "</Autorization>");
  LogLogin(user, li, refusal);
}

void ServeSendAutorizationByChange(TRequestContext& Ctx) {
  TLinkInfo& li = Ctx.li;
  TCorraNetServerMsgHandler& h = Ctx.Handler;
  if (!BodyHolds(Ctx, kAuthKeyOffset)) return;
  const TAutorizationInfo block = LoginBlock(Ctx);
  const std::string user = block.GetUserName();
  const bool byKey = AuthReadAt<std::int32_t>(Ctx, kAuthKindOffset) == 1;
  if (byKey && !BodyHolds(Ctx, kAuthKeyOffset + 8)) return;
  const std::uint64_t key = byKey ? AuthReadAt<std::uint64_t>(Ctx, kAuthKeyOffset) : 0;
  h.US_op_id = -1;
  h.US_xo_id = -1;
  h.US_xo_idtxt.clear();
  TDM_44* dm = h.Module();
  if (dm == nullptr) return;
  std::string profile, settings, login;
  bool runRight = false;
  std::string result;
  if (xCheckLoginData2(*dm, li.appType, user, block.GetUserPass(), profile, settings, h.US_Op_Login, h.US_op_id,
                       login, runRight, "crrSendAutorizationByChange", key)) {
    li.StoreOp_Id(h.US_op_id);
    dm->US_Op_id = h.US_op_id;
    if (!profile.empty()) {
      KrnQueueLogEvent(li.AppId, h.US_op_id, key != 0 ? kKeyLoginEvent : kLoginEvent, 0, kLoginEventClass, -1,
                       h.US_op_id, li.GetHostName() + " (Изменение прав)", 0, 0);
      SendPacket(Ctx, kChangeProfilePacket, profile, "<PROFILE/>");
      result = "успешно";
      SendAuthXml(Ctx, OperatorInfoXml(login, false));
    } else {
      SendAuthXml(Ctx, NotGoodHead(h.US_op_id) + "</Autorization>");
      result = "отказ(нет профиля)";
    }
    if (!settings.empty()) SendPacket(Ctx, kSettingsPacket, settings, "<USER_SETTINGS/>");
  } else {
    SendAuthXml(Ctx, NotGoodHead(h.US_op_id) + "<TypeAuth>" + (key != 0 ? "USBReader" : "Password") +
                     "</TypeAuth></Autorization>");
    if (key != 0) {
      result = "отказ(ключ доступа не назначен ни одному оператору)";
      LogKeyLogin(Format("%.64X", key), li, result);
    } else {
      result = "отказ(неверный логин или пароль)";
      LogLogin(user, li, result);
    }
  }
  LogLogin(user, li, result);
}

void ServeSendRARMEXIT(TRequestContext& Ctx) {
  KrnQueueLogEvent(Ctx.li.AppId, Ctx.Handler.US_op_id, kLogoutEvent, 0, kLoginEventClass, -1, -1,
                   Ctx.li.GetHostName(), 0, 0);
}

void ServeSendXMLRights(TRequestContext& Ctx) {
  TCorraNetServerMsgHandler& h = Ctx.Handler;
  h.tms.Bytes.clear();
  h.tms2.Bytes.clear();
  std::string text;
  if (Ctx.Len > 0) {
    h.tms.Bytes.assign(Ctx.Body, Ctx.Body + Ctx.Len);
    std::string inflated;
    if (!InflateRights(h.tms.Bytes.data(), h.tms.Bytes.size(), inflated)) {
      KrnLogError(" --> ServerMessageHandler.crrSendXMLRights",
                  Format("%s: права оператора не распаковываются", h.NameThr()));
      h.tms.Bytes.clear();
      return;
    }
    h.tms2.Bytes.assign(inflated.begin(), inflated.end());
    text = DecodeBytes(inflated, KernelCodePage());
  }
  KrnQueueQueryByCode("<Code_XML_By_Programm>" + text + "</Code_XML_By_Programm><App_Type_For_XML>" +
                          std::to_string(Ctx.li.appType) + "</App_Type_For_XML>",
                      kRightsRequestCode, 0);
  h.tms.Bytes.clear();
  h.tms2.Bytes.clear();
}

void ServeSendNewUserProfile(TRequestContext& Ctx) {
  TCorraNetServerMsgHandler& h = Ctx.Handler;
  std::string text;
  if (h.pHugeBufSize > 0) {
    if (h.pHugeBufSize < 4) return;
    std::int32_t n = 0;
    std::memcpy(&n, h.pHugeBuf, 4);
    if (n < 0 || n > h.pHugeBufSize - 4) {
      KrnLogError(" --> ServerMessageHandler.crrSendNewUserProfile",
                  Format("%s: длина профиля (%d) выходит за тело запроса (%d)", h.NameThr(), n, h.pHugeBufSize));
      return;
    }
    text = DecodeBytes(h.pHugeBuf + 4, static_cast<std::size_t>(n), KernelCodePage());
  } else if (Ctx.Len > 0) {
    text = DecodeBytes(Ctx.Body, static_cast<std::size_t>(Ctx.Len), KernelCodePage());
  }
  TDM_44* dm = h.Module();
  if (dm != nullptr && updateUserProfileProperties(*dm, Ctx.li.appType, h.US_op_id, text)) SendAuthXml(Ctx, text);
}

void ServeGetOperatorNameByKey(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 8)) return;
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  std::string login;
  if (TKrnLoginChecker::xGetOperatorNameByKey(dm->DB1, AuthReadAt<std::int64_t>(Ctx, 0), login))
    SendAuthXml(Ctx, OperatorInfoXml(login, true));
  else
    SendAuthXml(Ctx, "<InfoByOperator><FailMsg>" + login + "</FailMsg></InfoByOperator>");
}

void ServeGetOperatorsLogin(TRequestContext& Ctx) {
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  TKrnQuery& q = dm->xROQuery;
  std::string rows;
  if (dm->StartTransaction(q) && dm->Exec_Query(q, "Select id_xo, Name from USERS_PROFILES;", true, false)) {
    for (; !q.Eof(); q.Next())
      rows += Format("<RU><ID>%d</ID><LOGIN>%s</LOGIN></RU>", q.Field(0).AsInteger(),
                     XMLEscapeAngles(q.Field(1).AsString()));
    q.Close();
    dm->CommitTransaction(q);
  }
  SendAuthXml(Ctx, "<USERLIST>" + rows + "</USERLIST>");
}

void ServeGetOneDayPassword(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  TDM_44* dm = Ctx.Handler.Module();
  std::string password;
  if (dm == nullptr || !GetOneDayPass(*dm, password)) return;
  const std::string bytes = EncodeText(password, KernelCodePage());
  TCorraNetMessage& answer = Ctx.Handler.LRHR;
  std::memset(answer.buffer, 0, kCorraMsgBufferSize);
  const std::int32_t request = AuthReadAt<std::int32_t>(Ctx, 0);
  const double changeTime = OneDayPassChangeTime.load();
  const std::size_t n = std::min(bytes.size(), kCorraMsgBufferSize - 12);
  std::memcpy(answer.buffer, &request, 4);
  std::memcpy(answer.buffer + 4, &changeTime, 8);
  std::memcpy(answer.buffer + 12, bytes.data(), n);
  answer.kod = kOneDayPasswordAnswer;
  answer.len = static_cast<std::int32_t>(12 + n);
  Ctx.AnswerPending = true;
}

void ServeGetPrevPassword(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  const std::int32_t cardId = AuthReadAt<std::int32_t>(Ctx, 0);
  if (cardId < 1) return;
  std::string password;
  if (TkrnCustsCh* custs = kcusts.load())
    if (const PKrnCustRec card = custs->Get_CustById(cardId)) password = card->GetCustPrevPassword();
  const std::string bytes = EncodeText(password, KernelCodePage());
  TCorraNetMessage& answer = Ctx.Handler.LRHR;
  std::memset(answer.buffer, 0, kCorraMsgBufferSize);
  const std::size_t n = std::min(bytes.size(), kCorraMsgBufferSize - 4);
  std::memcpy(answer.buffer, &cardId, 4);
  std::memcpy(answer.buffer + 4, bytes.data(), n);
  answer.kod = kPrevPasswordAnswer;
  answer.len = static_cast<std::int32_t>(4 + n);
  Ctx.AnswerPending = true;
}

std::span<const TRequestCaseRow> OperatorAuthCases() {
  static constexpr TRequestCaseRow kRows[] = {
      {20, &ServeSendXMLRights},        {23, &ServeSendAutorization},      {24, &ServeSendNewUserProfile},
      {33, &ServeSendRARMEXIT},         {40, &ServeSendAutorizationByChange}, {54, &ServeGetOperatorNameByKey},
      {55, &ServeGetOperatorsLogin},    {56, &ServeGetOneDayPassword},     {57, &ServeGetPrevPassword},
  };
  return kRows;
}

}  // namespace qardoa::krn
