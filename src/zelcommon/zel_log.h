/// The engine's side of the log. Text from outside is never the format: pass it through "%s".
#pragma once

#include <zel/log_manager.h>

namespace ZEL {

void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// While one lives, the lines that this thread logs are left out, FFmpeg's among them. For work that is repeated many
/// times a second and whose outcome is logged in sum elsewhere.
class QuietLog {
public:
    QuietLog();
    ~QuietLog();
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

    static bool IsQuiet();
};

/// For the few diagnostics that go straight to standard output. Flushes; adds no line feed.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Routes FFmpeg's errors into the log, and gives FFmpeg its own callback back.
void InstallFfmpegLogBridge();
void RemoveFfmpegLogBridge();

}  // namespace ZEL
