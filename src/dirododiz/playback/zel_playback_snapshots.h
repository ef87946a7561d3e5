#pragma once

#include "zelcommon/zel_media.h"
#include "zelcommon/zel_queue.h"
#include "zelcommon/zel_thread.h"

namespace ZEL {

/// Saves pictures, at their own size, as JPEG files named by the local time in the folder "snapshot" of the working
/// folder. Without that folder nothing is saved. One thread at a time uses it.
class PlaybackSnapshots {
public:
    /// Returns once a waiting picture has been saved.
    ~PlaybackSnapshots() { _Waiting.Close(); }

    /// Never blocks: the saving has a thread of its own, from the first picture on. Replaces a picture still waiting.
    void save(Frame picture);

private:
    BlockingQueue<Frame> _Waiting;
    Thread _SnapshotThread;
};

}  // namespace ZEL
