/*
 * Exercises the packet and frame queues by themselves, without a file or a decoder. Both sort what
 * they hold by serial: starting a new serial empties the packet queue, and asking the frame queue
 * for a serial drops the frames of earlier ones.
 */
#include <future>

#include <gmock/gmock.h>

#include "dirododiz/playback/zel_playback_queues.h"

namespace ZEL::Test {
namespace {

using Kind = QueuedPacket::Kind;

Packet MakePacket(size_t size, int64_t duration) {
    Packet packet = Packet::FromBytes(std::vector<uint8_t>(size));
    packet->duration = duration;
    return packet;
}

TEST(PacketQueue, ANewSerialReplacesWhatWasQueued) {
    PacketQueue queue({1, 1000});
    queue.start(1, 0);
    queue.put(MakePacket(100, 40));
    // The size counts the bytes of packets. Flush and end marks add nothing, as the 30 below
    // shows.
    EXPECT_EQ(queue.size(), 100);

    queue.start(2, 7.5);
    queue.put(MakePacket(30, 40));
    queue.putNullPacket();
    EXPECT_EQ(queue.size(), 30);
    // A start is announced by a flush that carries the new serial and start time, ahead of its
    // packets. The 100 bytes of serial 1 are gone.
    EXPECT_THAT(*queue.get(), testing::FieldsAre(Kind::Flush, 2, testing::_, 7.5));
    EXPECT_EQ(queue.get()->packet->size, 30);
    EXPECT_THAT(*queue.get(), testing::FieldsAre(Kind::End, 2, testing::_, testing::_));
    EXPECT_EQ(queue.size(), 0);

    // The abort may come before or after the other thread begins to wait, and `get` must come back
    // empty in both cases. A packet put after that is dropped.
    auto waiting = std::async(std::launch::async, [&] { return queue.get(); });
    queue.abort();
    queue.put(MakePacket(30, 40));
    EXPECT_FALSE(waiting.get());
    EXPECT_EQ(queue.count(), 0);
}

TEST(PacketQueue, HasEnoughWithManyPacketsAndOverASecond) {
    // The time base is 1/1000, so durations are milliseconds. 25 packets of 100 ms last long
    // enough but are too few, and 30 of 17 ms make only 510 ms. Without durations the number alone
    // decides, and the huge ones must not overflow the sum.
    const struct {
        int packets;
        int64_t milliseconds_each;
        bool enough;
    } cases[] = {{25, 100, false}, {26, 100, true}, {30, 0, true}, {30, 17, false}, {30, INT64_MAX, true}};
    for (const auto& test : cases) {
        PacketQueue queue({1, 1000});
        for (int index = 0; index < test.packets; ++index) queue.put(MakePacket(1, test.milliseconds_each));
        EXPECT_EQ(queue.hasEnoughPackets(), test.enough) << test.packets << " x " << test.milliseconds_each;
    }
}

TEST(FrameQueue, DropsEarlierSerialsAndKeepsLaterOnes) {
    FrameQueue queue(4);
    for (const FrameTime time : {FrameTime{1, 0.0}, {2, 5.0}, {2, 5.5}, {3, 9.0}}) {
        queue.push({Frame::Allocate(), time});
    }

    // Peeking for serial 2 drops the frame of serial 1 but leaves 5.0 in place until `next` takes
    // it. Once serial 2 is used up the answer is null, and the frame of serial 3 stays for its
    // turn.
    EXPECT_EQ(queue.peek(2)->time.pts, 5.0);
    EXPECT_EQ(queue.peekNext()->time.pts, 5.5);
    EXPECT_EQ(queue.next().time.pts, 5.0);
    EXPECT_EQ(queue.next().time.pts, 5.5);
    EXPECT_EQ(queue.peek(2), nullptr);
    EXPECT_EQ(queue.peek(3)->time.pts, 9.0);
    EXPECT_EQ(queue.peekNext(), nullptr);
}

}  // namespace
}  // namespace ZEL::Test
