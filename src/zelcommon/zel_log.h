/// The engine's side of the log. Text from outside is never the format: pass it through "%s".
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <vector>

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

/// Decides which of FFmpeg's lines reach the log. A decoder that waits for a key frame says the same few things about
/// every picture it passes over, hundreds of lines for one stream that is joined between key frames. So a line that
/// repeats one of the last few is counted instead, and each count is told in one line, the repeated one with
/// " (N more times)", when the engine logs a line of its own, and at the latest with the next line of FFmpeg's ten
/// seconds after the first. Not thread-safe; the bridge holds it under a lock.
class RepeatedLines {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    /// What to log for this line, in order: counts that are due, then the line itself unless it is a repeat.
    std::vector<Line> Take(Line line, std::chrono::steady_clock::time_point now);
    /// The counts so far, which are then forgotten with the lines.
    std::vector<Line> SumUp();

private:
    struct Entry {
        Line line;
        int repeats = 0;
        std::chrono::steady_clock::time_point since;
    };
    static void _Tell(const Entry& entry, std::vector<Line>& due);

    std::deque<Entry> _Recent;
};

}  // namespace ZEL
