/*
 * Holds at most one sub slot, and keeps it across major pictures while its time lies ahead of
 * theirs.
 */
#include "dirododiz/pipeline/zel_sub_picker.h"

namespace ZEL {

// Without a positive start_time the first stamp is the origin: with a unit of 0.001, a first pts
// of 500 puts pts 1500 at 1 second.
SubPicker::Timeline::Timeline(const Demuxer::StreamParameters& stream, int64_t first_pts)
    : _Unit(av_q2d(stream.time_base)),
      _Origin(stream.start_time > 0 ? static_cast<double>(stream.start_time) * av_q2d(kMicroseconds)
                                    : static_cast<double>(first_pts) * _Unit) {}

TextureAttributes* SubPicker::Pick(int64_t major_pts) {
    if (!_Held) _Held = _Sub.Slots().TryTake().value_or(nullptr);
    if (_Live) return _Held.get();

    // Set before the check for a sub picture, so that the origin comes from the first major
    // picture.
    if (!_MajorTime) _MajorTime.emplace(_Major.Parameters(), major_pts);
    if (!_Held) return nullptr;
    if (!_SubTime) _SubTime.emplace(_Sub.Parameters(), _Held->pts);
    _HeldIsAhead = _MajorTime->Seconds(major_pts) < _SubTime->Seconds(_Held->pts);
    return _Held.get();
}

void SubPicker::Release() {
    if (_Held && !_HeldIsAhead) _Sub.Slots().GiveBack(std::exchange(_Held, nullptr));
}

}  // namespace ZEL
