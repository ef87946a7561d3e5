#include "zelcommon/zel_log.h"

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <zel/config.h>

#include "platform/ffmpeg.h"
#include "platform/system/process.h"
#include "zelcommon/zel_utils.h"

namespace ZEL {
namespace {

constexpr size_t kLineSize = 4096;
using Line = std::array<char, kLineSize>;

constinit std::mutex log_mutex;
constinit thread_local int quiet_scopes = 0;

Line FormatLine(const char* format, va_list arguments) {
    Line line;
    if (!format || std::vsnprintf(line.data(), line.size(), format, arguments) < 0) line[0] = '\0';
    return line;
}

/// Null for the levels that the default handler does not print.
const char* LabelOf(LogLevel level) {
    constexpr std::pair<LogLevel, const char*> kLabels[] = {
        {LogLevel::Error, "error"}, {LogLevel::Warning, "warning"}, {LogLevel::Info, "info"},
        {LogLevel::Debug, "debug"}, {LogLevel::Verbose, "verbose"}, {LogLevel::Fatal, "fatal"},
        {LogLevel::Quiet, "quiet"}, {LogLevel::Trace, "trace"}};
    for (const auto& [known, label] : kLabels) {
        if (known == level) return label;
    }
    return nullptr;
}

/// Whether this thread is handing FFmpeg's lines on, which must not sum up the repeats that it is counting.
constinit thread_local bool bridging = false;

constinit std::mutex repeats_mutex;
RepeatedLines& FfmpegRepeats() {
    static auto* const repeats = new RepeatedLines;
    return *repeats;
}

void FfmpegLogCallback(void*, int ffmpeg_level, const char* format, va_list arguments) noexcept {
    struct Route {
        int ffmpeg_level;
        LogLevel level;
        const char* name;
    };
    constexpr Route kRoutes[] = {{AV_LOG_PANIC, LogLevel::Warning, "PANIC"},
                                 {AV_LOG_FATAL, LogLevel::Fatal, "FATAL"},
                                 {AV_LOG_ERROR, LogLevel::ExternalError, "ERROR"}};
    for (const Route& route : kRoutes) {
        if (route.ffmpeg_level != ffmpeg_level || QuietLog::IsQuiet()) continue;
        const Line line = FormatLine(format, arguments);
        // Every picture carries an SEI message, so on a bad link complaints about them would drown the rest.
        if (std::strstr(line.data(), "SEI")) return;
        try {
            std::vector<RepeatedLines::Line> due;
            {
                std::lock_guard lock(repeats_mutex);
                due = FfmpegRepeats().Take(
                    {route.level, Format("ffmpeg %s: %s", route.name, MaskPasswords(line.data()).c_str())},
                    std::chrono::steady_clock::now());
            }
            bridging = true;
            for (const auto& [level, text] : due) LogManager::Instance()->Log(level, "%s", text.c_str());
            bridging = false;
        } catch (...) {
            bridging = false;
            // Out of memory inside FFmpeg's callback; the line is lost.
        }
    }
}

/// What FFmpeg repeated, told before a line of the engine's own, so that the log stays in order.
std::vector<RepeatedLines::Line> SumUpFfmpegRepeats() {
    if (bridging) return {};
    std::lock_guard lock(repeats_mutex);
    return FfmpegRepeats().SumUp();
}

}  // namespace

LogManager* LogManager::Instance() {
    // Never destroyed, so that whatever runs at exit can still log.
    static auto* const instance = new LogManager;
    return instance;
}

LogManager::LogManager() : _Handler(DefaultLogHandler), _Opaque(this) {
    const std::string folder = Config::GetOutPath() + "/log";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        Log(LogLevel::Error, kFolderFailure, (error.message() + " [" + folder + "]").c_str());
        return;
    }
    // Appending: two hosts that start in the same second share the name.
    const std::string path = folder + "/" + FormatLocalTimestamp() + ".log";
    _File = std::fopen(path.c_str(), "abe");
    if (!_File) Log(LogLevel::Error, "LogManager: cannot open %s: %s", path.c_str(), std::strerror(errno));
}

LogManager::~LogManager() {
    if (_File) std::fclose(_File);
}

void LogManager::SetLogHandler(LogHandler handler, void* opaque) {
    std::lock_guard lock(log_mutex);
    _Handler = handler;
    _Opaque = opaque;
}

void LogManager::GetLogHandler(LogHandler* handler, void** opaque) {
    std::lock_guard lock(log_mutex);
    if (handler) *handler = _Handler;
    if (opaque) *opaque = _Opaque;
}

void LogManager::Log(LogLevel level, const char* format, ...) {
    if (QuietLog::IsQuiet()) return;
    va_list arguments;
    va_start(arguments, format);
    const Line line = FormatLine(format, arguments);
    va_end(arguments);

    std::vector<RepeatedLines::Line> repeats;
    try {
        repeats = SumUpFfmpegRepeats();
    } catch (...) {
        // Only the count is lost.
    }
    std::lock_guard lock(log_mutex);
    try {
        for (const auto& [repeated_level, text] : repeats) {
            if (_Handler) _Handler(repeated_level, text.c_str(), _Opaque);
        }
        if (_Handler) _Handler(level, line.data(), _Opaque);
    } catch (...) {
        // Lines are logged from destructors and from inside FFmpeg, and there is nowhere left to report this.
    }
}

void LogManager::DefaultLogHandler(LogLevel level, const char* text, void* opaque) {
    const char* label = LabelOf(level);
    if (!label) return;

    char line[kLineSize + 16];
    std::snprintf(line, sizeof line, "%s: %s\n", label, text);
    Platform::WriteText(stdout, line);
    if (std::FILE* file = static_cast<LogManager*>(opaque)->_File) {
        Platform::WriteText(file, line);
    } else if (level == LogLevel::Error) {
        Platform::WriteText(stdout, line);
    }
}

QuietLog::QuietLog() {
    ++quiet_scopes;
}

QuietLog::~QuietLog() {
    --quiet_scopes;
}

bool QuietLog::IsQuiet() {
    return quiet_scopes > 0;
}

void LogError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    LogManager::Instance()->Log(LogLevel::Error, "%s", FormatLine(format, arguments).data());
    va_end(arguments);
}

void LogInfo(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    LogManager::Instance()->Log(LogLevel::Info, "%s", FormatLine(format, arguments).data());
    va_end(arguments);
}

void Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Platform::WriteText(stdout, FormatLine(format, arguments).data());
    va_end(arguments);
}

void InstallFfmpegLogBridge() {
    av_log_set_flags(AV_LOG_SKIP_REPEATED);
    av_log_set_level(AV_LOG_INFO);
    av_log_set_callback(FfmpegLogCallback);
}

void RemoveFfmpegLogBridge() {
    av_log_set_callback(av_log_default_callback);
    for (const auto& [level, text] : SumUpFfmpegRepeats()) LogManager::Instance()->Log(level, "%s", text.c_str());
}

std::vector<RepeatedLines::Line> RepeatedLines::Take(Line line, std::chrono::steady_clock::time_point now) {
    // Told at least this often while the repeats go on.
    constexpr std::chrono::seconds kLongestCount{10};
    // A decoder that waits for a key frame says three different things about each picture.
    constexpr size_t kRemembered = 8;

    std::vector<Line> due;
    if (!_Recent.empty() && now - _Recent.front().since >= kLongestCount) due = SumUp();
    for (Entry& entry : _Recent) {
        if (entry.line.level == line.level && entry.line.text == line.text) {
            ++entry.repeats;
            return due;
        }
    }
    if (_Recent.size() == kRemembered) {
        _Tell(_Recent.front(), due);
        _Recent.pop_front();
    }
    _Recent.push_back({line, 0, now});
    due.push_back(std::move(line));
    return due;
}

std::vector<RepeatedLines::Line> RepeatedLines::SumUp() {
    std::vector<Line> due;
    for (const Entry& entry : _Recent) _Tell(entry, due);
    _Recent.clear();
    return due;
}

void RepeatedLines::_Tell(const Entry& entry, std::vector<Line>& due) {
    if (entry.repeats == 0) return;
    std::string text = entry.line.text;
    const bool line_feed = !text.empty() && text.back() == '\n';
    if (line_feed) text.pop_back();
    text += Format(" (%d more times)", entry.repeats);
    if (line_feed) text += '\n';
    due.push_back({entry.line.level, std::move(text)});
}

}  // namespace ZEL
