// The owners of C-style resources: an owned C string frees its text once
// (and not at all once released); a scope-exit function runs once, on a
// normal end and on an exception, and not at all once dismissed.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "checker/core/utils/Owned.h"

namespace {

TEST(OwnedTest, CStringOwnsAndReleasesItsText) {
  CString s(strdup("abc"));
  EXPECT_STREQ(s.get(), "abc");
  CString t = std::move(s);
  EXPECT_EQ(s.get(), nullptr);
  char* raw = t.release();
  EXPECT_EQ(t.get(), nullptr);
  EXPECT_STREQ(raw, "abc");
  std::free(raw);
  CString none;
  EXPECT_EQ(none.get(), nullptr);  // destroying an empty one frees nothing
}

TEST(OwnedTest, ScopeExitRunsOnceOnEveryWayOut) {
  int runs = 0;
  {
    ScopeExit e([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  EXPECT_THROW(
      {
        ScopeExit e([&] { ++runs; });
        throw std::runtime_error("unwind");
      },
      std::runtime_error);
  EXPECT_EQ(runs, 2);
  {
    ScopeExit e([&] { ++runs; });
    e.dismiss();
  }
  EXPECT_EQ(runs, 2);
}

}  // namespace
