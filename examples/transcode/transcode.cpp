/// Converts a recording or a live stream with `ZEL::Transcoder`, and shows the progress.
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <zel/log_manager.h>
#include <zel/transcoder.h>

namespace {

// Reads the command line into `Options`, fills one of two parameter records from them and creates
// a transcoder, which works on its own threads. Those threads report through callbacks that set
// flags in an `Outcome`, and a signal sets a flag of its own. The main thread polls these flags,
// prints the progress about once a second, and destroys the transcoder before it settles the exit
// status.
constexpr char kUsage[] = R"(Usage: transcode [OPTION]... INPUT OUTPUT

Draws the flight display into INPUT and writes it to OUTPUT as H.264 at 1920 x 1080.
Each is a file or a udp://, rtsp:// or rtmp:// URL. Ctrl+C ends the work and leaves a playable file.

  --copy            copy the video as it is, without decoding it
  --sub INPUT       the second camera's stream, shown as the aircraft asks
  --osd MODE        aircraft (the default), full, compact or hidden
  --language CODE   en (the default), zh, ru or ko
  --bitrate N       bits per second; by default the input's
  --from PERCENT    where to begin in a file
  --to PERCENT      where to end in a file
  --help            show this text
)";

// The main loop wakes every 1000 / 20 = 50 ms, which bounds how long an end or a signal goes
// unnoticed. The division is in whole numbers, so above 1000 the loop would spin without sleeping.
constexpr int kTicksPerSecond = 20;

struct Options {
    std::string input;
    std::string output;
    std::string sub_input;
    bool copy = false;
    bool help = false;
    ZEL::ZELOSDOperator osd = ZEL::ZELOSDOperator::FollowAircraft;
    ZEL::ZELLanguage language = ZEL::ZELLanguage::English;
    // Zero means that the option was not given, and goes into the record as it is.
    int64_t bitrate = 0;
    int64_t from = 0;
    int64_t to = 0;
};

// The whole text must be a number: "50%" stops at the percent sign and is refused, and so is an
// empty text. `number` may already be changed by then, so the caller has to drop the options on
// failure.
bool ReadNumber(const std::string& text, int64_t& number) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, number);
    return result.ec == std::errc() && result.ptr == end;
}

template <typename T>
bool ReadChoice(const std::string& text, const std::map<std::string, T>& choices, T& choice) {
    // An unknown text leaves `choice` as it was.
    const auto found = choices.find(text);
    if (found != choices.end()) choice = found->second;
    return found != choices.end();
}

// False stands for an unknown name as well as for a bad value, so the caller has a single error
// path.
bool ReadValue(const std::string& name, const std::string& value, Options& options) {
    using Osd = ZEL::ZELOSDOperator;
    using Language = ZEL::ZELLanguage;
    const std::map<std::string, Osd> modes = {
        {"aircraft", Osd::FollowAircraft}, {"full", Osd::Full}, {"compact", Osd::Compact}, {"hidden", Osd::Hidden}};
    const std::map<std::string, Language> languages = {
        {"zh", Language::Chinese}, {"en", Language::English}, {"ru", Language::Russian}, {"ko", Language::Korean}};

    if (name == "--osd") return ReadChoice(value, modes, options.osd);
    if (name == "--language") return ReadChoice(value, languages, options.language);
    if (name == "--bitrate") return ReadNumber(value, options.bitrate);
    if (name == "--from") return ReadNumber(value, options.from);
    if (name == "--to") return ReadNumber(value, options.to);
    // Any text will do for this one. Whatever other name gets this far is unknown, and the
    // comparison below refuses it.
    if (name == "--sub") options.sub_input = value;
    return name == "--sub";
}

// Gives nothing when the command line is wrong. `--help` returns at once, before the paths are
// counted, so it needs neither of them, but a mistake to the left of it is still met first.
std::optional<Options> ReadOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help") {
            options.help = true;
            return options;
        }
        if (argument == "--copy") {
            options.copy = true;
        } else if (argument.rfind("--", 0) != 0) {
            // A lone dash does not make an option, so "-x" is a path. In the branch below, `i`
            // moves on to the value before `argv[i]` is read, and an option that ends the line is
            // refused by the comparison with `argc`.
            paths.push_back(argument);
        } else if (++i == argc || !ReadValue(argument, argv[i], options)) {
            return std::nullopt;
        }
    }
    // The copy record in `Start` gets no second input, so the pair is refused here and not quietly
    // dropped.
    if (paths.size() != 2 || (options.copy && !options.sub_input.empty())) return std::nullopt;
    options.input = paths[0];
    options.output = paths[1];
    return options;
}

/// What the engine's threads tell the main thread.
struct Outcome {
    // Atomic because the callbacks write them while the main thread reads. `over` ends the main
    // loop; `failed` only decides the closing message and the exit status.
    std::atomic<bool> over = false;
    std::atomic<bool> failed = false;
};

/// The finished callback follows a failure to write, and a lost network output comes back by itself.
void OnOutputError(ZELErrorCodeC code, const char* text, void* outcome) {
    std::fprintf(stderr, "transcode: %s (code %d)\n", text, code);
    static_cast<Outcome*>(outcome)->failed = true;
}

/// After a failure to open, nothing else follows.
void OnStatus(ZELErrorCodeC code, const char* text, void* outcome) {
    if (code == ZELErrorCodeC_Ok) return;
    // This sets `failed` before `over` is set, so once the main thread sees the end it also sees
    // the failure.
    OnOutputError(code, text, outcome);
    static_cast<Outcome*>(outcome)->over = true;
}

/// The fields that have the same names in a transcode record and in a copy record.
template <typename Record>
void FillCommonFields(Record& record, const Options& options, Outcome& outcome) {
    // The record borrows pointers into `options` and `outcome`. Both belong to `main` and outlive
    // the transcoder.
    record.major_url = options.input.c_str();
    record.start_position = options.from;
    record.end_position = options.to;
    record.error_callback = OnStatus;
    record.error_user = &outcome;
    record.error2_callback = OnOutputError;
    record.error2_user = &outcome;
    // Without a capture the lambda converts to a plain function pointer, so the outcome has to
    // come through `user`.
    record.finished_callback = [](void* user) { static_cast<Outcome*>(user)->over = true; };
    record.finished_user = &outcome;
}

// The result may be null, and `main` then exits with 1. Otherwise the caller owns it and must pass
// it to `DestroyInstance`.
ZEL::Transcoder* Start(const Options& options, Outcome& outcome) {
    if (options.copy) {
        ZEL::Transcoder::InitParameterCopyInternalIO record;
        FillCommonFields(record, options, outcome);
        record.major_output_url = options.output.c_str();
        return ZEL::Transcoder::CreateInstance(&record);
    }
    // The padding aligns the strings inside the packed record, which only the undefined-behaviour sanitizer asks for.
    struct alignas(std::string) {
        // Three bytes in front put a member that lies 5 bytes into the record at offset 8. The
        // number depends on the record's layout and has to follow any change to the fields before
        // the strings.
        char padding[3];
        ZEL::Transcoder::InitParameterTranscodeInternalIO record;
    } aligned;
    // A reference, because a copy in a plain local variable would lose the alignment again.
    auto& record = aligned.record;
    FillCommonFields(record, options, outcome);
    record.sub_url = options.sub_input.c_str();
    record.osd_operator = options.osd;
    record.language = options.language;
    record.bitrate = options.bitrate;
    record.output_url = options.output.c_str();
    return ZEL::Transcoder::CreateInstance(&record);
}

// Leaves out what is not known. Position 12, duration 60 and rate 90 give "12 of 60 s, 90 frames a
// second"; with the last two at zero it is "12 s".
std::string Progress(ZEL::Transcoder& transcoder) {
    const int64_t duration = transcoder.GetDuration();
    const int64_t frame_rate = transcoder.GetCurrentFramerate();
    std::string text = std::to_string(transcoder.GetPosition());
    if (duration > 0) text += " of " + std::to_string(duration);
    text += " s";
    if (frame_rate > 0) text += ", " + std::to_string(frame_rate) + " frames a second";
    return text;
}

// Global because a signal handler gets no user pointer. The handler does nothing but set it, and
// the main loop does the rest.
std::atomic<bool> interrupted = false;

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ReadOptions(argc, argv);
    // Help that was asked for goes to the standard output with status 0; a wrong command line
    // sends the same text to the error stream with status 2.
    if (!options || options->help) {
        std::fputs(kUsage, options ? stdout : stderr);
        return options ? 0 : 2;
    }
    ZEL::LogManager::Instance()->SetLogHandler(nullptr, nullptr);
    // Set before the transcoder exists, so an interrupt during the opening is kept until the loop
    // first looks.
    for (const int number : {SIGINT, SIGTERM}) std::signal(number, [](int) { interrupted = true; });

    Outcome outcome;
    ZEL::Transcoder* transcoder = Start(*options, outcome);
    if (!transcoder) return 1;
    // Counting from 1 puts the first progress line after a full second; from 0 it would come after
    // the first 50 ms.
    for (int tick = 1; !outcome.over && !interrupted; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kTicksPerSecond));
        if (tick % kTicksPerSecond == 0) std::fprintf(stderr, "transcode: %s\n", Progress(*transcoder).c_str());
    }
    // Comes before the last look at `failed`, so an error reported while closing still counts. An
    // interrupt takes this way too, and exits with 0 if nothing failed.
    ZEL::Transcoder::DestroyInstance(transcoder);
    std::fprintf(stderr, "transcode: %s\n", outcome.failed ? "ended with errors" : "done");
    return outcome.failed ? 1 : 0;
}
