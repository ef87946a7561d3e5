#pragma once

#include <optional>

#include "dirododiz/pipeline/zel_input_stream.h"

namespace ZEL {

/// Chooses the sub picture that goes with each major picture: the oldest one queued. Of two files, a sub picture that
/// is ahead is shown again until the major stream has caught up. The render thread uses it.
class SubPicker {
public:
    SubPicker(InputStream& major, InputStream& sub, bool live) : _Major(major), _Sub(sub), _Live(live) {}

    /// Null when no sub picture is queued. The slot is the caller's to read until `Release`.
    TextureAttributes* Pick(int64_t major_pts);
    void Release();

private:
    /// Seconds since a file's start.
    class Timeline {
    public:
        Timeline(const Demuxer::StreamParameters& stream, int64_t first_pts);
        double Seconds(int64_t pts) const { return static_cast<double>(pts) * _Unit - _Origin; }

    private:
        double _Unit;
        double _Origin;
    };

    InputStream& _Major;
    InputStream& _Sub;
    const bool _Live;
    std::optional<Timeline> _MajorTime;
    std::optional<Timeline> _SubTime;
    PictureSlots::Slot _Held;
    bool _HeldIsAhead = false;
};

}  // namespace ZEL
