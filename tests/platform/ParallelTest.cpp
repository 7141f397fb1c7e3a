/*
 * Checks how DealByWeight shares item indices among workers by weight, each part keeping its
 * indices in increasing order. Also checks that RunInParallel runs each index once and rethrows a
 * failure.
 */
#include "platform/Parallel.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

using Parts = std::vector<std::vector<std::size_t>>;

TEST(DealByWeight, SharesTheWeightEvenlyAndKeepsTheOrder) {
  struct Case {
    const char* Name;
    std::vector<std::uint64_t> Weights;
    std::size_t Workers;
    Parts Expected;
  };
  // With weights {1,1,1,5}, the 5 alone balances the other three. Zero workers are treated as one.
  const Case cases[] = {
      // Every other file would give 4 + 4 + 1 against 4 + 4.
      {"one small file last", {4, 4, 4, 4, 1}, 2, {{0, 2, 4}, {1, 3}}},
      {"heaviest first", {1, 1, 1, 5}, 2, {{3}, {0, 1, 2}}},
      {"equal weights", {7, 7, 7}, 3, {{0}, {1}, {2}}},
      {"more workers than items", {3}, 2, {{0}, {}}},
      {"no item", {}, 2, {{}, {}}},
      {"no worker asked: one", {2, 1}, 0, {{0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(platform::DealByWeight(c.Weights, c.Workers), c.Expected);
  }
}

TEST(RunInParallel, RunsEveryPieceAndRethrowsTheFirstFailure) {
  std::vector<int> seen(5, 0);
  platform::RunInParallel(5, [&](std::size_t i) { seen[i] += 1; });
  EXPECT_EQ(seen, std::vector<int>(5, 1));
  try {
    platform::RunInParallel(4, [](std::size_t i) {
      if (i >= 2) {
        throw std::runtime_error(std::to_string(i));
      }
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // Indices 2 and 3 both throw; the rethrown exception is that of index 2.
    EXPECT_STREQ(e.what(), "2");
  }
}

} // namespace
