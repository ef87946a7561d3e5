/*
 * Runs the path from an input to decoded pictures for a test: a thread takes packets from the
 * demuxer manager, records them and passes them to a software decoder, whose callback records the
 * number, metadata and width of each picture. The test's own thread reads these records or waits
 * on them while the other still adds to them. Stopping sets the flag, stops the manager and joins
 * the thread, in that order.
 */
#pragma once

#include <gmock/gmock.h>

#include "support/clip.h"
#include "support/recorded.h"
#include "zeldecoder/zel_decoder_video.h"
#include "zeldemuxer/zel_demuxer_manager.h"

namespace ZEL::Test {

/// Opens an input and decodes it on a thread of its own, as the engine's pipelines do.
class Receiver {
public:
    struct Picture {
        int number = 0;
        int metadata_number = -1;
        int width = 0;
    };

    explicit Receiver(Demuxer::DemuxerManager::InitParameter parameter) {
        // This replaces a callback that the caller set, and must come before the parameter is
        // moved away.
        parameter.on_stall = [this] { ++stalls; };
        manager = Demuxer::DemuxerManager::CreateInstance(std::move(parameter));
        // Started last, as the thread uses `manager` at once.
        _Thread = Thread("receiver", [this] { _Run(); });
    }
    ~Receiver() { Stop(); }

    void Stop() {
        // The flag comes first: a read that the manager's stop ends must find it set, or the loop
        // could read again.
        _Stopping = true;
        manager->Stop();
        _Thread.Join();
    }

    [[nodiscard]] bool WaitForMore(size_t count) const { return pictures.WaitForSize(pictures.Size() + count); }

    /// Waits for a picture of this width that comes from now on.
    [[nodiscard]] bool WaitForWidth(int width) const {
        const auto count = [&] { return pictures.CountIf([&](const Picture& seen) { return seen.width == width; }); };
        // `before` is counted once, when the lambda is made: with 40 such pictures seen, the wait
        // ends at the 41st.
        return WaitUntil([&, before = count()] { return count() > before; });
    }

    std::vector<int> PictureNumbers() const {
        std::vector<int> numbers;
        for (const Picture& picture : pictures.All()) numbers.push_back(picture.number);
        return numbers;
    }

    /// The longest time between two packets that the consumer took.
    std::chrono::milliseconds LongestPause() const {
        const auto times = taken.All();
        std::chrono::steady_clock::duration longest{};
        for (size_t index = 1; index < times.size(); ++index)
            longest = std::max(longest, times[index] - times[index - 1]);
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    }

    std::shared_ptr<Demuxer::DemuxerManager> manager;
    Recorded<Packet> packets;
    Recorded<std::chrono::steady_clock::time_point> taken;  ///< When each of `packets` was.
    Recorded<Picture> pictures;
    std::atomic<int> stalls = 0;
    std::atomic<bool> ended = false;

private:
    void _Run() {
        const ScopeExit end([&] { ended = true; });
        manager->Start();
        if (_Stopping) return;
        const auto decoder = Decoder::VDecoder::CreateInstance(
            manager->GetAVCodecContext(), [this](const Frame& frame) { _OnFrame(frame); },
            Decoder::DecoderType::Software);
        while (!_Stopping && !manager->IsEndOfInput()) {
            // Longer than any test's patience: an arrival or a stop must end the wait.
            const Packet packet = manager->GetLatestPacket(2 * kPatience);
            if (packet) {
                // The time goes in first, so that each packet seen in `packets` already has its
                // time in `taken`.
                taken.Add(std::chrono::steady_clock::now());
                packets.Add(packet);
            }
            // A wait that merely timed out sends nothing; an empty packet goes to the decoder only
            // at the end of the input.
            if (packet || manager->IsEndOfInput()) decoder->SendPacket(packet);
            decoder->ReceiveFrame();
        }
    }

    void _OnFrame(const Frame& frame) {
        const auto metadata = HasBytes(frame.Metadata()) ? Metadata::FromWire(*frame.Metadata()) : std::nullopt;
        pictures.Add({ReadNumber(*frame.Get()), metadata ? metadata->position.flight_time : -1, frame->width});
    }

    std::atomic<bool> _Stopping = false;
    Thread _Thread;
};

inline void ExpectRisingStamps(const std::vector<Packet>& packets) {
    for (size_t index = 1; index < packets.size(); ++index) {
        ASSERT_GT(packets[index]->pts, packets[index - 1]->pts) << "packet " << index;
    }
}

}  // namespace ZEL::Test
