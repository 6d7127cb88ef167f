// A database made from the creation script in a temporary folder for one benchmark run,
// removed with the object.
#pragma once

#include <firebird/Interface.h>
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

// The raw client's own attachment to the database, for the baselines that run without the
// framework.
inline Firebird::IAttachment* RawAttach(Firebird::IMaster* Master, Firebird::CheckStatusWrapper& Status,
                                        const qardoa::TFbConnectParams& Params) {
  Firebird::IXpbBuilder* dpb =
      Master->getUtilInterface()->getXpbBuilder(&Status, Firebird::IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(&Status, isc_dpb_user_name, Params.UserName.c_str());
  dpb->insertString(&Status, isc_dpb_password, Params.Password.c_str());
  Firebird::IProvider* provider = Master->getDispatcher();
  Firebird::IAttachment* att = provider->attachDatabase(&Status, Params.Database.c_str(),
                                                        dpb->getBufferLength(&Status), dpb->getBuffer(&Status));
  dpb->dispose();
  provider->release();
  return att;
}

}  // namespace qardoa::bench
