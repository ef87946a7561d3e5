#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "zelcommon/zel_media.h"
#include "zelcommon/zel_thread.h"
#include "zeldemuxer/zel_demuxer.h"

namespace ZEL {

/// A file opened for playing: its best picture and sound streams, read packet by packet from any point in time.
/// The facts may be asked for from any thread; one thread at a time reads and seeks. Times are seconds, in the file's
/// time stamps.
class PlaybackFile {
public:
    struct Facts {
        std::optional<double> start_time;
        std::optional<double> duration;
        double video_start_time = 0;  ///< The file's own when it has no picture stream.
        /// The longest step between time stamps that is not a break in the recording.
        double max_frame_duration = 0;
        bool realtime = false;
        /// The picture stream is one still picture beside the sound.
        bool attached_picture = false;
        /// As it was at the opening. Without a codec when the file has no picture stream.
        Demuxer::StreamParameters video;
    };

    /// Null, with the reason in FFmpeg's log, when it cannot be opened. `abort` cuts every blocking call short, and
    /// must outlive the file.
    static std::unique_ptr<PlaybackFile> open(const std::string& name, Event& abort);

    const Facts& facts() const { return _Facts; }

    /// The best stream of each kind, or null. Only for use before reading begins.
    AVStream* videoStream() const { return _Video; }
    AVStream* audioStream() const { return _Audio; }
    AVRational guessFrameRate() const { return av_guess_frame_rate(_Context.get(), _Video, nullptr); }
    void discardAudio();

    /// The next packet of either stream; empty at the end of the file, and after an error that reading cannot pass.
    Packet read();
    bool isVideo(const Packet& packet) const { return _Video && packet->stream_index == _Video->index; }

    /// Reading goes on at the last key frame that is not after `target`. False, and logged, when the file cannot seek.
    bool seek(double target);

    /// Tells a server to stop or resume sending; nothing for a file on disk.
    void setPaused(bool paused);

private:
    PlaybackFile(InputContext context, std::string shown_name, const Event& abort);

    Packet _readFromContainer();
    bool _seekContainer(double time);
    bool _collectFromKeyFrame(double target);
    void _queueAttachedPicture();

    InputContext _Context;
    const std::string _ShownName;
    const Event& _Abort;
    AVStream* _Video = nullptr;
    AVStream* _Audio = nullptr;
    Facts _Facts;
    std::deque<Packet> _ReadAhead;
    bool _Paused = false;
};

}  // namespace ZEL
