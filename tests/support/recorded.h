/// Collects what the engine's threads report, for the test's thread to wait for and inspect.
#pragma once

#include <algorithm>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <zel/log_manager.h>
#include <zel/types.h>

#include "support/wait.h"

namespace ZEL::Test {

template <typename T>
class Recorded {
public:
    void Add(T item) {
        std::lock_guard lock(_Mutex);
        _Items.push_back(std::move(item));
    }
    std::vector<T> All() const {
        std::lock_guard lock(_Mutex);
        return _Items;
    }
    size_t Size() const {
        std::lock_guard lock(_Mutex);
        return _Items.size();
    }
    template <typename Predicate>
    size_t CountIf(Predicate matches) const {
        std::lock_guard lock(_Mutex);
        return std::count_if(_Items.begin(), _Items.end(), matches);
    }
    [[nodiscard]] bool WaitForSize(size_t size) const {
        return WaitUntil([&] { return Size() >= size; });
    }

private:
    mutable std::mutex _Mutex;
    std::vector<T> _Items;
};

/// A status with its code, or a log line with its level.
struct Report {
    int code = 0;
    std::string text;

    bool operator==(const Report&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Report& report) {
        return out << report.code << " \"" << report.text << '"';
    }
};

class Reports : public Recorded<Report> {
public:
    /// A host's status callback; its user value is the `Reports`.
    static void Callback(ZELErrorCodeC code, const char* text, void* self) {
        static_cast<Reports*>(self)->Add({code, text});
    }
    /// The same as a status sink inside the engine.
    auto Sink() {
        return [this](ErrorCode code, const std::string& text) { Add({static_cast<int>(code), text}); };
    }

    /// How many texts contain `part`.
    size_t Count(std::string_view part) const {
        return CountIf([&](const Report& report) { return report.text.find(part) != std::string::npos; });
    }
    [[nodiscard]] bool WaitFor(std::string_view part, size_t times = 1) const {
        return WaitUntil([&] { return Count(part) >= times; });
    }
};

/// Receives the engine's log for as long as it lives.
class LogCapture : public Reports {
public:
    LogCapture() {
        LogManager::Instance()->GetLogHandler(&_Previous, &_PreviousOpaque);
        LogManager::Instance()->SetLogHandler(
            [](LogLevel level, const char* text, void* self) {
                static_cast<LogCapture*>(self)->Add({static_cast<int>(level), text});
            },
            this);
    }
    ~LogCapture() { LogManager::Instance()->SetLogHandler(_Previous, _PreviousOpaque); }

private:
    LogHandler _Previous = nullptr;
    void* _PreviousOpaque = nullptr;
};

}  // namespace ZEL::Test
