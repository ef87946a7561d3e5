#include <cerrno>
#include <cstring>
#include <sstream>

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include "support/files.h"
#include "support/process.h"
#include "support/recorded.h"
#include "support/wait.h"
#include "zeldemuxer/zel_udp_receiver.h"

namespace ZEL::Test {
namespace {

using namespace std::literals;

/// Sends datagrams of this size, each with its number in its first bytes, to port 5000 of this machine.
void Send(int first, int count, size_t size = 1316) {
    const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target{.sin_family = AF_INET, .sin_port = htons(5000), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    std::vector<uint8_t> datagram(size);
    for (int number = first; number < first + count; ++number) {
        std::memcpy(datagram.data(), &number, sizeof number);
        sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        // Slow enough for the reading thread on a loaded machine: only the queue may overflow here.
        if (number % 50 == 0) std::this_thread::sleep_for(1ms);
    }
    close(sender);
}

/// Whether the system holds no datagram for the socket of port 5000.
bool SocketIsEmpty() {
    std::istringstream table(ReadFile("/proc/net/udp"));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (local.ends_with(":1388")) return queues == "00000000:00000000";
    }
    return false;
}

int NumberOf(const Demuxer::UdpReceiver::Datagram& datagram) {
    int number = 0;
    std::memcpy(&number, datagram.bytes.data(), sizeof number);
    return number;
}

/// What the queue holds once it has overflowed, up to the datagram with this number: the newest, one after another.
std::vector<int> TakeAfterOverflow(Demuxer::UdpReceiver& receiver, const LogCapture& log, int last) {
    std::vector<int> numbers;
    // The first loss is told at once, with those of the same batch.
    EXPECT_TRUE(
        log.WaitFor(" datagrams lost since the last report: 0 dropped by the system for a full socket buffer, "));
    // Nobody has taken any from the queue meanwhile, and the last batch that the reading thread takes may come after
    // the first of them have been taken.
    EXPECT_TRUE(WaitUntil([] { return SocketIsEmpty(); }));
    EXPECT_TRUE(WaitUntil([&] {
        while (const auto datagram = receiver.Take(0ms)) numbers.push_back(NumberOf(*datagram));
        return !numbers.empty() && numbers.back() == last;
    }));
    for (size_t index = 1; index < numbers.size(); ++index) EXPECT_EQ(numbers[index], numbers[index - 1] + 1);
    return numbers;
}

TEST(UdpReceiver, KeepsTheNewestDatagramsWhenItsQueueIsFullAndSaysSoOnceAMinute) {
    LogCapture log;
    const std::string url = "udp://127.0.0.1:5000?fifo_size=700";  // 100 datagrams of 1316 bytes
    Demuxer::UdpReceiver receiver(url, Demuxer::SplitUrl(url), 0);
    EXPECT_EQ(log.Count(url + ": the socket's buffer asked for 1024000 bytes, granted "), 1u);

    Send(0, 300);
    // It holds the newest hundred.
    const std::vector<int> numbers = TakeAfterOverflow(receiver, log, 299);
    ASSERT_FALSE(numbers.empty());
    EXPECT_GE(numbers.front(), 200 - static_cast<int>(Platform::DatagramSocket::kMaxBatch));
    EXPECT_LE(numbers.front(), 200) << "what fifo_size says of the usual datagrams holds";

    Send(300, 300);
    ASSERT_TRUE(WaitUntil([&] {
        const auto datagram = receiver.Take(10ms);
        return datagram && NumberOf(*datagram) == 599;
    }));
    EXPECT_EQ(log.Count(" datagrams lost since the last report"), 1u) << "within a minute of the last line";
}

TEST(UdpReceiver, HoldsNoMoreTinyDatagramsThanTheMemoryOfItsLimit) {
    LogCapture log;
    const std::string url = "udp://127.0.0.1:5000?fifo_size=350";  // 50 datagrams of 1316 bytes, 65,800 bytes
    Demuxer::UdpReceiver receiver(url, Demuxer::SplitUrl(url), 0);
    // 20,000 bytes, which a count of the bytes alone would have held all of.
    Send(0, 5000, sizeof(int));
    const std::vector<int> numbers = TakeAfterOverflow(receiver, log, 4999);
    // Each holds at least its entry and a block of the heap, which is never below 16 bytes; the limit's memory is the
    // 50 datagrams' bytes with a little for their own entries.
    const size_t least_cost = sizeof(Demuxer::UdpReceiver::Datagram) + 16;
    EXPECT_LE(numbers.size(), 50 * (1316 + least_cost) / least_cost + Platform::DatagramSocket::kMaxBatch);
}

TEST(UdpReceiver, GivesWhatCameBeforeItsSocketFailedAndThenTheFailure) {
    LogCapture log;
    const std::string url = "udp://127.0.0.1:5000";
    Demuxer::UdpReceiver receiver(url, Demuxer::SplitUrl(url), 0);
    Send(0, 10);
    ASSERT_TRUE(WaitUntil([] { return SocketIsEmpty(); }));
    ASSERT_TRUE(BreakUdpSocket(5000));
    const auto broken = std::chrono::steady_clock::now();

    std::vector<int> numbers;
    std::optional<std::system_error> failure;
    ASSERT_TRUE(WaitUntil([&] {
        try {
            while (const auto datagram = receiver.Take(10ms)) numbers.push_back(NumberOf(*datagram));
        } catch (const std::system_error& error) {
            failure = error;
        }
        return failure.has_value();
    }));
    EXPECT_THAT(numbers, testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(failure->code().value(), ENOTSOCK);
    EXPECT_TRUE(receiver.HasFailed());
    // Not at its first failure, which may pass.
    EXPECT_GE(std::chrono::steady_clock::now() - broken, 1s);
    EXPECT_EQ(log.Count("udp://127.0.0.1:5000: the reading of its socket has ended: receiving has failed "), 1u);
    EXPECT_EQ(log.Count(" ms: Socket operation on non-socket"), 1u);
    EXPECT_THROW(receiver.Take(0ms), std::system_error) << "for every later read";
}

}  // namespace
}  // namespace ZEL::Test
