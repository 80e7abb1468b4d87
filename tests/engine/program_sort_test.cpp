// The step sort: equal keys must end exactly where the partition-exchange sort
// has always left them, and no order of steps may exhaust the stack.

#include <pthread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "engine/program.h"
#include "support/manual_timer.h"

namespace tarvok {
namespace {

// The sort as it was before its depth was bounded (recursion into the left
// part, a loop on the right), kept only to compare against. Returns the steps'
// original positions in sorted order; `depth` gets the deepest recursion.
std::vector<uint32_t> ReferenceOrder(const std::vector<double>& starts, int* depth = nullptr) {
  std::vector<TrtStep> steps(starts.size());
  std::vector<const TrtStep*> list;
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].StartTime = starts[i];
    steps[i].Pattern = static_cast<uint32_t>(i);
    list.push_back(&steps[i]);
  }
  int level = 0, deepest = 0;
  std::function<void(int32_t, int32_t)> quickSort = [&](int32_t l, int32_t r) {
    deepest = std::max(deepest, ++level);
    int32_t i;
    do {
      i = l;
      int32_t j = r;
      const TrtStep* pivot = list[static_cast<size_t>((l + r) / 2)];
      do {
        while (TrtProgram::CompareSteps(*list[static_cast<size_t>(i)], *pivot) < 0) ++i;
        while (TrtProgram::CompareSteps(*list[static_cast<size_t>(j)], *pivot) > 0) --j;
        if (i <= j) {
          std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
          ++i;
          --j;
        }
      } while (i <= j);
      if (l < j) quickSort(l, j);
      l = i;
    } while (i < r);
    --level;
  };
  if (list.size() >= 2) quickSort(0, static_cast<int32_t>(list.size()) - 1);
  if (depth) *depth = deepest;
  std::vector<uint32_t> order;
  for (const TrtStep* s : list) order.push_back(s->Pattern);
  return order;
}

std::unique_ptr<TrtProgram> ProgramOf(const std::vector<double>& starts) {
  auto program = std::make_unique<TrtProgram>(std::make_unique<test::ManualTimer>());
  for (size_t i = 0; i < starts.size(); ++i) {
    TrtStep& step = program->AppendStep();
    step.StartTime = starts[i];
    step.Pattern = static_cast<uint32_t>(i);
  }
  return program;
}

std::vector<uint32_t> SortedOrder(const std::vector<double>& starts) {
  auto program = ProgramOf(starts);
  program->SortSteps();
  std::vector<uint32_t> order;
  for (int32_t i = 0; i < program->Count(); ++i) {
    EXPECT_EQ(program->Step(i).Number, i);
    order.push_back(program->Step(i).Pattern);
  }
  return order;
}

// Offsets whose every range has its largest key in the middle: the middle
// pivot then splits off one step per partition, so the old sort recursed once
// per step and took time quadratic in the count.
std::vector<double> CraftedAgainstTheMiddlePivot(int32_t count) {
  std::vector<int32_t> at(static_cast<size_t>(count));
  std::iota(at.begin(), at.end(), 0);
  std::vector<double> starts(static_cast<size_t>(count));
  for (int32_t k = count; k >= 2; --k) {
    size_t middle = static_cast<size_t>((k - 1) / 2), last = static_cast<size_t>(k - 1);
    starts[static_cast<size_t>(at[middle])] = -(k - 1);
    std::swap(at[middle], at[last]);
  }
  if (count > 0) starts[static_cast<size_t>(at[0])] = -0.0;
  return starts;
}

TEST(SortSteps, LeavesEveryInputInThePartitionExchangeSortsOrder) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 random(2026);
  // Keys that tie within a kind and across kinds: a time of day 0.5 and the
  // offset 10000.5 s share a key, and NaN compares equal to everything.
  const double mixed[] = {-0.0, 0.0, -1, -2, -10000.5, 0.5, 0.25, 1, 46000.5, 46000.25,
                          -56000.5, kInf, -kInf, kNaN, -1e300, 1e300, 460000};
  std::vector<std::vector<double>> inputs;
  for (int round = 0; round < 600; ++round) {
    std::vector<double> starts(std::uniform_int_distribution<size_t>(0, 300)(random));
    int kind = round % 3;
    std::uniform_int_distribution<int> few(0, 1 + round % 7);
    std::uniform_int_distribution<size_t> pickMixed(0, std::size(mixed) - 1);
    std::uniform_real_distribution<double> any(-1e5, 0);
    for (double& s : starts) {
      if (kind == 0) s = -few(random);           // mostly ties
      else if (kind == 1) s = mixed[pickMixed(random)];
      else s = any(random);                      // distinct offsets
    }
    inputs.push_back(std::move(starts));
  }
  std::vector<double> ascending(500), descending(500), equal(500, -7);
  for (int i = 0; i < 500; ++i) ascending[static_cast<size_t>(i)] = -i, descending[static_cast<size_t>(i)] = i - 500;
  inputs.push_back(ascending);
  inputs.push_back(descending);
  inputs.push_back(equal);

  for (size_t n = 0; n < inputs.size(); ++n) {
    ASSERT_EQ(SortedOrder(inputs[n]), ReferenceOrder(inputs[n])) << "input " << n;
  }

  // The crafted order drives the old sort as deep as it has steps.
  std::vector<double> crafted = CraftedAgainstTheMiddlePivot(2000);
  int depth = 0;
  std::vector<uint32_t> reference = ReferenceOrder(crafted, &depth);
  EXPECT_GE(depth, 1999);
  EXPECT_EQ(SortedOrder(crafted), reference);
}

// Runs `body` on a thread with a stack of `bytes`; an overflow crashes.
void OnSmallStack(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(SortSteps, CraftedOrderOfTheMostStepsSortsOnA256KiBStack) {
  auto program = ProgramOf(CraftedAgainstTheMiddlePivot(kMaxProgramSteps));
  OnSmallStack(256 * 1024, [&] { program->SortSteps(); });
  ASSERT_EQ(program->Count(), kMaxProgramSteps);
  for (int32_t i = 0; i < program->Count(); ++i) {
    ASSERT_EQ(program->Step(i).StartTime, -i) << i;
    ASSERT_EQ(program->Step(i).Number, i);
  }
}

}  // namespace
}  // namespace tarvok
