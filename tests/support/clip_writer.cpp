/*
 * Encodes painted pictures and generated sound into a new file, or copies part of an existing one.
 * `ClipWriter` sets up its streams and opens the file in the constructor, and `Write` then runs
 * header, pictures, sound and trailer in that order. Pictures and sound both pass through
 * `_Encode`, which puts the metadata into finished video packets just before they go to the muxer.
 * `CutClip` works without an encoder and moves packets from one container to another.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "support/clip.h"

namespace ZEL::Test {
namespace {

constexpr int kSampleRate = 48000;

// FFmpeg reports failure with negative results; zero and positive ones pass.
void Check(int result, const char* step) {
    if (result < 0) throw std::runtime_error(std::string("making a clip: ") + step + " gave " + std::to_string(result));
}

// Expects a packet with start codes and at least one slice. The unit goes behind parameter sets
// and other leading units, since SEI has to come before the first slice of its picture.
void InsertBeforeFirstSlice(AVPacket& packet, const std::vector<uint8_t>& unit, AVCodecID codec) {
    const auto is_slice = [codec](const uint8_t* at) {
        if (at[0] != 0 || at[1] != 0 || at[2] != 1) return false;
        // Slices are types 1 to 5 in H.264 and those below 32 in HEVC. A first byte of 0x65 gives
        // 5, a slice, while 0x67 gives 7, a parameter set.
        return codec == AV_CODEC_ID_H264 ? (at[3] & 0x1F) <= 5 : (at[3] >> 1) < 32;
    };
    int slice = 0;
    while (!is_slice(packet.data + slice)) ++slice;
    // Steps back over the first zero of a four-byte start code, so that the code is not torn
    // apart.
    if (slice > 0 && packet.data[slice - 1] == 0) --slice;

    const int old_size = packet.size;
    // May move the data to a new buffer, which is why the place is kept as an offset and not as a
    // pointer.
    Check(av_grow_packet(&packet, static_cast<int>(unit.size())), "av_grow_packet");
    // Source and target overlap, so the copy has to run from the end; `packet.size` is already the
    // new size here.
    std::copy_backward(packet.data + slice, packet.data + old_size, packet.data + packet.size);
    std::copy(unit.begin(), unit.end(), packet.data + slice);
}

class ClipWriter {
public:
    ClipWriter(const std::string& path, const ClipOptions& options) : _Options(options) {
        const std::string url = "file:" + path;
        AVFormatContext* output = nullptr;
        Check(avformat_alloc_output_context2(&output, nullptr, nullptr, url.c_str()), "choosing the container");
        _Output.reset(output);

        const bool sound = options.sound_seconds > 0;
        // Streams are numbered in the order in which they are added, so this order alone decides
        // which becomes stream 0.
        if (sound && options.sound_first) _AddSound();
        _AddVideo();
        if (sound && !options.sound_first) _AddSound();

        Check(avio_open(&output->pb, url.c_str(), AVIO_FLAG_WRITE), "avio_open");
        _File.reset(output->pb);
    }

    void Write() {
        Check(avformat_write_header(_Output.get(), nullptr), "avformat_write_header");
        for (int number = 0; number < _Options.frames; ++number) {
            // Brings the sound up to the picture's time first, so that both advance together in
            // the file. For picture 10 at 25 per second that is 0.4 s or 19200 samples, rounded up
            // to whole blocks.
            _WriteSoundUntil(number / av_q2d(_Options.frame_rate));
            _WritePicture(number);
        }
        // A null frame drains the encoder, which may still hold pictures. Both encoders have to be
        // drained before the trailer is written.
        _Encode(_Video, nullptr);
        _WriteSoundUntil(_Options.sound_seconds);
        if (_Sound.encoder) _Encode(_Sound, nullptr);
        Check(av_write_trailer(_Output.get()), "av_write_trailer");
    }

private:
    struct Track {
        CodecContext encoder;
        AVStream* stream = nullptr;
    };

    static CodecContext _NewEncoder(const char* name) {
        return CodecContext(Allocated(avcodec_alloc_context3(avcodec_find_encoder_by_name(name))));
    }

    void _AddVideo() {
        const AVCodecID codec = _Options.codec;
        CodecContext encoder = codec == AV_CODEC_ID_H264 ? _NewEncoder("libx264")
                               : codec == AV_CODEC_ID_HEVC
                                   ? _NewEncoder("libx265")
                                   : CodecContext(Allocated(avcodec_alloc_context3(avcodec_find_encoder(codec))));
        encoder->width = _Options.width;
        encoder->height = _Options.height;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->framerate = _Options.frame_rate;
        // One tick is one picture, so a picture's timestamp is its number. `_FinishPicture`
        // depends on this.
        encoder->time_base = av_inv_q(_Options.frame_rate);
        encoder->gop_size = _Options.gop;
        encoder->max_b_frames = _Options.b_frames;
        // The same value as average and peak, with a buffer of half a second, keeps the rate close
        // to constant.
        encoder->bit_rate = encoder->rc_max_rate = _Options.bit_rate;
        encoder->rc_buffer_size = static_cast<int>(_Options.bit_rate / 2);
        encoder->thread_count = _Options.height > 720 ? 4 : 1;

        // Key frames and B-frames come exactly where they were asked for.
        const std::string pattern = "scenecut=0:open-gop=0:b-adapt=0:bframes=" + std::to_string(_Options.b_frames) +
                                    ":slices=" + std::to_string(_Options.slices);
        // Without a thread pool, x265 codes a picture of several slices wrongly, and FFmpeg decodes it into noise.
        const std::string pools = _Options.slices > 1 ? "1" : "none";
        // `avcodec_open2` leaves entries that an encoder does not know in the dictionary, so one
        // set can hold the parameters of both x264 and x265.
        Dictionary settings{{"preset", "superfast"},
                            {"x264-params", pattern},
                            {"x265-params", pattern + ":log-level=none:pools=" + pools + ":frame-threads=1:info=0"}};
        _Video = _Open(std::move(encoder), settings.Address());
        _Video.stream->avg_frame_rate = _Options.frame_rate;
    }

    void _AddSound() {
        CodecContext encoder = _NewEncoder("aac");
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = kSampleRate;
        encoder->time_base = {1, kSampleRate};
        av_channel_layout_default(&encoder->ch_layout, 1);
        _Sound = _Open(std::move(encoder), nullptr);
    }

    Track _Open(CodecContext encoder, AVDictionary** settings) {
        // Some containers, such as MP4, keep the parameter sets in their header instead of in the
        // stream. The flag only works when set before the encoder is opened.
        if (_Output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Adds 16 to the level of each of the encoder's messages: information drops to debug,
        // while errors turn into information and still show at FFmpeg's default level.
        encoder->log_level_offset = AV_LOG_DEBUG - AV_LOG_INFO;
        Check(avcodec_open2(encoder.get(), nullptr, settings), "avcodec_open2");
        AVStream* stream = Allocated(avformat_new_stream(_Output.get(), nullptr));
        // Only after opening, as the encoder fills in its extra data then.
        Check(avcodec_parameters_from_context(stream->codecpar, encoder.get()), "avcodec_parameters_from_context");
        stream->time_base = encoder->time_base;
        return {std::move(encoder), stream};
    }

    void _WritePicture(int number) {
        const OwnedFrame picture(Allocated(av_frame_alloc()));
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = _Options.width;
        picture->height = _Options.height;
        picture->pts = number;
        Check(av_frame_get_buffer(picture.get(), 0), "av_frame_get_buffer");
        _Options.paint(*picture, number);
        _Encode(_Video, picture.get());
    }

    void _WriteSoundUntil(double seconds) {
        // Without sound the limit is 0 and the loop never runs, so the missing encoder is not
        // touched. Blocks are always whole, so the sound can end up to one block late.
        while (_Samples < std::llround(std::min(seconds, _Options.sound_seconds) * kSampleRate)) {
            const OwnedFrame block(Allocated(av_frame_alloc()));
            block->format = AV_SAMPLE_FMT_FLTP;
            block->nb_samples = _Sound.encoder->frame_size;
            block->pts = _Samples;
            av_channel_layout_default(&block->ch_layout, 1);
            Check(av_frame_get_buffer(block.get(), 0), "av_frame_get_buffer");
            for (float& sample : std::span(reinterpret_cast<float*>(block->data[0]), block->nb_samples)) {
                // The position within the current second, which starts the 1000 Hz beep afresh at
                // each whole second. Counting here also moves the next block's timestamp on.
                const float time = static_cast<float>(_Samples++ % kSampleRate) / kSampleRate;
                sample = time < 0.1F ? 0.5F * std::sin(2 * std::numbers::pi_v<float> * 1000 * time) : 0;
            }
            _Encode(_Sound, block.get());
        }
    }

    void _Encode(const Track& track, const AVFrame* frame) {
        Check(avcodec_send_frame(track.encoder.get(), frame), "avcodec_send_frame");
        const OwnedPacket packet(Allocated(av_packet_alloc()));
        // Ends when the encoder wants more input or is fully drained. Because encoders delay and
        // reorder, the packets need not belong to the frame just sent.
        while (avcodec_receive_packet(track.encoder.get(), packet.get()) == 0) {
            // Has to come before the rescaling, while the timestamps still count pictures. The
            // comparison is by address, so callers must pass the member itself and not a copy.
            if (&track == &_Video) _FinishPicture(*packet);
            // The muxer may have replaced the stream's time base when the header was written, so
            // it is read anew for each packet.
            av_packet_rescale_ts(packet.get(), track.encoder->time_base, track.stream->time_base);
            packet->stream_index = track.stream->index;
            Check(av_interleaved_write_frame(_Output.get(), packet.get()), "av_interleaved_write_frame");
        }
    }

    void _FinishPicture(AVPacket& packet) const {
        packet.duration = 1;
        // Only H.264 and HEVC carry metadata.
        const bool carries = _Options.codec == AV_CODEC_ID_H264 || _Options.codec == AV_CODEC_ID_HEVC;
        const auto metadata =
            carries && _Options.metadata ? _Options.metadata(static_cast<int>(packet.pts)) : std::nullopt;
        if (metadata) InsertBeforeFirstSlice(packet, SeiUnit(metadata->Wire(), _Options.codec), _Options.codec);
    }

    // Only a reference: the options must outlive the writer, as they do within the single
    // expression in `MakeClip`.
    const ClipOptions& _Options;
    // Declared before `_Output` so that it is destroyed after it.
    OpenedIoContext _File;
    OutputContext _Output;
    Track _Video;
    Track _Sound;
    // Samples handed to the encoder so far, which is also the timestamp of the next block.
    int64_t _Samples = 0;
};

}  // namespace

std::string MakeClip(const std::string& path, const ClipOptions& options) {
    ClipWriter(path, options).Write();
    return path;
}

std::string CutClip(const std::string& clip, int first, const std::string& path) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, clip.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("No " + clip);
    const InputContext input(opened);
    avformat_find_stream_info(opened, nullptr);
    const int index = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) throw std::runtime_error("No video in " + clip);

    AVFormatContext* made = nullptr;
    avformat_alloc_output_context2(&made, nullptr, nullptr, path.c_str());
    const OutputContext output(made);
    AVStream* stream = avformat_new_stream(made, nullptr);
    avcodec_parameters_copy(stream->codecpar, input->streams[index]->codecpar);
    // The tag belongs to the old container; 0 lets the muxer choose one that suits the new kind of
    // file.
    stream->codecpar->codec_tag = 0;
    stream->time_base = input->streams[index]->time_base;
    if (avio_open(&made->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(made, nullptr) < 0) {
        throw std::runtime_error("Cannot write " + path);
    }
    const OwnedPacket packet(Allocated(av_packet_alloc()));
    for (int number = 0; av_read_frame(opened, packet.get()) == 0; av_packet_unref(packet.get())) {
        // Counts video packets only, in file order: with `first` at 3, packets 0, 1 and 2 are
        // dropped. The first one kept need not be a key frame, and timestamps are not shifted back
        // to 0.
        if (packet->stream_index != index || number++ < first) continue;
        packet->stream_index = 0;
        av_packet_rescale_ts(packet.get(), input->streams[index]->time_base, stream->time_base);
        av_write_frame(made, packet.get());
    }
    av_write_trailer(made);
    avio_closep(&made->pb);
    return path;
}

}  // namespace ZEL::Test
