// Destinations of the printer master: strings (accumulation and growth),
// callbacks, files, column and indentation bookkeeping.
#include <string>
#include <vector>

#include "checker/tests/node/NodeTestEnv.h"

namespace {

using MasterPrinterTest = NodeTestEnv;

TEST_F(MasterPrinterTest, StringTypeAccumulatesUntilReset) {
  MasterPrinter* m = MasterPrinter_create(env);
  // Printing nodes needs a registered walker that covers their types; the tests that only print
  // strings do without one.
  MasterNodeWalker_register_walker(m, PrinterWffCore_create(env, "core"));
  MasterPrinter_set_stream_type(m, STREAM_TYPE_STRING, nullptr, nullptr);
  EXPECT_TRUE(MasterPrinter_print_node(m, atom("a")));
  MasterPrinter_set_stream_type(m, STREAM_TYPE_STRING, nullptr, nullptr); // keeps the text
  EXPECT_TRUE(MasterPrinter_print_node(m, atom("b")));
  EXPECT_STREQ(MasterPrinter_get_streamed_string(m), "ab");
  // node_to_string always starts from an empty buffer.
  EXPECT_EQ(take(MasterPrinter_node_to_string(m, atom("c"))), "c");
  // Closing drops the text as well as the type: the string reads as empty afterwards, not as null.
  MasterPrinter_close_stream(m);
  EXPECT_EQ(MasterPrinter_get_stream_type(m), STREAM_TYPE_DEFAULT);
  EXPECT_STREQ(MasterPrinter_get_streamed_string(m), "");
  MasterPrinter_destroy(m);
}

TEST_F(MasterPrinterTest, StringBufferGrowsByRunningAverage) {
  MasterPrinter* m = MasterPrinter_create(env);
  MasterPrinter_set_stream_type(m, STREAM_TYPE_STRING, nullptr, nullptr);
  // The initial single byte holds just the terminator. In the steps below L is the text length
  // after the append, and the buffer grows only when L plus the terminator no longer fits, to L +
  // total / count + 1.
  EXPECT_EQ(m->buffer_capacity(), 1U);
  MasterPrinter_print_string(m, "abcd"); // L = 4: total 4, count 1 -> 4 + 4 + 1
  EXPECT_EQ(m->buffer_capacity(), 9U);
  MasterPrinter_print_string(m, "efgh"); // L = 8 < 9: in place
  EXPECT_EQ(m->buffer_capacity(), 9U);
  MasterPrinter_print_string(m, "ij"); // L = 10: total 14, count 2 -> 10 + 7 + 1
  EXPECT_EQ(m->buffer_capacity(), 18U);
  EXPECT_STREQ(MasterPrinter_get_streamed_string(m), "abcdefghij");
  EXPECT_EQ(m->buffer_length(), 10U);
  MasterPrinter_destroy(m);
}

TEST_F(MasterPrinterTest, LineBreaksFollowTheIndentationStack) {
  MasterPrinter* m = MasterPrinter_create(env);
  MasterPrinter_set_stream_type(m, STREAM_TYPE_STRING, nullptr, nullptr);
  // Sets the starting column without writing blanks, so "xy" still opens the text and ends at
  // column 2 + 2 = 4.
  MasterPrinter_reset_stream(m, 2);
  MasterPrinter_print_string(m, "xy");
  EXPECT_EQ(m->column(), 4);
  // Saves the current column, 4, as the indentation written after each following line break.
  MasterPrinter_push_indent(m);
  MasterPrinter_print_string(m, "\nab\n");
  EXPECT_EQ(m->column(), 4);
  // Popping affects later line breaks only. The four blanks already written after "ab" stay in the
  // text, and "z" starts at column 0.
  MasterPrinter_pop_indent(m);
  MasterPrinter_print_string(m, "\nz");
  EXPECT_STREQ(MasterPrinter_get_streamed_string(m), "xy\n    ab\n    \nz");
  EXPECT_EQ(m->column(), 1);
  // A negative column counts as 0, and the reset also empties the string.
  MasterPrinter_reset_stream(m, -3);
  EXPECT_EQ(m->column(), 0);
  EXPECT_STREQ(MasterPrinter_get_streamed_string(m), "");
  MasterPrinter_destroy(m);
}

TEST_F(MasterPrinterTest, CallbackReceivesPiecesAndIndentBlanksOneByOne) {
  static std::vector<std::string> pieces;
  pieces.clear();
  MasterPrinter* m = MasterPrinter_create(env);
  auto cb = [](const char* text, void* arg) {
    pieces.emplace_back(text);
    return *static_cast<int*>(arg);
  };
  int answer = 1;
  // The unary plus turns the lambda into a plain function pointer, which the cast to void* needs.
  // The address of answer comes back as arg on each call.
  MasterPrinter_set_stream_type(m, STREAM_TYPE_FUNCTION, reinterpret_cast<void*>(+cb), &answer);
  MasterPrinter_reset_stream(m, 0);
  MasterPrinter_print_string(m, "ab");
  MasterPrinter_push_indent(m); // column 2
  // The text is split at the line break, and the indentation of 2 arrives as two separate blanks.
  EXPECT_TRUE(MasterPrinter_print_string(m, "c\nd"));
  EXPECT_EQ(pieces, (std::vector<std::string>{"ab", "c", "\n", " ", " ", "d"}));
  // The callback reads answer through its pointer, so the change takes effect without setting the
  // stream again.
  answer = 0; // the callback now fails
  EXPECT_FALSE(MasterPrinter_print_string(m, "e"));
  MasterPrinter_destroy(m);
}

TEST_F(MasterPrinterTest, NodeToFileAtAColumn) {
  FILE* tmp = std::tmpfile();
  ASSERT_NE(tmp, nullptr);
  Node* c = find(CASE, find(COLON, atom("a"), num(1)), num(0));
  // Column 3 adds no blanks before "case", but the branches are indented by 3 + 4 = 7.
  EXPECT_TRUE(MasterPrinter_node_to_file_at(iwff_master, tmp, c, 3));
  std::rewind(tmp);
  char buf[128] = {};
  const size_t got = std::fread(buf, 1, sizeof(buf) - 1, tmp);
  std::fclose(tmp);
  EXPECT_EQ(std::string(buf, got), "case\n       a : 1;\n       TRUE : 0;\nesac");
}

TEST_F(MasterPrinterTest, NodesNoWalkerCoversPrintNothing) {
  Node* pattern = find(INITIALLY_HOLDS, atom("a"));
  EXPECT_EQ(wff(pattern), "");
  // The list still writes its separator before the element that prints as nothing.
  EXPECT_EQ(wff(find(CONS, atom("a"), find(CONS, pattern))), "a, ");
}

TEST_F(MasterPrinterTest, ErrorsOnMisuse) {
  MasterPrinter* m = MasterPrinter_create(env);
  // The exit happens in a child process, so m is still usable here for the next check and the
  // destroy.
  EXPECT_EXIT(MasterPrinter_pop_indent(m), ::testing::ExitedWithCode(1),
              "printout failure: empty indentation stack!");
  EXPECT_EXIT(MasterPrinter_set_stream_type(m, 9, nullptr, nullptr), ::testing::ExitedWithCode(1),
              "MasterPrinter::set_stream_type: Invalid stream type");
  MasterPrinter_destroy(m);
}

} // namespace
