// Every statement text that the programs run against the system database prepares against a
// database made by the creation script. The table of statements is data (quoted_statements.tsv),
// grouped by subsystem; one test per subsystem.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbupdate/tests/schema_database.h"
#include "framework/testing/test_paths.h"

namespace qardoa::dbup::test {
namespace {

struct QuotedStatement {
  std::string subsystem;
  std::string sql;
};

const std::vector<QuotedStatement>& Statements() {
  static const std::vector<QuotedStatement> statements = [] {
    std::vector<QuotedStatement> loaded;
    std::ifstream in(qardoa::test::SourcePath(QARDOA_DBUPDATE_TESTS_DIR) + "/quoted_statements.tsv");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const auto tab = line.find('\t');
      if (tab == std::string::npos) continue;
      loaded.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return loaded;
  }();
  return statements;
}

std::vector<std::string> Subsystems() {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const auto& statement : Statements())
    if (seen.insert(statement.subsystem).second) names.push_back(statement.subsystem);
  return names;
}

std::string TestName(const std::string& subsystem) {
  std::string name;
  bool gap = false;
  for (unsigned char c : subsystem) {
    if (std::isalnum(c)) {
      if (gap && !name.empty()) name += '_';
      name += static_cast<char>(c);
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

class QuotedStatements : public ::testing::TestWithParam<std::string> {};

TEST_P(QuotedStatements, EveryStatementPrepares) {
  ScratchDatabase database;
  Attachment db(database.path());
  int count = 0;
  for (const auto& statement : Statements()) {
    if (statement.subsystem != GetParam()) continue;
    ++count;
    EXPECT_EQ(db.PrepareError(statement.sql), "") << statement.sql;
  }
  EXPECT_GT(count, 0);
}

INSTANTIATE_TEST_SUITE_P(Subsystems, QuotedStatements, ::testing::ValuesIn(Subsystems()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return TestName(info.param); });

TEST(QuotedStatementTable, HoldsDistinctStatementsOfManySubsystems) {
  const auto& statements = Statements();
  EXPECT_GT(statements.size(), 500u);
  std::set<std::string> texts;
  for (const auto& statement : statements) EXPECT_TRUE(texts.insert(statement.sql).second) << statement.sql;
  EXPECT_GE(Subsystems().size(), 20u);
}

// The statement check above is only worth something when preparing really finds unknown names.
TEST(QuotedStatementPrepare, ReportsUnknownTablesColumnsAndProcedures) {
  ScratchDatabase database;
  Attachment db(database.path());
  EXPECT_EQ(db.PrepareError("select ID from OBJECTS where NCNTYPE = ?"), "");
  EXPECT_NE(db.PrepareError("select NO_SUCH_COLUMN from OBJECTS").find("NO_SUCH_COLUMN"), std::string::npos);
  EXPECT_NE(db.PrepareError("select * from NO_SUCH_TABLE").find("NO_SUCH_TABLE"), std::string::npos);
  EXPECT_NE(db.PrepareError("select X from NO_SUCH_PROCEDURE(1)"), "");
  EXPECT_NE(db.PrepareError("update OBJECTS set LABEL = 'x' where NO_SUCH_COLUMN = 1"), "");
}

}  // namespace
}  // namespace qardoa::dbup::test
