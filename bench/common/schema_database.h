// A database made from the creation script in a temporary folder for one benchmark run,
// removed with the object.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/database/firebird_client.h"
#include "framework/database/sql_script_splitter.h"

namespace qardoa::bench {

struct SchemaDatabase {
  std::filesystem::path Folder;
  qardoa::TFbConnectParams Params;

  SchemaDatabase(const std::string& Name, const char* ScriptPath) {
    Folder = std::filesystem::temp_directory_path() / ("qardoa-" + Name + "-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    Params.Database = (Folder / (Name + ".fdb")).string();
    Params.UserName = "SYSDBA";
    Params.Password = "masterkey";
    qardoa::TFbCreateParams create;
    create.DefaultCharacterSet = "WIN1251";
    qardoa::TFbAttachment::Create(Params, create).Close();
    qardoa::TFbConnectParams raw = Params;
    raw.CharacterSet = "NONE";  // the script's bytes are WIN1251
    qardoa::TFbAttachment att = qardoa::TFbAttachment::Open(raw);
    std::ifstream in(ScriptPath, std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qardoa::TSqlScriptSplitter splitter(script);
    qardoa::TSqlScriptStatement statement;
    while (splitter.Next(statement)) {
      const std::string& text = statement.Text;
      if (text.rfind("SET SQL DIALECT", 0) == 0 || text.rfind("SET NAMES", 0) == 0 || text.rfind("COMMIT", 0) == 0)
        continue;
      att.ExecuteImmediate(text);
    }
    att.Close();
  }
  ~SchemaDatabase() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }
  SchemaDatabase(const SchemaDatabase&) = delete;
  SchemaDatabase& operator=(const SchemaDatabase&) = delete;
};

}  // namespace qardoa::bench
