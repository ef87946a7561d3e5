#include "zeldemuxer/zel_picture_splitter.h"

#include <cstdlib>

namespace ZEL::Demuxer {
namespace {

/// So many payloads in a row, a key frame among them, must have been one picture each.
constexpr int kWholePayloadsToTrust = 15;

}  // namespace

PictureSplitter::PictureSplitter(CodecContext context)
    : _Context(std::move(context)), _Parser(av_parser_init(_Context->codec_id)) {}

std::vector<Packet> PictureSplitter::Split(const Packet& payload) {
    if (!_Parser) return {payload};

    if (_Mode == Mode::Trusting && _ContinuesPicture(payload)) {
        _Mode = Mode::Waiting;
        _Parser->flags &= ~PARSER_FLAG_COMPLETE_FRAMES;
    }

    std::vector<Packet> pictures;
    _Parse(payload, pictures);
    if (_Mode == Mode::Learning) _Learn(payload, pictures);
    if (_Mode == Mode::Learning && _KeyInRow && _WholeInRow >= kWholePayloadsToTrust) {
        _ParseSome({}, pictures, AV_NOPTS_VALUE, AV_NOPTS_VALUE);  // takes out the picture that the parser still holds
        _Mode = Mode::Trusting;
        _Parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    }
    _PreviousSize = payload->size;
    _PreviousPts = payload->pts;
    return pictures;
}

void PictureSplitter::_Parse(const Packet& payload, std::vector<Packet>& pictures) {
    const bool damaged = payload->flags & AV_PKT_FLAG_CORRUPT;
    for (auto bytes = payload.Bytes(); !bytes.empty();) {
        if (_Position < 0) _Position = payload->pos;
        _Damaged |= damaged;
        bytes = bytes.subspan(_ParseSome(bytes, pictures, payload->pts, payload->dts));
    }
}

int PictureSplitter::_ParseSome(std::span<const uint8_t> bytes, std::vector<Packet>& pictures, int64_t pts,
                                int64_t dts) {
    uint8_t* data = nullptr;
    int size = 0;
    // Without a position of 0 at the start, the parser finds no time stamp for its first picture.
    const int used = av_parser_parse2(_Parser.get(), _Context.get(), &data, &size, bytes.data(),
                                      static_cast<int>(bytes.size()), pts, dts, 0);
    if (size == 0) return used;

    Packet picture = Packet::FromBytes({data, static_cast<size_t>(size)});
    picture->pos = std::exchange(_Position, -1);
    picture->pts = _Parser->pts;
    picture->dts = _Parser->dts;
    const bool key = _Parser->key_frame == 1 || (_Parser->key_frame == -1 && _Parser->pict_type == AV_PICTURE_TYPE_I);
    if (key) picture->flags |= AV_PKT_FLAG_KEY;
    if (std::exchange(_Damaged, false)) picture->flags |= AV_PKT_FLAG_CORRUPT;
    pictures.push_back(std::move(picture));
    return used;
}

void PictureSplitter::_Learn(const Packet& payload, const std::vector<Packet>& pictures) {
    // A parser may count the first zero of a four-byte start code to the picture before.
    const bool whole =
        pictures.size() == 1 && std::abs(pictures.front()->size - _PreviousSize) <= 1 && !_ContinuesPicture(payload);
    _WholeInRow = whole ? _WholeInRow + 1 : 0;
    _KeyInRow = whole && (_KeyInRow || pictures.front().IsKey());
}

bool PictureSplitter::_ContinuesPicture(const Packet& payload) const {
    return payload->pts == AV_NOPTS_VALUE || payload->pts == _PreviousPts;
}

}  // namespace ZEL::Demuxer
