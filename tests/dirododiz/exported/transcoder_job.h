#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <zel/transcoder.h>

#include "support/clip.h"
#include "support/recorded.h"

namespace ZEL::Test {

/// A host of one transcoder that keeps all that it is told. Fill in more of `record` before `Start`.
template <typename Record>
class Job {
public:
    explicit Job(std::string input, std::string output = "") : _Input(std::move(input)), _Output(std::move(output)) {
        record.major_url = _Input.c_str();
        if constexpr (requires { record.output_url; }) record.output_url = _Output.c_str();
        if constexpr (requires { record.major_output_url; }) record.major_output_url = _Output.c_str();
        record.error_callback = Reports::Callback;
        record.error_user = &status;
        record.error2_callback = Reports::Callback;
        record.error2_user = &errors;
        record.position_callback = _Keep;
        record.position_user = &positions;
        record.framerate_callback = _Keep;
        record.framerate_user = &frame_rates;
        record.finished_callback = [](void* self) { static_cast<Job*>(self)->_OnFinished(); };
        record.finished_user = this;
    }
    ~Job() { Destroy(); }

    [[nodiscard]] bool Start() { return (_Transcoder = Transcoder::CreateInstance(&record)) != nullptr; }
    [[nodiscard]] bool WaitForEnd() const {
        return WaitUntil([&] { return finished > 0; }, 4 * kPatience);
    }
    [[nodiscard]] bool Run() { return Start() && WaitForEnd(); }
    void Destroy() {
        Transcoder::DestroyInstance(_Transcoder);
        _Transcoder = nullptr;
    }
    Transcoder& operator*() const { return *_Transcoder; }
    Transcoder* operator->() const { return _Transcoder; }

    /// Puts the strings in the packed record on the addresses that the sanitizer expects of them.
    alignas(std::string) char padding[3] = {};
    Record record;

    Reports status;
    Reports errors;
    Recorded<int64_t> positions;
    Recorded<int64_t> frame_rates;
    std::function<void()> on_finished;
    std::atomic<int> finished = 0;

private:
    static void _Keep(int64_t value, void* list) { static_cast<Recorded<int64_t>*>(list)->Add(value); }
    void _OnFinished() {
        if (on_finished) on_finished();
        ++finished;
    }

    std::string _Input;
    std::string _Output;
    std::atomic<Transcoder*> _Transcoder = nullptr;
};

using TranscodeJob = Job<Transcoder::InitParameterTranscodeInternalIO>;
using CopyJob = Job<Transcoder::InitParameterCopyInternalIO>;

/// How many pictures carry metadata that `NumberedMetadata` made for them. None may carry another picture's.
inline size_t CountOwnMetadata(const std::vector<ClipPicture>& pictures) {
    size_t count = 0;
    for (const ClipPicture& picture : pictures) {
        if (!picture.metadata) continue;
        EXPECT_EQ(int(picture.metadata->position.flight_time), picture.number);
        ++count;
    }
    return count;
}

/// Well below the five seconds for which an output waits for its peer.
constexpr std::chrono::milliseconds kPromptly{4000};

inline std::chrono::steady_clock::duration TimeOf(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::steady_clock::now() - start;
}

}  // namespace ZEL::Test
