// The look-up pool's streams: items handed in while the workers run are each done once, a
// failure reaches the caller, and a stream dropped unfinished stops.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tessaview/files/internal/look_up_pool.hpp"

namespace tessaview {
namespace {

// Items that a stream is handed while it runs, as a folder being read hands in its entries.
struct Items {
  explicit Items(std::size_t count) : values(count), visits(count) {}
  std::vector<std::size_t> values;  // written before the item is offered
  std::vector<std::atomic<int>> visits;
};

TEST(LookUpPoolStreamTest, EveryItemOfferedWhileTheWorkersRunIsDoneOnce) {
  struct Case {
    LookUpPool::Shape shape;
    std::size_t offerEvery;
  };
  const Case cases[] = {{{256, 8}, 256}, {{1, 8, true}, 64}, {{4, 64}, 64}, {{256, 1}, 256}};
  for (const Case& c : cases) {
    constexpr std::size_t kCount = 20'000;
    Items items(kCount);
    std::atomic<bool> misread{false};
    LookUpPool::Stream stream(LookUpPool::shared(), 0, c.shape,
                              [&](std::size_t begin, std::size_t end) {
                                for (std::size_t i = begin; i < end; ++i) {
                                  if (items.values[i] != i * 3) misread = true;
                                  items.visits[i].fetch_add(1);
                                }
                              });
    for (std::size_t i = 0; i < kCount; ++i) {
      items.values[i] = i * 3;
      if ((i + 1) % c.offerEvery == 0) stream.offer(i + 1);
      if (i % 5000 == 0) std::this_thread::yield();  // a slow reader: workers catch up and wait
    }
    stream.finish(kCount, {}, std::chrono::milliseconds(100));
    EXPECT_FALSE(misread) << c.shape.batchSize;
    for (std::size_t i = 0; i < kCount; ++i)
      ASSERT_EQ(items.visits[i].load(), 1) << "item " << i << ", batch " << c.shape.batchSize;
  }
}

TEST(LookUpPoolStreamTest, TheFirstFailureOfABatchIsRethrownByFinish) {
  LookUpPool::Stream stream(LookUpPool::shared(), 0, {16, 8}, [](std::size_t begin, std::size_t) {
    if (begin == 4096) throw std::runtime_error("batch at 4096");
  });
  stream.offer(8192);
  EXPECT_THROW(stream.finish(10'000, {}, std::chrono::milliseconds(100)), std::runtime_error);
  // The workers are free again: a job after it is shared out and finishes.
  std::atomic<std::size_t> done{0};
  LookUpPool::shared().run(
      0, 4096, {256, 8}, [&](std::size_t b, std::size_t e) { done += e - b; }, {},
      std::chrono::milliseconds(100));
  EXPECT_EQ(done.load(), 4096u);
}

TEST(LookUpPoolStreamTest, AStreamDroppedUnfinishedStopsAndFreesTheWorkers) {
  const std::size_t sharedBefore = LookUpPool::shared().jobsShared();
  {
    LookUpPool::Stream stream(LookUpPool::shared(), 0, {256, 8}, [](std::size_t, std::size_t) {});
    stream.offer(1024);
    // Dropped with workers waiting for items that never come, as when reading a folder fails.
  }
  std::atomic<std::size_t> done{0};
  LookUpPool::shared().run(
      0, 4096, {256, 8}, [&](std::size_t b, std::size_t e) { done += e - b; }, {},
      std::chrono::milliseconds(100));
  EXPECT_EQ(done.load(), 4096u);
  EXPECT_EQ(LookUpPool::shared().jobsShared(), sharedBefore + 2);
}

}  // namespace
}  // namespace tessaview
