// The parameter queues: fixed room, newest dropped when full, order kept across threads.
#include <gtest/gtest.h>

#include <thread>

#include "framework/param_queues.h"

namespace tovik {
namespace {

TEST(SpscQueue, HoldsExactly512AndDropsTheNewest) {
  auto queue = std::make_unique<ParamChangeQueue>();
  for (int i = 0; i < 512; ++i) ASSERT_TRUE(queue->push(ParamChange{i % 10, double(i)}));
  EXPECT_FALSE(queue->push(ParamChange{0, -1.0}));
  ParamChange change;
  ASSERT_TRUE(queue->pop(change));
  EXPECT_EQ(change.value, 0.0);
  EXPECT_TRUE(queue->push(ParamChange{0, 512.0}));  // room again
  for (int i = 1; i <= 512; ++i) {
    ASSERT_TRUE(queue->pop(change));
    EXPECT_EQ(change.value, double(i));
  }
  EXPECT_FALSE(queue->pop(change));
}

// One producer and one consumer on their own threads: every value that was accepted
// arrives once, in order, whole.
TEST(SpscQueue, ProducerAndConsumerThreads) {
  auto queue = std::make_unique<EditorEditQueue>();
  constexpr int kItems = 200000;
  std::vector<bool> accepted(kItems, false);
  std::thread producer([&] {
    for (int i = 0; i < kItems; ++i)
      accepted[i] = queue->push(EditorEdit{EditKind::kValue, i % 10, double(i)});
  });
  std::vector<int> received;
  std::thread consumer([&] {
    EditorEdit edit;
    int idle = 0;
    while (idle < 1000000) {
      if (queue->pop(edit)) {
        ASSERT_EQ(edit.index, static_cast<int>(edit.value) % 10);
        received.push_back(static_cast<int>(edit.value));
        if (received.back() == kItems - 1) break;
        idle = 0;
      } else {
        ++idle;
        std::this_thread::yield();
      }
    }
  });
  producer.join();
  consumer.join();
  EditorEdit rest;
  while (queue->pop(rest)) received.push_back(static_cast<int>(rest.value));
  std::vector<int> expected;
  for (int i = 0; i < kItems; ++i)
    if (accepted[i]) expected.push_back(i);
  EXPECT_EQ(received, expected);
}

}  // namespace
}  // namespace tovik
