// Printing of node lists and the self-tests of the linked lists.
#include <gtest/gtest.h>

#include "checker/core/utils/DLlist.h"
#include "checker/core/utils/Olist.h"
#include "checker/tests/containers/ContainerEnv.h"

namespace {

class ListPrintTest : public ContainerEnv {};

TEST_F(ListPrintTest, OlistPrintsNodesSeparatedByCommas) {
  Olist *l = Olist_create();
  // An empty list prints nothing at all, not even a separator or newline.
  Olist_print_node(l, wff, out_file);
  EXPECT_EQ(output(), "");
  Olist_append(l, atom("x"));
  Olist_append(l, num(42));
  Olist_print_node(l, wff, out_file);
  EXPECT_EQ(output(), "x, 42");
  Olist_destroy(l);
}

TEST_F(ListPrintTest, SelfTestsPrintTheirFrame) {
  // The self-tests write to the stream manager's output stream, which SetUp pointed at out_file.
  // The check in between drains it, so the second comparison sees the second frame alone.
  Olist_test(streams);
  EXPECT_EQ(output(), "TESTING Olist class : in process ....\nTESTING Olist class : DONE\n");
  DLlist_test(streams);
  EXPECT_EQ(output(), "TESTING DLlist class : in process ....\nTESTING DLlist class : DONE\n");
}

} // namespace
