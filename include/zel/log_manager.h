#pragma once

#include <cstdint>
#include <cstdio>

#include <zel/export.h>

namespace ZEL {

enum class LogLevel : int32_t {
    Error = 100,
    /// FFmpeg's errors; the default handler does not print them. A line that repeats one of the last few comes once,
    /// and its count later in one line that ends in " (N more times)".
    ExternalError = 200,
    Warning = 300,
    Info = 400,
    Debug = 500,
    Verbose = 600,
    Fatal = 700,
    Quiet = 800,
    Trace = 900,
};

/// Receives one line of at most 4095 characters, on any thread but never on two at once.
/// It runs under the log's lock: it must be quick and must not call the engine.
using LogHandler = void (*)(LogLevel level, const char* text, void* opaque);

/// The process-wide log. Until a handler is set, lines go to standard output and to a file in "log" under
/// `Config::GetOutPath()`.
class ZEL_API LogManager {
public:
    /// Creates the log on first use. Never null.
    static LogManager* Instance();

    LogManager();
    ~LogManager();
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    /// Replaces the handler; null silences the log. The old handler is not called once this has returned.
    void SetLogHandler(LogHandler handler, void* opaque);
    void GetLogHandler(LogHandler* handler, void** opaque);

    void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    static void DefaultLogHandler(LogLevel level, const char* text, void* opaque);

    LogHandler _Handler;
    void* _Opaque;
    std::FILE* _File = nullptr;
};

}  // namespace ZEL
