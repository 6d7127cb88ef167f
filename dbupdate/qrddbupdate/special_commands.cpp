// The special comments of update scripts: carried out before a script runs ("/*!", "/*?",
// "/*%"), and the parameter refresh of the marked device types after a whole run.
#include <charconv>
#include <set>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/program_names.h"
#include "dbupdate/qrddbupdate/xml_parser.h"
#include "dbupdate/qrddbupdate/xml_routines.h"
#include "framework/base/format.h"
#include "framework/text/regex.h"

namespace qardoa::dbup {

namespace {

constexpr std::size_t kNoPos = std::string::npos;

std::string SpecialTrimmed(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  return std::string(Text);
}

std::string SpecialUpperAscii(std::string Text) {
  for (char& C : Text)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return Text;
}

bool SpecialStartsWith(std::string_view Text, std::string_view Head) { return Text.substr(0, Head.size()) == Head; }

// Optional sign and decimal digits after trimming; raises otherwise.
std::int32_t SpecialStrictDecimal(std::string_view Text) {
  const std::string T = SpecialTrimmed(Text);
  std::int32_t Value = 0;
  const char* Begin = T.data() + (!T.empty() && T.front() == '+' ? 1 : 0);
  const char* End = T.data() + T.size();
  const auto [Ptr, Ec] = std::from_chars(Begin, End, Value);
  if (T.empty() || Ec != std::errc() || Ptr != End)
    throw EConvertError(Format("'%s' is not a valid integer value", T));
  return Value;
}

std::int32_t SpecialDecimalOr(std::string_view Text, std::int32_t Default) {
  try {
    return SpecialStrictDecimal(Text);
  } catch (...) {
    return Default;
  }
}

// The text up to Separator (all of it when there is none), taken off Rest with the separator.
std::string SpecialCut(std::string& Rest, char Separator) {
  const std::size_t At = Rest.find(Separator);
  std::string Piece = Rest.substr(0, At);
  Rest = At == kNoPos ? std::string() : Rest.substr(At + 1);
  return Piece;
}

// XML text for the DATA column: bound as text, the server stores it in the column's
// Windows-1251 (raw 1251 bytes would be taken for the connection's UTF-8 and refused).
TFbValue SpecialDataBlob(const std::string& Xml) { return TFbValue(Xml); }

void SpecialRollbackQuietly(TFbTransaction& Tr) noexcept {
  try {
    if (Tr.Active()) Tr.Rollback();
  } catch (...) {
    // the connection is gone: its transaction went with it
  }
}

}  // namespace

bool TDM1::ExecuteSpecialCommandBefore(const std::string& Script) {
  static const TRegex Kinds[] = {TRegex(R"(\/\*\!.*?\s*\*\/)"), TRegex(R"(\/\*\?.*?\s*\*\/)"),
                                 TRegex(R"(\/\*\%.*?\s*\*\/)")};
  bool Result = true;
  bool Found = false;
  try {
    for (std::size_t Kind = 0; Kind < std::size(Kinds); ++Kind) {
      const std::vector<std::vector<std::string>> Matches = Kinds[Kind].SearchAll(Script);
      if (Matches.empty()) continue;
      if (!Found) LogInfo("Применяем специальные команды для обновления...");
      Found = true;
      for (const std::vector<std::string>& Match : Matches) {
        const std::string Text = SpecialTrimmed(Match[0]);
        const bool Ok = Kind == 0 ? ExecuteCommand_0(Text) : Kind == 1 ? ExecuteCommand_1(Text) : ExecuteCommand_2(Text);
        // One failed command fails the script, whatever the later kinds do.
        if (!Ok) {
          Result = false;
          break;
        }
      }
    }
    if (Found) LogInfo(Result ? "-> Специальные команды применены." : "-> Специальные команды НЕ ПРИМЕНЕНЫ.");
  } catch (...) {
    LogException("TCommonData.ExecuteSpecialCommandBefore: " + ErrorMessage(std::current_exception()));
  }
  return Result;
}

bool TDM1::ExecuteCommand_0(const std::string& Command) noexcept {
  try {
    std::string T = SpecialTrimmed(SpecialUpperAscii(Command.substr(std::min<std::size_t>(3, Command.size()))));
    if (!SpecialStartsWith(T, "UPDATE")) return true;
    T = SpecialTrimmed(T.substr(6));
    if (!SpecialStartsWith(T, "PARAMS")) return true;
    T = SpecialTrimmed(T.substr(6));

    if (T.find(',') != kNoPos) {
      const std::size_t Comma = T.find(',');
      const std::int32_t Type = SpecialStrictDecimal(T.substr(0, Comma));
      const std::size_t Semicolon = T.find(';', Comma + 1);
      const std::int32_t SubType = SpecialStrictDecimal(T.substr(Comma + 1, Semicolon == kNoPos ? kNoPos : Semicolon - Comma - 1));
      const std::int32_t TemplateId = GetIntValueTemplateFunc(
          Format("select ID_TEMPLATE from DEV_TYPES_TEMPLATES where TYPE_=%d and SUBTYPE_=%d", Type, SubType));
      for (const TTemplateUpdateMark& M : UpdatedParamsTemplates)
        if (M.TemplateId == TemplateId) return true;
      UpdatedParamsTemplates.push_back({TemplateId, Type, SubType, false});
      return true;
    }

    if (SpecialStartsWith(T, ":")) {
      std::string Rest = T.substr(1);
      while (!Rest.empty() && Rest.find(';') != kNoPos) {
        const std::string Operation = SpecialTrimmed(SpecialCut(Rest, '-'));
        const std::string Table = SpecialTrimmed(SpecialCut(Rest, '-'));
        const std::string Column = SpecialTrimmed(SpecialCut(Rest, '-'));
        const std::string Type = SpecialTrimmed(SpecialCut(Rest, '-'));
        std::string Default;
        const std::size_t Dash = Rest.find('-');
        // A default belongs to this item only when its "-" comes before the item's ";".
        if (Dash != kNoPos && Dash < Rest.find(';')) Default = SpecialTrimmed(SpecialCut(Rest, '-'));
        Rest = Rest.substr(std::min<std::size_t>(Rest.find(';') + 1, Rest.size()));
        TFbTransaction Tr = DB1.StartTransaction({.ReadOnly = true});
        const bool Exists = !Tr.Open(
                                 "SELECT RDB$RELATION_FIELDS.RDB$FIELD_NAME as Field FROM RDB$RELATION_FIELDS "
                                 "WHERE RDB$RELATION_FIELDS.RDB$RELATION_NAME = UPPER(?) and "
                                 "RDB$RELATION_FIELDS.RDB$FIELD_NAME = UPPER(?)",
                                 {Table, Column})
                                 .Eof();
        Tr.Commit();
        // DROP removes a column that is there; the engine takes no type or default with it.
        if (Operation == "ADD" && !Exists)
          ExecuteSQLStatement("ALTER TABLE " + Table + " " + Operation + " " + Column + " " + Type +
                              (Default.empty() ? "" : " default " + Default) + ";");
        else if (Operation == "DROP" && Exists)
          ExecuteSQLStatement("ALTER TABLE " + Table + " DROP " + Column + ";");
      }
      return true;
    }

    if (SpecialStartsWith(T, "#")) {
      std::string Rest = T.substr(1);
      const std::int32_t ObjectType = SpecialDecimalOr(SpecialCut(Rest, '-'), 0);
      const std::int32_t ObjectNumber = SpecialDecimalOr(SpecialCut(Rest, '-'), 0);
      const std::int32_t CheckTime = SpecialDecimalOr(SpecialCut(Rest, ';'), -1);
      if (ObjectNumber >= 1 && CheckTime >= 0 && ObjectType >= 1) {
        TFbTransaction Tr = DB1.StartTransaction();
        try {
          TFbResultSet Rows = Tr.Open(
              "select op.id, op.data from objects_properties op left join objects o on  o.id = op.id where "
              "(o.ncntype = ?)and(o.number=?)",
              {ObjectType, ObjectNumber});
          Rows.Detach();
          for (; !Rows.Eof(); Rows.Next()) {
            std::string Data = Rows[1].AsString();
            if (Data.find("<CHECK_TIME>") != kNoPos) continue;
            const std::size_t Ops = Data.find("</OPS>");
            Data.insert(Ops == kNoPos ? 0 : Ops, Format("    <CHECK_TIME>%d</CHECK_TIME>", CheckTime));
            Tr.Execute("update objects_properties set DATA = ? where ID = ?", {SpecialDataBlob(Data), Rows[0].AsInteger()});
          }
          Tr.Commit();
        } catch (...) {
          SpecialRollbackQuietly(Tr);
          throw;
        }
      }
      return true;
    }
    return true;
  } catch (...) {
    LogException("TCommonData.ExecuteCommand_0: " + ErrorMessage(std::current_exception()));
    return false;
  }
}

bool TDM1::ExecuteCommand_1(const std::string& Command) noexcept {
  try {
    const std::size_t At = Command.find('@');
    std::string Head = At == kNoPos ? std::string() : Command.substr(3, At - 3);
    const std::int32_t ObjectType = SpecialDecimalOr(SpecialCut(Head, ';'), -1);
    const std::int32_t Program = SpecialDecimalOr(Head, -1);
    const std::size_t Lt = Command.find('<');
    const std::string Xml =
        Lt == kNoPos || Command.size() < Lt + 3 ? std::string() : Command.substr(Lt, Command.size() - 3 - Lt);
    if (ObjectType > 0 && Program > 0) {
      TFbTransaction Tr = DB1.StartTransaction();
      try {
        const std::int64_t Count =
            Tr.Open("Select count(ID) from OBJECTS where NCNTYPE = ? and NCN = ? and NUMBER = ?", {ObjectType, Program, 1})
                .Field(0)
                .AsInt64();
        if (Count == 0) {
          Tr.Execute(
              "Insert into OBJECTS (ID,NUMBER,LABEL,NCNTYPE,NCN,ISACTIVE,CUST_ID,ZONE_ID)values(Gen_id(OBJ_GEN,1),?,?,?,?,?,?,?)",
              {1, ProgramIdToName(Program), ObjectType, Program, 1, -1, -1});
          Tr.Execute(
              "Insert into OBJECTS_PROPERTIES(ID, DATA)values((Select id from OBJECTS where NCNTYPE = ? AND NCN = ?),?)",
              {ObjectType, Program, SpecialDataBlob(Xml)});
        }
        Tr.Commit();
      } catch (...) {
        SpecialRollbackQuietly(Tr);
        throw;
      }
    }
    return true;
  } catch (...) {
    LogException("TCommonData.ExecuteCommand_1: " + ErrorMessage(std::current_exception()));
    return false;
  }
}

bool TDM1::ExecuteCommand_2(const std::string& Command) noexcept {
  try {
    const std::size_t At = Command.find('@');
    if (At == kNoPos || At < 3) throw Exception("no \"@\" in the command");
    std::string Conditions = Command.substr(3, At - 3);
    std::string Statement = Command.substr(At + 1);
    if (Statement.size() >= 2 && Statement.compare(Statement.size() - 2, 2, "*/") == 0)
      Statement.resize(Statement.size() - 2);
    const auto Count = [this](const char* Sql, std::initializer_list<TFbValue> Params) {
      TFbTransaction Tr = DB1.StartTransaction({.ReadOnly = true});
      const std::int64_t N = Tr.Open(Sql, Params).Field(0).AsInt64();
      Tr.Commit();
      return N;
    };
    bool Held = false;
    while (!Held && Conditions.find(',') != kNoPos) {
      const std::string Condition = SpecialCut(Conditions, ',');
      if (SpecialStartsWith(Condition, "TBL_")) {
        const std::string Name = Condition.substr(4);
        Held = Count("select count(rdb$relation_name) from rdb$relation_fields where rdb$relation_name = ?", {Name}) > 0;
        LogInfo(Format("Таблица %s %s найдена", Name, Held ? "" : "не"));
      } else if (SpecialStartsWith(Condition, "GEN_")) {
        Held = Count("select count(rdb$generator_name) from rdb$generators where rdb$generator_name = ?",
                     {Condition.substr(4)}) > 0;
      } else if (SpecialStartsWith(Condition, "FLD_")) {
        const std::string Column = SpecialUpperAscii(Condition.substr(4));
        const std::size_t TableAt = Statement.find("TABLE");
        std::string Table;
        if (TableAt != kNoPos) {
          std::string Rest = SpecialTrimmed(Statement.substr(TableAt + 5));
          Table = SpecialUpperAscii(Rest.substr(0, Rest.find_first_of(" \t\r\n;(")));
        }
        if (Table.empty()) {
          LogError("Не смогли получить имя таблицы для добавления поля!");
          continue;
        }
        Held = Count("select count(rdb$relation_name) from rdb$relation_fields where rdb$field_name = ? and "
                     "rdb$relation_name = ?",
                     {Column, Table}) > 0;
        LogInfo(Format("Поле %s в таблице %s %s найдено", Column, Table, Held ? "" : "не"));
      }
    }
    if (Held) return true;
    return WriteToScript(Statement);
  } catch (...) {
    LogException("TCommonData.ExecuteCommand_2: " + ErrorMessage(std::current_exception()));
    return false;
  }
}

void TDM1::ExecuteSpecialCommandAfter() {
  constexpr const char* kWait = "Пожалуйста подождите. Выполняются специальные команды для обновления...";
  try {
    bool First = true;
    for (const TTemplateUpdateMark& Mark : UpdatedParamsTemplates) {
      if (!Mark.Pending) continue;
      if (First) {
        LogInfo(kWait);
        SendJournalData(kWait, 1);
        First = false;
      }
      updateParamsForDevice(Mark.DeviceType, Mark.SubType);
    }
  } catch (...) {
    LogException("TCommonData.ExecuteSpecialCommandAfter: " + ErrorMessage(std::current_exception()));
  }
}

void TDM1::updateParamsForDevice(std::int32_t Type, std::int32_t SubType) noexcept {
  TFbTransaction Tr;
  try {
    const std::string Template = GetStringValueTemplateFunc(Format(
        "select TEMPLATE from TEMPLATES where ID_TEMPLATE=(select ID_TEMPLATE from DEV_TYPES_TEMPLATES where "
        "TYPE_=%d and SUBTYPE_=%d)",
        Type, SubType));
    if (SpecialTrimmed(Template).empty())
      throw Exception(Format("Пустой шаблон параметров для устройста! Тип: %d. Подтип: %d.", Type, SubType));
    TXMLParser TemplateNodes;
    TemplateNodes.xmlToParse(Template);
    TemplateNodes.Parse(-1);
    const std::vector<TNodeListRec>& Nodes = TemplateNodes.nodesList;

    Tr = DB1.StartTransaction({.ReadOnly = true});
    TFbResultSet Types = Tr.Open(
        "select TYPE_, SUBTYPE_ from dev_types_templates where ID_TEMPLATE=(select ID_TEMPLATE from "
        "dev_types_templates where TYPE_ = ? and SUBTYPE_= ?)",
        {Type, SubType});
    Types.Detach();
    for (; !Types.Eof(); Types.Next()) {
      TFbResultSet Objects = Tr.Open(
          "select ID, (select DATA from objects_properties op where op.ID=o.ID) from OBJECTS o where NCNTYPE=? and "
          "NUMBER=?",
          {Types[0].AsInteger(), Types[1].AsInteger()});
      Objects.Detach();
      for (; !Objects.Eof(); Objects.Next()) {
        std::string Xml = Objects[1].AsString();
        TXMLParser Own;
        Own.xmlToParse(Xml);
        Own.Parse(2);
        std::set<std::string> Present;
        for (const TNodeListRec& N : Own.nodesList) Present.insert(N.name);
        bool Changed = false;
        for (std::size_t I = 0; I < Nodes.size(); ++I) {
          if (Nodes[I].level != 2 || Present.count(Nodes[I].name)) continue;
          std::string Value = Nodes[I].value;
          for (std::size_t J = I + 1; J < Nodes.size() && Nodes[J].level != 2; ++J)
            if (Nodes[J].level == 3 && Nodes[J].name == "VALUE") {
              Value = Nodes[J].value;
              break;
            }
          if (insertParamToXMLString(Xml, Nodes[I].name, Value, false)) Changed = true;
        }
        if (!Changed) continue;
        TFbTransaction Writer = DB1.StartTransaction();
        Writer.Execute("update OBJECTS_PROPERTIES set DATA = ? where ID = ?", {SpecialDataBlob(Xml), Objects[0].AsInteger()});
        Writer.Commit();
      }
    }
    Tr.Commit();
  } catch (...) {
    SpecialRollbackQuietly(Tr);
    LogException("TCommonData.UpdateParamsForDevice: " + ErrorMessage(std::current_exception()));
  }
}

}  // namespace qardoa::dbup
