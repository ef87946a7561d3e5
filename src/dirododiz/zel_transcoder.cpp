/*
 * Puts the host's interface over two engines, a transcoding pipeline and a stream copier, of which
 * an instance owns one. Creation converts a flat record of raw pointers and callback and user
 * pairs into the engine's own parameters, and turns an exception into a status callback and a null
 * result. Later calls are forwarded to the engine that exists; those that steer the picture or the
 * source have no effect on a copy. Destruction stops the engine while the instance is still whole.
 */
#include <utility>

#include <zel/transcoder.h>

#include "dirododiz/zel_player_base.h"
#include "dirododiz/zel_transcode_pipeline.h"
#include "dirododiz/zel_transfer.h"

namespace ZEL {

namespace {

// Ties the host's function and its user pointer into one sink. Without a function the sink is
// empty, so its absence can be tested instead of failing at the first block.
Muxer::VMuxer::ByteSink BindSink(Transcoder::SinkCallback callback, void* user) {
    if (!callback) return {};
    return [callback, user](const SharedBuffer& block) {
        // Spans the host's call and ends with it, also when the call throws.
        const HostCallbackScope inside;
        // A block without bytes is dropped before it is dereferenced, and the host is not called
        // for it.
        if (HasBytes(block)) callback(block->data(), block->size(), user);
    };
}

// Converts the head that both transcode records share; the output fields are added by the Private
// constructors. The designated initializers have to follow the declaration order of the structs
// they fill. The source's status goes to error_callback and the encoding side's to
// error2_callback, each with its own user pointer.
TranscodePipeline::InitParameter ReadTranscodeFields(const Transcoder::TranscodeFields& record) {
    return {.source = {.major_url = TextOrEmpty(record.major_url),
                       .sub_url = TextOrEmpty(record.sub_url),
                       .device_index = record.device_index,
                       .window = record.window_handle,
                       .start_position = record.start_position,
                       .end_position = record.end_position,
                       .display = {.aspect_ratio = {record.aspect_ratio_num, record.aspect_ratio_den},
                                   .screw_slant_correction = record.screw_slant_correction_type,
                                   .language = record.language,
                                   .osd_operator = record.osd_operator},
                       .on_status = BindStatusCallback(record.error_callback, record.error_user),
                       .on_data = BindDataCallback(record.data_callback, record.data_user)},
            .position_callback = BindCallback<void(int64_t)>(record.position_callback, record.position_user),
            .frame_rate_callback = BindCallback<void(int)>(record.framerate_callback, record.framerate_user),
            .error2_callback = BindStatusCallback(record.error2_callback, record.error2_user),
            .finished_callback = BindCallback<void()>(record.finished_callback, record.finished_user)};
}

void ReadArFields(const Transcoder::TranscodeFields& record, DisplayOptions& options) {
    // When this is off, the options keep their defaults and none of the other AR fields is read,
    // so a host may leave them unfilled.
    if (!record.ar_enable) return;
    options.ar_files = {.camera_config = TextOrEmpty(record.ar_camera_xml_path),
                        .vector = TextOrEmpty(record.ar_vector_data_path),
                        .style = TextOrEmpty(record.ar_style_path)};
    // Each colour travels with its own flag, which keeps a colour the host did not set apart from
    // one it gave.
    options.ar_style = {.show_name = record.ar_show_names,
                        .show_line = record.ar_show_lines,
                        .show_point = record.ar_show_points,
                        .name_color = {record.ar_name_color_set, TextOrEmpty(record.ar_name_color)},
                        .line_color = {record.ar_line_color_set, TextOrEmpty(record.ar_line_color)},
                        .point_color = {record.ar_point_color_set, TextOrEmpty(record.ar_point_color)}};
}

}  // namespace

/// Exactly one of the two is set.
struct Transcoder::Private {
    explicit Private(const InitParameterTranscodeInternalIO& record) {
        // The first element fills the base struct, because aggregate initialization of a derived
        // struct begins with its base. That is also why the elements are given by position and not
        // by name.
        TranscodePipeline::InitParameterInternalIO parameter{ReadTranscodeFields(record),
                                                             TextOrEmpty(record.output_url), record.bitrate};
        // Has to come before the pipeline is made, whose constructor starts the work at once.
        ReadArFields(record, parameter.source.display);
        pipeline = std::make_unique<TranscodePipeline>(parameter);
    }

    explicit Private(const InitParameterTranscodeCustomIO& record)
        : pipeline(std::make_unique<TranscodePipeline>(
              TranscodePipeline::InitParameterCustomIO{ReadTranscodeFields(record), TextOrEmpty(record.output_format),
                                                       BindSink(record.sink_callback, record.sink_user)})) {}

    // Constructing the copier already starts its threads. The record's finished callback becomes
    // the copier's end callback.
    explicit Private(const InitParameterCopyInternalIO& record)
        : copier(std::make_unique<Transfer>(Transfer::InitParameterInternalIO{
              .major_url = TextOrEmpty(record.major_url),
              .sub_url = TextOrEmpty(record.sub_url),
              .major_output_url = TextOrEmpty(record.major_output_url),
              .sub_output_url = TextOrEmpty(record.sub_output_url),
              .start_position = record.start_position,
              .end_position = record.end_position,
              .error_callback = BindStatusCallback(record.error_callback, record.error_user),
              .position_callback = BindCallback<void(int64_t)>(record.position_callback, record.position_user),
              .frame_rate_callback = BindCallback<void(int)>(record.framerate_callback, record.framerate_user),
              .error2_callback = BindStatusCallback(record.error2_callback, record.error2_user),
              .end_callback = BindCallback<void()>(record.finished_callback, record.finished_user)})) {}

    // Exists so that Create can be instantiated for this record like the others. The exception
    // becomes an error callback and a null result there.
    explicit Private(const InitParameterCopyCustomIO& /*record*/) {
        throw Exception("A stream copy into a byte sink is not supported", ErrorCode::Unsupported, ZEL_HERE);
    }

    // The one creation path for all the records: the record's type picks the Private constructor.
    // Nothing may escape, as the function is noexcept.
    template <typename Record>
    static Transcoder* Create(const Record* record) noexcept {
        // Without a record there is no callback to report to, so this failure is silent.
        if (!record) return nullptr;
        try {
            // The parts are built first. If that throws, no Transcoder exists yet, and its
            // destructor never meets an empty _Private.
            return new Transcoder(std::make_unique<Private>(*record));
        } catch (...) {
            // Bound afresh from the record, because the bindings made for the engine are gone with
            // the constructor that threw.
            ReportCurrentException(BindStatusCallback(record->error_callback, record->error_user));
            return nullptr;
        }
    }

    /// Does nothing on a copy.
    template <typename Use>
    void WithSource(const char* operation, Use&& use) const noexcept {
        // The method is noexcept, so an exception leaving it would end the process; the call
        // therefore goes through Shielded, together with the operation's name.
        if (pipeline) Shielded(operation, [&] { use(pipeline->DecodeRender()); });
    }

    // Takes a pointer to the member, so one body serves options of different types. T is deduced
    // from both arguments, which must therefore agree exactly.
    template <typename T>
    void SetOption(T DisplayOptions::*option, T value) const {
        if (pipeline) pipeline->DecodeRender().Settings().Set(option, value);
    }

    std::unique_ptr<TranscodePipeline> pipeline;
    std::unique_ptr<Transfer> copier;
};

Transcoder* Transcoder::CreateInstance(InitParameterTranscodeInternalIO* parameter) {
    return Private::Create(parameter);
}

Transcoder* Transcoder::CreateInstance(InitParameterTranscodeCustomIO* parameter) {
    return Private::Create(parameter);
}

Transcoder* Transcoder::CreateInstance(InitParameterCopyInternalIO* parameter) {
    return Private::Create(parameter);
}

Transcoder* Transcoder::CreateInstance(InitParameterCopyCustomIO* parameter) {
    return Private::Create(parameter);
}

void Transcoder::DestroyInstance(Transcoder* transcoder) {
    // Stopping joins the threads that run the callbacks, so destroying from inside one would have
    // a thread wait for itself. After a refusal the instance is still alive and has to be
    // destroyed later.
    if (transcoder && RefuseDestroyInCallback("Transcoder")) return;
    delete transcoder;
}

Transcoder::Transcoder(std::unique_ptr<Private> parts) : _Private(std::move(parts)) {}

Transcoder::~Transcoder() {
    // The last callbacks may still call the operations, so nothing is released before they have returned.
    if (_Private->pipeline) _Private->pipeline->Stop();
    if (_Private->copier) _Private->copier->Stop();
}

int64_t Transcoder::GetDuration() {
    // The copier needs no check of its own, because a Private constructor that returns has set one
    // of the two engines.
    return _Private->pipeline ? _Private->pipeline->GetDuration() : _Private->copier->GetDuration();
}

int64_t Transcoder::GetPosition() {
    return _Private->pipeline ? _Private->pipeline->GetPosition() : _Private->copier->GetPosition();
}

int64_t Transcoder::GetCurrentFramerate() {
    return _Private->pipeline ? _Private->pipeline->GetCurrentFramerate() : _Private->copier->GetCurrentFramerate();
}

void Transcoder::WindowResize(int /*width*/, int /*height*/) {
    // The size passed by the host is ignored; the request carries none.
    _Private->WithSource("WindowResize", [](DecodeRenderPipeline& source) { source.Settings().RequestResize(); });
}

void Transcoder::Pause(bool pause) {
    // A copy cannot be paused, so the call is ignored there.
    if (_Private->pipeline) _Private->pipeline->Pause(pause);
}

void Transcoder::Refresh() {
    _Private->WithSource("Refresh", [](DecodeRenderPipeline& source) { source.Refresh(); });
}

void Transcoder::LanguageSwitch(ZELLanguage language) {
    _Private->SetOption(&DisplayOptions::language, language);
}

void Transcoder::OsdSwitch(ZELOSDOperator osd_operator) {
    _Private->SetOption(&DisplayOptions::osd_operator, osd_operator);
}

void Transcoder::ScrewSlantCorrectionSwitch(ZELScrewSlantCorrectionType type) {
    _Private->SetOption(&DisplayOptions::screw_slant_correction, type);
}

void Transcoder::TriggerTargetLock(unsigned int x, unsigned int y) {
    // Captures by reference, here and in the calls below, so WithSource has to run the function
    // before it returns.
    _Private->WithSource("TriggerTargetLock", [&](DecodeRenderPipeline& source) { source.TriggerTargetLock(x, y); });
}

void Transcoder::TriggerViewAngleControl(ZELViewAngleControlType type) {
    _Private->WithSource("TriggerViewAngleControl",
                         [&](DecodeRenderPipeline& source) { source.TriggerViewAngleControl(type); });
}

void Transcoder::TriggerGimbalPoseControl(int x, int y) {
    _Private->WithSource("TriggerGimbalPoseControl",
                         [&](DecodeRenderPipeline& source) { source.TriggerGimbalPoseControl(x, y); });
}

}  // namespace ZEL
