#include "framework/database/sql_script_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qardoa {
namespace {

std::vector<std::string> Split(std::string_view Script) {
  TSqlScriptSplitter Splitter(Script);
  std::vector<std::string> Texts;
  TSqlScriptStatement Statement;
  while (Splitter.Next(Statement)) Texts.push_back(Statement.Text);
  return Texts;
}

TEST(SqlScriptSplitter, SplitsAsTheFirebirdToolsRead) {
  struct TCase {
    const char* Name;
    std::string Script;
    std::vector<std::string> Statements;
  };
  const TCase Cases[] = {
      {"plain", "select 1 from a;\r\n  insert into b values (2) ;", {"select 1 from a", "insert into b values (2)"}},
      {"last without terminator", "a;\nb  \n", {"a", "b"}},
      {"blanks and comments only", " /* x; */ -- y;\n\r\n", {}},
      {"leading comments dropped", "/* [version:3.8.1] */\n-- note;\ncreate table t (i int);",
       {"create table t (i int)"}},
      {"terminator in quotes", "insert into t values ('a;b', 'it''s;');x;",
       {"insert into t values ('a;b', 'it''s;')", "x"}},
      {"terminator in identifier", "select \"a;\"\"b\" from t;", {"select \"a;\"\"b\" from t"}},
      {"alternate quotes", "select q'{a;'}' from t; select q'!x;!' from t;",
       {"select q'{a;'}' from t", "select q'!x;!' from t"}},
      {"identifier ending in q", "select aq';' from t;", {"select aq';' from t"}},
      {"terminator in comments", "select 1 /* ; */ from t -- ;\n;y;",
       {"select 1 /* ; */ from t -- ;", "y"}},
      {"set term", "SET TERM ^ ;\ncreate procedure p as begin x = 1; end^\nSET TERM ; ^\ncommit;",
       {"create procedure p as begin x = 1; end", "commit"}},
      {"set term in lower case, no blank", "set  term !!;a;b!!set term ;!!c;",
       {"a;b", "c"}},
      {"set terminal is no set term", "set terminal x;", {"set terminal x"}},
      {"empty statements skipped", "a;;\n ; /* c */ ;b;", {"a", "b"}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Split(C.Script), C.Statements) << C.Name;
}

TEST(SqlScriptSplitter, EndOffsetsAndTerminatorFollowTheText) {
  const std::string Script = "a;\nSET TERM ^ ;\nb;c^";
  TSqlScriptSplitter Splitter(Script);
  TSqlScriptStatement S;
  ASSERT_TRUE(Splitter.Next(S));
  EXPECT_EQ(S.End, 2u);
  ASSERT_TRUE(Splitter.Next(S));
  EXPECT_EQ(S.Text, "b;c");
  EXPECT_EQ(S.End, Script.size());
  EXPECT_EQ(Splitter.Terminator(), "^");
  EXPECT_FALSE(Splitter.Next(S));
  EXPECT_EQ(Splitter.Position(), Script.size());
}

TEST(SqlScriptSplitter, UnterminatedQuotesAndCommentsAreErrors) {
  const struct {
    const char* Script;
    const char* Message;
  } Cases[] = {
      {"a;\nselect 'x from t;", "Unterminated quote at line 2 of the script"},
      {"select \"x from t;", "Unterminated quote at line 1 of the script"},
      {"select q'{x from t;", "Unterminated quote at line 1 of the script"},
      {"select q'", "Unterminated quote at line 1 of the script"},
      {"a;\n\n/* open", "Unterminated comment at line 3 of the script"},
      {"select 1 /* x", "Unterminated comment at line 1 of the script"},
      {"set term ;", "SET TERM without a terminator at line 1 of the script"},
  };
  for (const auto& C : Cases) {
    TSqlScriptSplitter Splitter(C.Script);
    TSqlScriptStatement S;
    try {
      while (Splitter.Next(S)) {
      }
      ADD_FAILURE() << "no error for " << C.Script;
    } catch (const ESqlScriptSyntax& E) {
      EXPECT_STREQ(E.what(), C.Message) << C.Script;
    }
  }
}

}  // namespace
}  // namespace qardoa
