/*
 * Builds exceptions that log themselves when constructed, and passes failures on to a host's
 * status callback. Code that catches one describes it by rethrowing it inside a helper, so those
 * helpers work only within a catch block. Callbacks run inside a scope marker, which lets a
 * destroy call made from one be recognised and refused.
 */
#include "zelcommon/zel_exception.h"

#include <utility>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_utils.h"

namespace ZEL {
namespace {

const char* NameOf(ErrorCode code) {
    // A name's position is the numeric value of its code, so the list must follow the order of the
    // enum. A value past the end gives an empty name.
    constexpr const char* kNames[] = {"Unknown",
                                      "Ok",
                                      "OutOfMemory",
                                      "OutOfRange",
                                      "Unsupported",
                                      "InvalidObject",
                                      "InvalidParamError",
                                      "LoadLibraryFailed",
                                      "GetProcAddressFailed",
                                      "WindowHandleInvalid",
                                      "RendererNotMatch",
                                      "AVCodecError",
                                      "AVFormatError",
                                      "D3DDeviceReset",
                                      "CudaInteOpError"};
    const auto index = static_cast<size_t>(code);
    return index < std::size(kNames) ? kNames[index] : "";
}

std::pair<ErrorCode, std::string> DescribeCurrentException(std::string_view std_prefix) {
    try {
        // Rethrows the exception being handled to sort it by type; with none active, this would
        // end the process.
        throw;
    } catch (const Exception& exception) {
        // The prefix is left out here, since it is meant for standard exceptions only.
        return {exception.Code(), exception.what()};
    } catch (const std::exception& exception) {
        return {ErrorCode::Unknown, MaskPasswords(std::string(std_prefix) + exception.what())};
    } catch (...) {
        return {ErrorCode::Unknown, "Unknown"};
    }
}

}  // namespace

Exception::Exception(const std::string& message, ErrorCode code, std::string file, std::string function, uint64_t line)
    : std::runtime_error(MaskPasswords(message)),
      _Kind(Kind::Engine),
      _Code(code),
      _File(std::move(file)),
      _Function(std::move(function)),
      _Line(line) {
    _Log(NameOf(code));
}

Exception::Exception(const std::string& message, HRESULT result, std::string file, std::string function, uint64_t line)
    : std::runtime_error(message + (message.empty() ? "" : ": ") + Platform::ResultText(result)),
      _Kind(Kind::System),
      _Result(result),
      _File(std::move(file)),
      _Function(std::move(function)),
      _Line(line) {
    _Log(Format("0x%X", static_cast<uint32_t>(result)));
}

void Exception::_Log(const std::string& code) const {
    // A system error may have neither a message nor a text for its result, and the log line should
    // not be blank then.
    const char* text = _Kind == Kind::System && !*what() ? "Unknown exception" : what();
    LogError("Exception: Error Code: %s, Error Description: %s, Location: %s:%d:%s", code.c_str(), text,
             _LocationFromPath(_File).c_str(), static_cast<int>(_Line), _Function.c_str());
}

std::string Exception::_LocationFromPath(const std::string& path) {
    for (const char* separator : {"\\", "/"}) {
        const auto pieces = SplitAny(path, separator);
        // Keeps the last folder and the file name: "src/spatial/a.cpp" becomes "spatial/a.cpp". A
        // path that neither separator splits is returned whole.
        if (pieces.size() >= 2) return pieces[pieces.size() - 2] + "/" + pieces.back();
    }
    return path;
}

// For "void ZEL::Foo<int (int)>::Bar(int)" the blank and parenthesis inside the angle brackets are
// passed over, which leaves "ZEL::Foo<int (int)>::Bar".
std::string QualifiedName(std::string_view signature) {
    // The name ends at the first parenthesis outside template arguments and begins after the last blank before it.
    size_t begin = 0;
    size_t end = 0;
    for (int depth = 0; end < signature.size() && (depth > 0 || signature[end] != '('); ++end) {
        depth += (signature[end] == '<') - (signature[end] == '>');
        if (depth == 0 && signature[end] == ' ') begin = end + 1;
    }
    return std::string(signature.substr(begin, end - begin));
}

bool RefuseDestroyInCallback(const char* kind) {
    // True tells the caller to give up the destruction; waiting for the callback's own thread
    // would never end.
    if (!HostCallbackScope::IsInside()) return false;
    LogError(
        "%s::DestroyInstance refused: it was called from a callback, whose thread it would have to wait for. "
        "Call it from a thread of the host.",
        kind);
    return true;
}

StatusSink BindStatusCallback(StatusCallback callback, void* user) {
    // A missing callback becomes an empty sink, which the reporting functions test for before they
    // do any work.
    if (!callback) return {};
    return [callback, user](ErrorCode code, const std::string& text) {
        // Marks this thread as inside host code until the callback returns or throws.
        const HostCallbackScope inside;
        // The text belongs to the caller of the sink, so a callback must copy what it wants to
        // keep.
        callback(ToErrorCodeC(code), text.c_str(), user);
    };
}

void ReportCurrentException(const StatusSink& sink, std::string_view std_prefix) noexcept {
    if (!sink) return;
    try {
        const auto [code, text] = DescribeCurrentException(std_prefix);
        sink(code, text);
    } catch (...) {
        // The exception logged here is a new one, thrown while describing the first or by the
        // sink; letting it out of a noexcept function would end the process.
        LogCurrentException("status callback");
    }
}

void FirstFailure::Report(ErrorCode code, const std::string& text) {
    // The sink is tested first, so _IsFirst is not asked when there is nobody to tell.
    if (_Sink && _IsFirst()) _Sink(code, text);
}

void FirstFailure::ReportCurrentException() noexcept {
    // The qualifier is needed to reach the free function, as the plain name would find this
    // member.
    if (_Sink && _IsFirst()) ZEL::ReportCurrentException(_Sink);
}

void LogCurrentException(const char* context) noexcept {
    try {
        throw;
    } catch (const Exception&) {
        // Logged when it was constructed.
    } catch (const std::exception& exception) {
        LogError("%s: std exception: %s", context, MaskPasswords(exception.what()).c_str());
    } catch (...) {
        LogError("%s: unknown exception", context);
    }
}

}  // namespace ZEL
