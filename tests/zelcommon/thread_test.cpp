#include <csignal>

#include <gmock/gmock.h>

#include "support/recorded.h"
#include "zelcommon/zel_periodic_timer.h"
#include "zelcommon/zel_queue.h"
#include "zelcommon/zel_thread.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;

TEST(Thread, NeitherAnExceptionNorSigpipeEndsTheProcess) {
    LogCapture log;
    Thread("worker", [] {
        std::raise(SIGPIPE);
        throw std::runtime_error("rtsp://pilot:secret@host is broken");
    }).Join();
    EXPECT_THAT(log.All(), ElementsAre(Report{100, "worker: std exception: rtsp://pilot:***@host is broken"}));
}

TEST(PeriodicTimer, RepeatsItsFirstCallbackUntilStoppedAndCanStartAgain) {
    std::atomic<int> first = 0, dropped = 0, later = 0;
    PeriodicTimer timer;
    timer.Stop();
    timer.Start(1, [&] { ++first; });
    timer.Start(1, [&] { ++dropped; });
    ASSERT_TRUE(WaitUntil([&] { return first >= 3; }));
    timer.Stop();
    const int at_stop = first;

    timer.Start(1, [&] { ++later; });
    ASSERT_TRUE(WaitUntil([&] { return later >= 3; }));
    timer.Stop();
    timer.Start(3'600'000, [&] { ++dropped; });
    timer.Stop();
    EXPECT_EQ(first, at_stop);
    EXPECT_EQ(dropped, 0);
}

TEST(BlockingQueue, ThrottlesOrDropsAndDrainsAfterClosing) {
    BlockingQueue<int> queue;
    const Thread producer("producer", [&] {
        for (int i = 0; i < 1000; ++i) queue.PushWaiting(i, 2);
        queue.Close();
    });
    int expected = 0;
    while (const auto item = queue.Pop()) {
        EXPECT_EQ(*item, expected++);
        EXPECT_LE(queue.Size(), 2);
    }
    EXPECT_EQ(expected, 1000);
    EXPECT_FALSE(queue.Push(0));

    BlockingQueue<int> latest;
    for (int i = 0; i < 5; ++i) latest.PushDroppingOldest(i, 2);
    EXPECT_THAT(latest.TakeAll(), ElementsAre(3, 4));
}

TEST(BlockingQueue, DiscardingLeavesAWokenConsumerNothing) {
    BlockingQueue<int> queue;
    for (int i = 0; i < 3; ++i) queue.Push(i);
    const Thread producer("producer", [&] { EXPECT_FALSE(queue.PushWaiting(3, 3)); });
    EXPECT_THAT(queue.Discard(), ElementsAre(0, 1, 2));
    EXPECT_FALSE(queue.Pop());
    EXPECT_FALSE(queue.Push(4));
}

}  // namespace
}  // namespace ZEL::Test
