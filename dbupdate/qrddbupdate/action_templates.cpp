// Action templates and scenarios: the default scenario, the program templates in the
// program objects, and the operator groups with the full-rights profile and the
// administrator.
#include "dbupdate/qrddbupdate/action_templates.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/embedded_scripts.h"
#include "dbupdate/qrddbupdate/group_extraction.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/scrambler.h"
#include "dbupdate/qrddbupdate/xml_routines.h"
#include "framework/base/format.h"
#include "framework/kernelsvc/user_pass.h"
#include "framework/text/code_page.h"

namespace qardoa::dbup {

namespace {

constexpr const char* kProfileDeclaration =
    "<?xml version = \"1.0\" encoding=\"Windows-1251\" standalone = \"yes\"?>";
// The programs of the full-rights profile, in the order it lists them.
constexpr std::int32_t kFullRightsPrograms[] = {1, 2, 3, 4, 8, 12, 20, 14, 99, 13, 16, 24, 25, 15, 18, 26};
// A program template behind its declaration: the declaration and the root's start tag
// before the actions, the root's end tag after them.
constexpr std::size_t kTemplateHead = 76;
constexpr std::size_t kTemplateTail = 11;
constexpr const char* kScenarioName = "Сценарий Contact_Id по умолчанию";
constexpr const char* kScenarioFiles[] = {"scripts\\contact_id_ver_5.0.txt", "scripts\\contact_id_ver_5.0.7.txt",
                                          "scripts\\contact_id_ver_5.0.8.txt"};
constexpr std::int32_t kScenarioType = 2;
constexpr std::int32_t kScenarioDialect = 3;
constexpr std::int32_t kProgramObjectType = 144;
constexpr std::int32_t kGroupObjectType = 147;
constexpr const char* kAdministrator = "Администратор";
constexpr int kPasswordDraws = 100;

// The folder of the running program, with its trailing "/".
std::string ExecutableFolder() {
  std::array<char, PATH_MAX> Buffer{};
  const ssize_t N = ::readlink("/proc/self/exe", Buffer.data(), Buffer.size() - 1);
  if (N <= 0) throw Exception("the program's own path cannot be read");
  const std::string Path(Buffer.data(), static_cast<std::size_t>(N));
  return Path.substr(0, Path.rfind('/') + 1);
}

std::string ReadWholeFile(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  if (!In) throw Exception("Cannot open file \"" + FileName + "\"");
  std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad()) throw Exception("Cannot read file \"" + FileName + "\"");
  return Bytes;
}

// The 8-bit Windows code page of the process locale.
CodePage LocaleCodePage() { return CodePageFromNumber(AnsiCodePageOfLang(std::getenv("LANG"))); }

void TemplatesRollbackQuietly(TFbTransaction& Tr) noexcept {
  try {
    if (Tr.Active()) Tr.Rollback();
  } catch (...) {
    // the connection is gone: its transaction went with it
  }
}

}  // namespace

std::string LoadTemplatesFromResource() { return AnsiBytesToText(UnscrambleText(ReadScriptResource("templates"))); }

std::string TemplatesFromStoredText(std::string_view Stored) {
  return AnsiBytesToText(UnscrambleText(EncodeText(Stored, CodePage::Cp1251)));
}

void removeGroupNodesAndTitles(std::string& Xml) noexcept {
  try {
    for (std::size_t At = Xml.find("<GROUP TITLE"); At != std::string::npos; At = Xml.find("<GROUP TITLE")) {
      const std::size_t Close = Xml.find('>', At);
      if (Close == std::string::npos) break;
      Xml.erase(At, Close - At + 1);
      const std::size_t End = Xml.find("</GROUP>");
      if (End != std::string::npos) Xml.erase(End, 8);
    }
    constexpr std::string_view Title = " TITLE=\"";
    for (std::size_t At = Xml.find(Title); At != std::string::npos; At = Xml.find(Title)) {
      const std::size_t Quote = Xml.find('"', At + Title.size());
      if (Quote == std::string::npos) break;
      Xml.erase(At, Quote - At + 1);
    }
  } catch (...) {
    LogError("removeGroupNodesAndTitles " + ErrorMessage(std::current_exception()));
  }
}

void SwitchActionsOn(std::string& Xml) {
  for (std::size_t At = Xml.find(">0<"); At != std::string::npos; At = Xml.find(">0<", At + 1)) Xml[At + 1] = '1';
}

std::string FullRightsProfile(const std::string& Templates) {
  std::string Profile = std::string(kProfileDeclaration) + "<OPERATOR ID=\"1\">";
  for (const std::int32_t Code : kFullRightsPrograms) {
    LogDebug(Format("  ProgramCode = %d", Code));
    Profile += Format("<PROGRAM ID=\"%d\" RUN=\"1\">", Code);
    std::string Actions = ExtractActionsXMLfromFileByProgramID(Templates, Code);
    SwitchActionsOn(Actions);
    removeGroupNodesAndTitles(Actions);
    Actions.erase(0, std::min(kTemplateHead, Actions.size()));
    Actions.resize(Actions.size() - std::min(kTemplateTail, Actions.size()));
    Profile += Actions + "</PROGRAM>";
  }
  return Profile + "</OPERATOR>";
}

std::string AdministratorStoredPassword() {
  const char* Password = std::getenv(kAdminPasswordSetting);
  if (!Password || !*Password) {
    LogError(Format("Начальный пароль администратора не задан (%s): пароль пуст.", kAdminPasswordSetting));
    return {};
  }
  // The stored form is drawn at random; PASSWD keeps Windows-1251, so a form with a
  // character outside it is drawn again.
  for (int Attempt = 0; Attempt < kPasswordDraws; ++Attempt) {
    std::string Stored = EncodeUserPass(Password);
    if (DecodeBytes(EncodeText(Stored, CodePage::Cp1251), CodePage::Cp1251) == Stored) return Stored;
  }
  throw Exception(Format("Начальный пароль администратора (%s) не сохраняется в кодировке Windows-1251.",
                         kAdminPasswordSetting));
}

bool TDM1::TryToLoadActionTemplates(const TConnectionArgs& Args, const std::string& TemplateText,
                                    bool DoUseTemplatesAsIs) {
  const bool Kept = IsConnectedTo(Args);
  bool Ok = true;
  if (!Kept) {
    std::string Error;
    Ok = ConnectDB(Args, Error);
  }
  if (Ok) {
    try {
      std::string Templates = TemplateText;
      if (!DoUseTemplatesAsIs || TemplateText.empty())
        Templates = TemplateText.empty() ? LoadTemplatesFromResource() : TemplatesFromStoredText(TemplateText);
      LogInfo("Загружаем сценарии...");
      if (!LoadActionFromINI()) {
        Ok = false;
        LogInfo("-> Сценарии НЕ ЗАГРУЖЕНЫ.");
        throw Exception("ошибка загрузки сценариев");
      }
      LogInfo("-> Сценарии загружены.");
      LogInfo("Загружаем данные из DAT...");
      if (!LoadAppActionFromTemplate(Templates)) {
        Ok = false;
        LogInfo("-> Данные из DAT НЕ ЗАГРУЖЕНЫ.");
        throw Exception("ошибка загрузки данных из DAT файла");
      }
      LogInfo("-> Данные из DAT загружены.");
    } catch (...) {
      LogException("TCommonData.TryToLoadActionTemplates: " + ErrorMessage(std::current_exception()));
      Ok = false;
    }
  }
  if (!Kept) Ok = DisconnectDB() && Ok;
  LogInfo(Ok ? "-> Загрузка шаблонов действий завершена успешно." : "-> Загрузка шаблонов действий завершена с ошибками.");
  return Ok;
}

bool TDM1::LoadActionFromINI() noexcept {
  try {
    const std::string Folder = ExecutableFolder();
    for (const char* Name : kScenarioFiles) {
      std::error_code Ec;
      if (!std::filesystem::exists(Folder + Name, Ec)) continue;
      UploadScript(Folder + Name, kScenarioName, kScenarioType, kScenarioDialect);
      break;
    }
    return true;
  } catch (...) {
    LogException("TCommonData.LoadActionFromINI: " + ErrorMessage(std::current_exception()));
    return false;
  }
}

bool TDM1::UploadScript(const std::string& FileName, const std::string& ScriptName, std::int32_t Type,
                        std::int32_t Dialect) noexcept {
  TFbTransaction Tr;
  try {
    const std::string Script = EncodeText(ReadWholeFile(FileName), LocaleCodePage());
    Tr = DB1.StartTransaction();
    TFbResultSet Found = Tr.Open("select ID_SCRIPT from SCRIPTS where NAME = ?", {ScriptName});
    const std::int32_t Id = Found.Eof() ? -1 : Found.Field(0).AsInteger();
    Found.Close();
    if (Id < 1) {
      LogInfo("   Добавляем сценарий \"" + ScriptName + "\" из файла: " + FileName);
      Tr.Execute(
          "insert into SCRIPTS (ID_SCRIPT, NAME, COMMENT, TYPE_SCRIPT, PYDIALECT, SCRIPT) values "
          "(gen_id(SCRIPT_GEN, 1), ?, ?, ?, ?, ?)",
          {ScriptName, FileName, Type, Dialect, TFbValue::Bytes(Script)});
    } else {
      LogInfo(Format("   Обновляем сценарий \"%s\" (id=%d) из файла: %s", ScriptName, Id, FileName));
      Tr.Execute("update SCRIPTS set COMMENT = ?, SCRIPT = ? where ID_SCRIPT = ?",
                 {FileName, TFbValue::Bytes(Script), Id});
    }
    Tr.Commit();
    return true;
  } catch (...) {
    TemplatesRollbackQuietly(Tr);
    LogException("TCommonData.UploadScript: " + ErrorMessage(std::current_exception()));
    return false;
  }
}

std::string TDM1::WriteObjectProperties(std::int32_t ObjectId, const std::string& Xml) {
  const std::string Current =
      GetStringValueTemplateFunc(Format("select DATA from OBJECTS_PROPERTIES where ID=%d", ObjectId));
  const std::string Merged = combine2ActionTemplates(Current, Xml);
  TFbTransaction Tr = DB1.StartTransaction();
  try {
    const std::int64_t Count =
        Tr.Open("select count(*) from OBJECTS_PROPERTIES where ID=?", {ObjectId}).Field(0).AsInt64();
    if (Count < 1)
      Tr.Execute("insert into OBJECTS_PROPERTIES(ID,DATA) values (?,?)", {ObjectId, Merged});
    else
      Tr.Execute("update OBJECTS_PROPERTIES set DATA=? where ID=?", {Merged, ObjectId});
    Tr.Commit();
  } catch (...) {
    TemplatesRollbackQuietly(Tr);
    throw;
  }
  return Merged;
}

bool TDM1::LoadAppActionFromTemplate(const std::string& Templates) noexcept {
  TFbTransaction Tr;
  try {
    LogDebug("Создаём шаблоны действий всех программ...");
    Tr = DB1.StartTransaction();
    TFbResultSet Programs = Tr.Open("select NCN,ID from OBJECTS where NCNTYPE=?", {kProgramObjectType});
    Programs.Detach();
    for (; !Programs.Eof(); Programs.Next()) {
      const std::int32_t Code = Programs[0].AsInteger();
      LogDebug(Format("  AppId = %d", Code));
      const std::string Xml = ExtractActionsXMLfromFileByProgramID(Templates, Code);
      if (!Xml.empty()) WriteObjectProperties(Programs[1].AsInteger(), Xml);
    }
    Tr.Commit();
    LogDebug("-> Шаблоны созданы.");

    LogDebug("Создаём группы операторов по умолчанию...");
    Tr = DB1.StartTransaction();
    std::int32_t PersonId = -1;
    const std::string Profile = FullRightsProfile(Templates);
    XmlDocPtr Doc = NewXMLDocument();
    XmlLoadText(*Doc, RemoveWin1251EncodingDecl(ExtractGroupsXMLfromFile(Templates)));
    pugi::xml_node Groups = Doc->first_child();
    if (Groups) Groups = Groups.next_sibling();
    std::int32_t Counter = 0;
    for (pugi::xml_node Group = Groups.first_child(); Group; Group = Group.next_sibling()) {
      ++Counter;
      const std::int32_t GroupId = Tr.Open("SELECT GEN_ID(OBJ_GEN, 1)  FROM RDB$DATABASE").Field(0).AsInteger();
      Tr.Execute(
          "insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN, ISACTIVE, CUST_ID, ZONE_ID) values "
          "(?, NULL, NULL, ?, ?, ?, 1, -1, -1)",
          {GroupId, Group.attribute("TITLE").value(), kGroupObjectType, Counter});
      std::string GroupProfile = Group.child_value();
      if (GroupProfile.empty()) {
        GroupProfile = Profile;
        if (PersonId == -1) {
          PersonId = Tr.Open("SELECT GEN_ID(PR_CARD_GEN, 1) FROM RDB$DATABASE").Field(0).AsInteger();
          Tr.Execute(
              "INSERT INTO XO(ID_XO, NAME, SURNAME, PATRONYMIC, JOB, DEPARTMENT, GROUPID) VALUES(?, ?, ?, ?, "
              "(select ID from OBJECTS where NCNTYPE=202 and NCN=5), (select ID from OBJECTS where NCNTYPE=201 "
              "and NCN=1), ?)",
              {PersonId, kAdministrator, kAdministrator, kAdministrator, GroupId});
          Tr.Execute("insert into USERS_PROFILES (ID_XO, NAME, PASSWD, PROFILE) values (?, ?, ?, ?)",
                     {PersonId, "1", AdministratorStoredPassword(), Profile});
        }
      }
      Tr.Execute("INSERT INTO OBJECTS_PROPERTIES(ID, DATA) VALUES(?, ?)", {GroupId, GroupProfile});
    }
    Tr.Commit();
    LogDebug("-> Группы созданы.");
    return true;
  } catch (...) {
    // What was written so far stays.
    try {
      if (Tr.Active()) Tr.Commit();
    } catch (...) {
      TemplatesRollbackQuietly(Tr);
    }
    LogException("TCommonData.LoadAppActionFromTemplate: " + ErrorMessage(std::current_exception()));
    return false;
  }
}

std::int32_t TDM1::convertAppNCN2ID(std::int32_t ProgramCode) noexcept {
  TFbTransaction Tr;
  try {
    Tr = DB1.StartTransaction({.ReadOnly = true});
    TFbResultSet Found = Tr.Open("select ID from OBJECTS where NCNTYPE=? and NCN=?", {kProgramObjectType, ProgramCode});
    const std::int32_t Id = Found.Eof() ? -1 : Found.Field(0).AsInteger();
    Found.Close();
    Tr.Commit();
    return Id;
  } catch (...) {
    TemplatesRollbackQuietly(Tr);
    LogError(" convertAppNCN2ID " + ErrorMessage(std::current_exception()));
    return -1;
  }
}

}  // namespace qardoa::dbup
