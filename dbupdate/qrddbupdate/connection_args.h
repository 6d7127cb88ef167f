// The six connection texts that every separate-form export hands in, in export order.
#pragma once

#include <string>

namespace qardoa::dbup {

struct TConnectionArgs {
  std::string HostName;              // empty: the embedded engine on this computer
  std::string PathToDB;              // the database file path alone
  std::string PathToServerBinaries;  // where to look for the client library; may be empty
  std::string DB_PORT;               // empty counts as "3050"
  std::string UserName;
  std::string Password;
};

}  // namespace qardoa::dbup
