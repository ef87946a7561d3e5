#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "dirododiz/outputs/zel_output_thread.h"
#include "zeldemuxer/zel_demuxer_manager.h"

namespace ZEL {

/// Copies the video of up to two inputs, each to an output of its own, without decoding. A file is read as fast as its
/// output takes it. Any thread may call the getters, and so may the callbacks, which run on the copier's threads.
class Transfer {
public:
    /// Every callback may be empty.
    struct InitParameterInternalIO {
        std::string major_url;
        std::string sub_url;  ///< Empty for none.
        std::string major_output_url;
        std::string sub_output_url;
        int64_t start_position = -1;  ///< Files: percent of the duration.
        int64_t end_position = -1;

        StatusSink error_callback;  ///< What cannot be opened, and `Ok` once the major output is open.
        std::function<void(int64_t)> position_callback;  ///< Of the major output, like the next.
        std::function<void(int)> frame_rate_callback;
        StatusSink error2_callback;          ///< Failures to write.
        std::function<void()> end_callback;  ///< Once, when all outputs are closed, provided that one was open.
    };

    /// Starts the threads, which open the inputs. Throws `InvalidParamError` when there is no input.
    explicit Transfer(InitParameterInternalIO parameter);
    ~Transfer() { Stop(); }

    /// Returns promptly, in every state, when the outputs are closed. No callback follows, and none may call it.
    void Stop();

    /// Of the major stream.
    int64_t GetDuration() const;
    int64_t GetPosition() const;
    int GetCurrentFramerate() const;

private:
    struct Stream {
        const bool major;
        Guarded<std::shared_ptr<Demuxer::DemuxerManager>> input;
        Guarded<std::shared_ptr<Muxer::VMuxer>> output;
        std::atomic<bool> failed = false;  ///< For good, as a file does.
        OutputThread thread;
    };

    void _StreamThread(Stream& stream, const std::stop_token& abort);
    void _Copy(Stream& stream, const std::stop_token& abort);
    std::shared_ptr<Muxer::VMuxer> _OpenOutput(Stream& stream, const Demuxer::DemuxerManager& input,
                                               const std::stop_token& abort) const;
    const std::string& _OutputUrl(const Stream& stream) const;

    const InitParameterInternalIO _Parameter;
    std::stop_source _Stopping;
    std::atomic<int> _Running = 0;
    Stream _Major{.major = true};
    Stream _Sub{.major = false};
};

}  // namespace ZEL
