// The variable-ordering and id-list file parsers: name shapes, file order
// with the last occurrence winning, comments, and the reported errors.
#include "checker/core/parser/idlist/IdListParser.h"
#include "checker/core/parser/ord/OrderFileParser.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/parser/ParserTestEnv.h"

namespace {

// Feeds short texts to the order-file parser and the id-list parser and compares the names they
// collect with an expected string. The helper joins the dumped elements with single spaces, so
// every comparison covers the order of the names as well as their shape. Two tables cover accepted
// input, and the separate tests cover duplicates, accumulation, reset, streams and errors. Each
// test creates its parser from env_, reads the list while the parser is alive and destroys it at
// the end.
std::string names(const NodeSeq* seq) {
  std::string out;
  for (NodeSeqIter it = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    if (!out.empty()) out += " ";
    out += ParserTestEnv::dump(NodeSeq_get_elem_at(seq, it));
  }
  return out;
}

struct ListCase {
  const char* text;
  const char* expected;
};

class OrderFileTable : public ParserTestEnv, public ::testing::WithParamInterface<ListCase> {};

TEST_P(OrderFileTable, ReadsNamesInFileOrder) {
  OrderFileParser* p = OrderFileParser_create(env_);
  OrderFileParser_parse_string(p, GetParam().text);
  EXPECT_EQ(names(OrderFileParser_get_vars_list(p)), GetParam().expected);
  OrderFileParser_destroy(p);
}

const ListCase kOrderCases[] = {
    {"", ""},
    {"  -- only a comment\n/-- and\n another --/ ", ""},
    {"x.y z", "(DOT (DOT nil x) y) (DOT nil z)"},
    {"w.0 w.1", "(BIT (DOT nil w) 0) (BIT (DOT nil w) 1)"},
    {"v[-1] v[ 3 ]", "(ARRAY (DOT nil v) -1) (ARRAY (DOT nil v) 3)"},
    {"a.b[2].3", "(BIT (ARRAY (DOT (DOT nil a) b) 2) 3)"},
    {"x--y", "(DOT nil x--y)"},
    {"x --y\nz", "(DOT nil x) (DOT nil z)"},
    {"\"a b\"", "(DOT nil \"a b\")"},
};

INSTANTIATE_TEST_SUITE_P(Order, OrderFileTable, ::testing::ValuesIn(kOrderCases));

using ListFilesTest = ParserTestEnv;

TEST_F(ListFilesTest, OrderFileKeepsTheLastOccurrenceAndWarns) {
  OrderFileParser* p = OrderFileParser_create(env_);
  OrderFileParser_parse_string(p, "a b a");
  // Of the two a's the first is dropped, so b now leads.
  EXPECT_EQ(names(OrderFileParser_get_vars_list(p)), "(DOT nil b) (DOT nil a)");
  EXPECT_NE(err_text().find("twice"), std::string::npos) << err_text();
  // Later inputs accumulate; duplicates are detected across them.
  OrderFileParser_parse_string(p, "c b");
  // c lands ahead of the names kept from the first input, not behind them, and b is still listed
  // once.
  EXPECT_EQ(names(OrderFileParser_get_vars_list(p)), "(DOT nil c) (DOT nil b) (DOT nil a)");
  OrderFileParser_reset(p);
  EXPECT_TRUE(NodeSeq_is_empty(OrderFileParser_get_vars_list(p)));
  OrderFileParser_destroy(p);
}

TEST_F(ListFilesTest, OrderFileSyntaxErrorAddsNothing) {
  // With batch mode off the parse call returns normally after the error, so no catch point is
  // needed here.
  OptsHandler_set_bool_option_value(opts(), OPT_BATCH, false);
  OrderFileParser* p = OrderFileParser_create(env_);
  OrderFileParser_parse_string(p, "a b\n\n[");
  // a and b were read before the bad bracket, yet neither may reach the list.
  EXPECT_TRUE(NodeSeq_is_empty(OrderFileParser_get_vars_list(p)));
  EXPECT_EQ(err_text(), "\nfile stdin: line 3: at token \"\": syntax error\n");
  // In batch mode the error unwinds to the caller's catch point.
  OptsHandler_set_bool_option_value(opts(), OPT_BATCH, true);
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { OrderFileParser_parse_string(p, "a ]"); }));
  EXPECT_EQ(names(OrderFileParser_get_vars_list(p)), "") << err_text();
  OrderFileParser_destroy(p);
}

TEST_F(ListFilesTest, OrderFileReadsAStream) {
  const std::string file = write_file("m.x\nm.y -- tail\n");
  std::FILE* f = std::fopen(file.c_str(), "r");
  OrderFileParser* p = OrderFileParser_create(env_);
  OrderFileParser_parse(p, f);
  // The caller owns the stream. The names are read back after the close, so the list must not
  // depend on it.
  std::fclose(f);
  EXPECT_EQ(names(OrderFileParser_get_vars_list(p)), "(DOT (DOT nil m) x) (DOT (DOT nil m) y)");
  OrderFileParser_destroy(p);
}

class IdListTable : public ParserTestEnv, public ::testing::WithParamInterface<ListCase> {};

TEST_P(IdListTable, ReadsNamesInFileOrder) {
  IdListParser* p = IdListParser_create(env_);
  IdListParser_parse_from_string(p, GetParam().text);
  EXPECT_EQ(names(IdListParser_get_ids(p)), GetParam().expected);
  IdListParser_destroy(p);
}

// Unlike the order file, a bare name stays a plain atom here and x.3 is a DOT with a number, not a
// BIT.
const ListCase kIdCases[] = {
    {"", ""},
    {"-- comment only\n", ""},
    {"x x.3 a.b[2]", "x (DOT x 3) (ARRAY (DOT a b) 2)"},
    {"a b a", "b a"},
};

INSTANTIATE_TEST_SUITE_P(Ids, IdListTable, ::testing::ValuesIn(kIdCases));

TEST_F(ListFilesTest, IdListErrorsUnwindWithTheirLine) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"v[-1]", "\nIn id list file line 1: at token \"-\": illegal character\n"},
      {"a\n\"q\"", "\nIn id list file line 2: at token \"\"\": illegal character\n"},
      {"a\nb\nc[", "\nIn id list file line 3: at token \"\": syntax error\n"},
  };
  for (const auto& c : cases) {
    IdListParser* p = IdListParser_create(env_);
    // The error text grows from one case to the next, so its length is noted first and only the
    // new tail is compared.
    const std::string before = err_text();
    EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { IdListParser_parse_from_string(p, c.text); }));
    EXPECT_EQ(err_text().substr(before.size()), c.expected);
    EXPECT_TRUE(NodeSeq_is_empty(IdListParser_get_ids(p)));
    IdListParser_destroy(p);
  }
}

}  // namespace
