#pragma once

#include <vector>

#include "zelcommon/zel_media.h"

namespace ZEL::Demuxer {

/// Cuts the payloads of an MPEG-TS video stream into packets of one picture each. One thread uses it.
///
/// A parser knows that a picture is whole only when the next one begins, which costs a frame interval. Nearly every
/// sender puts exactly one picture in each payload, though. Once a stream has shown that it does, its payloads are
/// passed on at once; should it ever break the habit, the splitter goes back to waiting for good.
class PictureSplitter {
public:
    /// `context` is an unopened one for the stream.
    explicit PictureSplitter(CodecContext context);

    /// The pictures that this payload completes. Each has its key flag, and the time stamps and the `pos` of the
    /// payload it began in.
    std::vector<Packet> Split(const Packet& payload);

private:
    enum class Mode { Learning, Trusting, Waiting };

    void _Parse(const Packet& payload, std::vector<Packet>& pictures);
    int _ParseSome(std::span<const uint8_t> bytes, std::vector<Packet>& pictures, int64_t pts, int64_t dts);
    void _Learn(const Packet& payload, const std::vector<Packet>& pictures);
    bool _ContinuesPicture(const Packet& payload) const;

    CodecContext _Context;
    Owned<AVCodecParserContext, av_parser_close> _Parser;  ///< Null for a codec that has none.
    Mode _Mode = Mode::Learning;

    int64_t _Position = -1;  ///< Of the picture in the parser.
    bool _Damaged = false;
    int _PreviousSize = 0;
    int64_t _PreviousPts = AV_NOPTS_VALUE;
    int _WholeInRow = 0;
    bool _KeyInRow = false;
};

}  // namespace ZEL::Demuxer
