// The address table: values kept across growth and across a reserve made
// before, between or after additions; absent keys are not found.
#include "checker/core/utils/NodeAddressTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const Node* key(std::uintptr_t i) { return reinterpret_cast<const Node*>(16 * i); }

struct Case {
  const char* what;
  std::size_t before;   // keys added before the reserve
  std::size_t reserve;  // keys reserved for (0: no reserve)
  std::size_t after;    // keys added after it
};

// The table's fill limit (in quarters) does not change what it holds.
template <unsigned kQuarters>
void check_values_around_a_reserve(const Case& c) {
  NodeAddressTable<unsigned, kQuarters> table;
  std::uintptr_t next = 1;
  for (; next <= c.before; ++next) table[key(next)] = static_cast<unsigned>(3 * next);
  if (c.reserve != 0) table.reserve(c.reserve);
  for (; next <= c.before + c.after; ++next) table[key(next)] = static_cast<unsigned>(3 * next);
  for (std::uintptr_t i = 1; i < next; ++i) {
    const unsigned* value = table.find(key(i));
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*value, 3 * i);
  }
  EXPECT_EQ(table.find(key(next)), nullptr);
  EXPECT_EQ(table.find(nullptr), nullptr);
  std::size_t seen = 0;
  table.for_each([&](const Node*, unsigned) { ++seen; });
  EXPECT_EQ(seen, next - 1);
}

TEST(NodeAddressTableTest, KeepsEveryValueAroundAReserve) {
  const Case cases[] = {
      {"growth only", 5000, 0, 0},
      {"reserve on an empty table", 0, 5000, 5000},
      {"reserve between additions", 700, 3000, 4000},
      {"reserve below the size held", 3000, 10, 2000},
      {"reserve after every addition", 2500, 9000, 0},
      {"growth onto huge pages", 150000, 0, 0},  // past 2 MiB of slots
      {"reserve onto huge pages between additions", 1000, 200000, 200000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      SCOPED_TRACE("at most half full");
      check_values_around_a_reserve<2>(c);
    }
    {
      SCOPED_TRACE("at most three quarters full");
      check_values_around_a_reserve<3>(c);
    }
  }
}

TEST(NodeAddressTableTest, AnAddedKeyStartsAtZeroAndIsFound) {
  NodeAddressTable<unsigned> table;
  table.reserve(100);
  EXPECT_EQ(table.find(key(7)), nullptr);
  EXPECT_EQ(table[key(7)], 0u);  // present now, with the value 0
  ASSERT_NE(table.find(key(7)), nullptr);
  EXPECT_EQ(*table.find(key(7)), 0u);
}

// A slot read back finds its key's value while the table has not moved it,
// and after the table grew (the slot now empty, another key's, or past the
// old size) still the key's value, never another key's.
TEST(NodeAddressTableTest, ASlotReadBackFindsItsKeyAcrossGrowth) {
  NodeAddressTable<unsigned> table;
  std::vector<std::size_t> slots;
  for (std::uintptr_t i = 1; i <= 400; ++i) {
    slots.push_back(table.slot(key(i)));
    table.at_slot(slots.back()) = static_cast<unsigned>(5 * i);
  }
  for (std::uintptr_t i = 1; i <= 400; ++i) EXPECT_EQ(table.find_at(slots[i - 1], key(i)), table.find(key(i)));
  for (std::uintptr_t i = 401; i <= 20000; ++i) table[key(i)] = static_cast<unsigned>(5 * i);  // grows
  for (std::uintptr_t i = 1; i <= 400; ++i) {
    unsigned* value = table.find_at(slots[i - 1], key(i));
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*value, 5 * i);
  }
  EXPECT_EQ(table.find_at(1u << 30, key(20001)), nullptr);  // past the end, absent
  EXPECT_EQ(*table.find_at(1u << 30, key(3)), 15u);
}

// The allocator behind the tables: an array of 2 MiB or more starts on a
// 2 MiB boundary, smaller ones anywhere; both hold what is written.
TEST(NodeAddressTableTest, BigArraysStartOnHugePageBoundaries) {
  for (std::size_t count :
       {std::size_t{1000}, kHugePageBytes / 16 - 1, kHugePageBytes / 16, 3 * kHugePageBytes / 16 + 5}) {
    std::vector<std::pair<const Node*, std::uint64_t>, HugePageAllocator<std::pair<const Node*, std::uint64_t>>> v(
        count);
    if (count * 16 >= kHugePageBytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % kHugePageBytes, 0u) << count;
    }
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(v[i].first, nullptr);
      v[i] = {key(i + 1), i};
    }
    EXPECT_EQ(v[count - 1].second, count - 1);
  }
}

}  // namespace
