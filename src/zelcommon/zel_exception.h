#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <zel/types.h>

#include "platform/system/result.h"

/// The last three arguments of an `Exception`: `throw Exception("text", ErrorCode::Unsupported, ZEL_HERE);`
#define ZEL_HERE __FILE__, ::ZEL::QualifiedName(__PRETTY_FUNCTION__), __LINE__

namespace ZEL {

/// The engine's one exception type. Constructing it logs it, so whoever catches it need not.
class Exception : public std::runtime_error {
public:
    enum class Kind : uint32_t { Engine = 0, System = 1 };

    Exception(const std::string& message, ErrorCode code, std::string file, std::string function, uint64_t line);
    /// For a failure of the platform layer: `what()` is the message and the result's text, the code is `Unknown`.
    Exception(const std::string& message, HRESULT result, std::string file, std::string function, uint64_t line);

    Kind GetKind() const { return _Kind; }
    ErrorCode Code() const { return _Code; }
    HRESULT Result() const { return _Result; }

private:
    static std::string _LocationFromPath(const std::string& path);
    void _Log(const std::string& code) const;

    Kind _Kind;
    ErrorCode _Code = ErrorCode::Unknown;
    HRESULT _Result = 0;
    std::string _File;
    std::string _Function;
    uint64_t _Line;
};

/// "ZEL::Class::Method" from the compiler's full signature of a function.
std::string QualifiedName(std::string_view signature);

constexpr ZELErrorCodeC ToErrorCodeC(ErrorCode code) {
    return static_cast<ZELErrorCodeC>(code);
}

/// Where statuses and errors are reported to.
using StatusSink = std::function<void(ErrorCode, const std::string&)>;

/// Marks this thread, while it lives, as one that runs a host's callback. Every call of a host's callback is made
/// inside one, so that what a host must not do from there can be refused instead of taking the process down.
class HostCallbackScope {
public:
    HostCallbackScope() { ++_Depth; }
    ~HostCallbackScope() { --_Depth; }
    HostCallbackScope(const HostCallbackScope&) = delete;
    HostCallbackScope& operator=(const HostCallbackScope&) = delete;

    static bool IsInside() { return _Depth > 0; }

private:
    static inline thread_local int _Depth = 0;
};

/// True, with an error in the log, when `DestroyInstance` of this kind of object is called from a host's callback.
/// It would wait for the threads that run the callbacks, the calling one among them.
bool RefuseDestroyInCallback(const char* kind);

/// A host's callback with its user value; empty when the callback is null.
StatusSink BindStatusCallback(StatusCallback callback, void* user);

/// The same for any callback that takes the engine's arguments as they are.
template <typename Signature, typename Callback>
std::function<Signature> BindCallback(Callback callback, void* user) {
    if (!callback) return {};
    return [callback, user](auto... arguments) {
        const HostCallbackScope inside;
        callback(arguments..., user);
    };
}

/// From a `catch (...)` block, reports the exception being handled: an `Exception` with its code and text, another
/// `std::exception` as `Unknown` with `std_prefix` before its text, anything else as `Unknown` and "Unknown".
/// An empty sink is not called, and what the sink throws is dropped.
void ReportCurrentException(const StatusSink& sink, std::string_view std_prefix = "") noexcept;

/// Passes on the first failure that it is told of, and none after it, so that an output path that cannot be written is
/// reported to the host once and not for every file or packet. Any thread.
class FirstFailure {
public:
    explicit FirstFailure(StatusSink sink) : _Sink(std::move(sink)) {}

    void Report(ErrorCode code, const std::string& text);
    /// From a `catch (...)` block.
    void ReportCurrentException() noexcept;

private:
    bool _IsFirst() { return !_Reported.exchange(true); }

    const StatusSink _Sink;
    std::atomic<bool> _Reported = false;
};

/// The `std_prefix` with which worker threads report.
constexpr std::string_view kStdExceptionPrefix = "std exception: ";

/// From a `catch (...)` block, logs the exception being handled, unless it is an `Exception` and so logged already.
void LogCurrentException(const char* context) noexcept;

}  // namespace ZEL
