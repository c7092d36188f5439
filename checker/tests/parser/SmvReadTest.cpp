// Reading models: the syntax-error list and its printing, lax parsing, the
// mode and construct errors, the deprecated case condition, predicate names,
// Parser_read_model and the preprocessor chain.
#include "checker/core/parser/parserInt.h"
#include "checker/tests/parser/ParserTestEnv.h"

namespace {

// Checks what comes out of reading models, commands and files: the return code, the printed text,
// the list of syntax errors and the tree. The fixture turns batch mode off and adds errors_text(),
// which renders the error list kept by the environment, while err_text() gives what was really
// printed. Lax tests look at both, because a lax parse collects its errors without printing them.
// The tests at the end leave the fixture aside and call the word reader parser_read_word on plain
// streams.
class SmvReadTest : public ParserTestEnv {
 protected:
  void SetUp() override {
    ParserTestEnv::SetUp();
    OptsHandler_set_bool_option_value(opts(), OPT_BATCH, false);
  }

  // The list is a chain whose left side holds an error and whose right side holds the rest, so an
  // empty list gives an empty string. The entries lack the leading newline that a strict parse
  // prints before its message.
  std::string errors_text() {
    CaptureFile out;
    for (Node* e = Parser_get_syntax_errors_list(env_); e != nullptr; e = node_get_right(e)) {
      Parser_print_syntax_error(node_get_left(e), out.get());
    }
    return out.text();
  }
};

TEST_F(SmvReadTest, LaxParsingSkipsBadDeclarationsAndCollectsErrors) {
  OptsHandler_set_bool_option_value(opts(), OPT_PARSER_IS_LAX, true);
  set_input_file(opts(), "m.smv");
  ASSERT_EQ(parse_model("MODULE main\nVAR a : boolean;\n b : ;\n c : boolean;\n"), 0);
  EXPECT_EQ(err_text(), "");
  EXPECT_EQ(errors_text(), "file m.smv: line 3: at token \";\": syntax error\n");
  // Asking twice gives the same list in the same order.
  EXPECT_EQ(errors_text(), "file m.smv: line 3: at token \";\": syntax error\n");
  const std::string tree = dump(parsed_tree);
  EXPECT_NE(tree.find("(COLON a (BOOLEAN))"), std::string::npos) << tree;
  EXPECT_NE(tree.find("(COLON c (BOOLEAN))"), std::string::npos) << tree;
}

TEST_F(SmvReadTest, ErrorsAreListedInTheOrderFound) {
  OptsHandler_set_bool_option_value(opts(), OPT_PARSER_IS_LAX, true);
  ASSERT_EQ(parse_model("MODULE main\nVAR a : ;\nMODULE m\nVAR\n b : ;\n"), 0);
  // The two errors lie in different modules, so recovery from the first must still reach MODULE m.
  // No input file is set here, hence the name stdin.
  EXPECT_EQ(errors_text(),
            "file stdin: line 2: at token \";\": syntax error\n"
            "file stdin: line 5: at token \";\": syntax error\n");
}

TEST_F(SmvReadTest, LaxParsingStillAbortsOnKindErrorsWithoutPrinting) {
  OptsHandler_set_bool_option_value(opts(), OPT_PARSER_IS_LAX, true);
  // The text fits the grammar, but next is not allowed under INIT. Lax mode does not recover from
  // this kind of error: the parse returns 1 and the message goes to the list alone.
  EXPECT_EQ(parse_model("MODULE main\nINIT next(x) = 1\n"), 1);
  EXPECT_EQ(err_text(), "");
  EXPECT_NE(errors_text().find("unexpected 'next' operator"), std::string::npos);
}

TEST_F(SmvReadTest, StrictParsingStopsAtTheFirstError) {
  set_input_file(opts(), "m.smv");
  EXPECT_EQ(parse_model("MODULE main\nVAR a : ;\nVAR b : ;\n"), 1);
  EXPECT_EQ(err_text(), "\nfile m.smv: line 2: at token \";\": syntax error\n");
}

TEST_F(SmvReadTest, ModeAndConstructErrors) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "unexpected expression encountered during parsing"},
      {"INIT a", "unexpected command encountered during parsing"},
      {"MODULE main VAR x : array 0..3 of M;", "array of modules is no supported"},
      {"#pragma x\nMODULE main", "Unexpected preprocessor directive:\n #pragma x\n\n"},
  };
  for (const auto& c : cases) {
    // err_text() keeps growing over the loop. Noting its length first means that the message must
    // come from this parse and not from an earlier row.
    const std::string before = err_text();
    EXPECT_NE(parse_model(c.text), 0) << c.text;
    EXPECT_NE(err_text().substr(before.size()).find(c.message), std::string::npos) << c.text << err_text();
  }
}

TEST_F(SmvReadTest, LineDirectivesAndCommentsKeepLinesExact) {
  EXPECT_EQ(parse_model("/-- one\ntwo --/\n# 40 \"x.smv\" 1\nMODULE main\nVAR a : ;"), 1);
  EXPECT_NE(err_text().find("line 41: at token \";\""), std::string::npos) << err_text();
}

// Comment lines of megabytes (words and blanks, as prose is) are read in
// one pass: the scanner reads the rest of a comment from the stream itself
// (it used to cost time quadratic in the line's length: minutes here). Lines
// stay exact, a line directive right after a comment line is still one, and
// so is the scanner of embedded properties.
TEST_F(SmvReadTest, LongCommentLinesAreReadInOnePass) {
  std::string words;
  for (int i = 0; i < 400000; ++i) words += "word ";  // 2 MB
  const std::string text = "MODULE main\n-- " + words + "\n# 40\nVAR a : boolean;\n/-- " + words + "\n" + words +
                           " --/\nPSLSPEC -- " + words + "\n always a;\n-- " + words + "\nVAR b : ;\n";
  set_input_file(opts(), "m.smv");
  EXPECT_EQ(parse_model(text), 1);
  EXPECT_EQ(err_text(), "\nfile m.smv: line 46: at token \";\": syntax error\n");
}

TEST_F(SmvReadTest, UnterminatedCommentWarnsAndEndsTheInput) {
  // The declarations before the comment are complete, so the parse succeeds. The warning goes to
  // the output stream and not to the error stream.
  EXPECT_EQ(parse_model("MODULE main\nVAR a : boolean;\n/-- no end"), 0);
  EXPECT_EQ(out_text(), "\n Warning: There is no terminator for multiline comment!\n");
}

TEST_F(SmvReadTest, DeprecatedCaseConditionWithBackwardCompatibility) {
  set_backward_compatibility(opts());
  set_input_file(opts(), "m.smv");
  ASSERT_EQ(parse_model("MODULE main\nDEFINE d := case\n 1 : x; esac;\n"), 0);
  const std::string tree = dump(parsed_tree);
  // The number 1 has become TRUE in the tree. The case has no further branch, so its chain ends in
  // a FAILURE node.
  EXPECT_NE(tree.find("(CASE (COLON TRUE x) FAILURE)"), std::string::npos) << tree;
  EXPECT_NE(err_text().find("WARNING (file m.smv, line 3) : Deprecated use of \"1\" for case condition\n"),
            std::string::npos)
      << err_text();
}

TEST_F(SmvReadTest, PredicatesNamedByTheirExpressionWhenAsked) {
  // The test registers the option itself, with true as its value. An unnamed predicate then gets
  // its own text as name, (DOT nil "x > 0"), where the model table shows nil.
  OptsHandler_register_bool_option(opts(), "abstraction_use_expression_as_predicate_name", true, true);
  ASSERT_EQ(parse_model("MODULE main PRED x > 0"), 0);
  const std::string tree = dump(parsed_tree);
  EXPECT_NE(tree.find("(PRED (EQDEF (DOT nil \"x > 0\") (GT x 0)) 0)"), std::string::npos) << tree;
}

TEST_F(SmvReadTest, ReadModelRecordsTheModelAndPrintsLaxErrors) {
  OptsHandler_set_bool_option_value(opts(), OPT_PARSER_IS_LAX, true);
  const std::string file = write_file("MODULE main\nVAR a : ;\n");
  EXPECT_FALSE(Parser_is_model_read(env_));
  // A lax read counts as a success: it returns 0 and marks the model as read despite the error.
  // Unlike the bare parse, it also prints the collected errors.
  EXPECT_EQ(Parser_read_model(env_, file.c_str()), 0);
  EXPECT_TRUE(Parser_is_model_read(env_));
  EXPECT_STREQ(get_input_file(opts()), file.c_str());
  EXPECT_EQ(err_text(), "\nfile " + file + ": line 2: at token \";\": syntax error\n");
}

TEST_F(SmvReadTest, ReadModelFailureEndsTheCommand) {
  const std::string file = write_file("MODULE main\nVAR a : ;\n");
  // A strict failure does not come back as a return code. It unwinds to ErrorMgr_catch, which then
  // returns false, and the model stays unread.
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { Parser_read_model(env_, file.c_str()); }));
  EXPECT_FALSE(Parser_is_model_read(env_));
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { Parser_read_model(env_, "/nonexistent/m.smv"); }));
  EXPECT_NE(err_text().find("cannot open input file /nonexistent/m.smv"), std::string::npos);
}

TEST_F(SmvReadTest, PreprocessorChainFeedsTheGrammar) {
  // Both are needed: a command known to the environment under the name cpp, and the program itself
  // on this machine.
  if (PellumCore_get_preprocessor_command(env_, "cpp") == nullptr || !Utils_file_exists("/usr/bin/cpp")) {
    GTEST_SKIP() << "no cpp";
  }
  const std::string file = write_file("#define V TRUE\nMODULE main\nVAR x : boolean;\nINIT x = V\nVAR y : ;\n");
  OptsHandler_set_option_value(opts(), OPT_PP_LIST, "cpp");
  set_input_file(opts(), file.c_str());
  EXPECT_EQ(Parser_parse_model_file(env_, file.c_str()), 1);
  // cpp's line directives keep the line of the error exact.
  EXPECT_NE(err_text().find("line 5: at token \";\": syntax error"), std::string::npos) << err_text();
  // The file given by the user must survive the chain.
  EXPECT_TRUE(Utils_file_exists(file.c_str()));
}

TEST_F(SmvReadTest, CommandsFromFiles) {
  const std::string preds = write_file("PREDICATES PRED a > 1 MIRROR m\n");
  Node* tree = nullptr;
  // This reader hands its tree back through the last argument, whereas the expression reader below
  // leaves it in parsed_tree. The list is again last first, so MIRROR comes before PRED.
  EXPECT_EQ(Parser_read_command_from_file(env_, preds.c_str(), &tree), 0) << err_text();
  EXPECT_EQ(dump(tree), "(PREDS_LIST (CONS (MIRROR m) (CONS (PRED (EQDEF nil (GT a 1)) 0))))");
  const std::string expr = write_file("G (a -> F b)\n");
  EXPECT_EQ(Parser_read_expr_from_file(env_, expr.c_str()), 0);
  EXPECT_EQ(dump(parsed_tree), "(G (IMPLIES a (F b)))");
  // The name may be the input file's own text, which the read sets aside and back.
  set_input_file(opts(), expr.c_str());
  EXPECT_EQ(Parser_read_expr_from_file(env_, get_input_file(opts())), 0) << err_text();
  EXPECT_EQ(dump(parsed_tree), "(G (IMPLIES a (F b)))");
  EXPECT_EQ(expr, get_input_file(opts()));
  EXPECT_EQ(Parser_read_type_from_string(env_, "0..3", &tree), 0);
  EXPECT_EQ(dump(tree), "(ITYPE (TWODOTS 0 3))");
  EXPECT_EQ(Parser_read_compid_from_string(env_, "m.x[2]", &tree), 0);
  EXPECT_EQ(dump(tree), "(COMPID (ARRAY (DOT m x) 2))");
}

TEST_F(SmvReadTest, WrappedContextIsAFlatName) {
  Node* tree = nullptr;
  const char* argv[] = {"cmd", "a", "IN", "m.n"};
  // The arguments are placed between the prefix and the suffix, without the command name in
  // argv[0], so the grammar sees a SIMPWFF command for "a IN m.n". The context name starts from
  // nil, (DOT (DOT nil m) n), unlike the plain (DOT m n) of a SPEC in a model.
  ASSERT_EQ(Parser_read_prefixed_args(env_, 4, argv, "SIMPWFF ", ";\n", &tree), 0) << err_text();
  EXPECT_EQ(dump(tree), "(SIMPWFF (CONTEXT (DOT (DOT nil m) n) a))");
}

}  // namespace

namespace {

TEST(ParserInputDeathTest, ReadErrorEndsTheProcessWithStatus2) {
  // Reading from a stream opened for writing fails with an error, which must not be taken for the
  // end of the input. The block runs in a child process, because the reader ends the process.
  EXPECT_EXIT(
      {
        std::FILE* f = std::tmpfile();
        std::FILE* w = fdopen(dup(fileno(f)), "w");
        char buf[16];
        parser_read_word(w, buf, sizeof buf);
      },
      ::testing::ExitedWithCode(2), "input in flex scanner failed\n");
}

TEST(ParserInputTest, ReadsOneWordAtATime) {
  std::FILE* f = std::tmpfile();
  std::fputs("PSLSPEC always\na", f);
  std::rewind(f);
  char buf[64];
  // A word is returned together with the blank or newline that ends it: "PSLSPEC " is 8 characters
  // and "always" with its newline is 7. The last word ends with the input and has 1, and after
  // that the count is 0. The text is compared by length, so no terminating null is assumed.
  EXPECT_EQ(parser_read_word(f, buf, sizeof buf), 8);
  EXPECT_EQ(std::string(buf, 8), "PSLSPEC ");
  EXPECT_EQ(parser_read_word(f, buf, sizeof buf), 7);
  EXPECT_EQ(parser_read_word(f, buf, sizeof buf), 1);
  EXPECT_EQ(parser_read_word(f, buf, sizeof buf), 0);
  std::fclose(f);
}

}  // namespace
