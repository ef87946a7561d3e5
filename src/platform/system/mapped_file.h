/// A file read in place.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace ZEL::Platform {

/// A whole file mapped for reading. Its pages are the file's own: they cost the process nothing until read, and the
/// system may drop them again, so a large table that is read here and there is best kept this way.
class MappedFile {
public:
    /// Empty when the file cannot be opened or mapped, or is empty.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::byte> Bytes() const { return {_Bytes, _Size}; }

private:
    const std::byte* _Bytes = nullptr;
    size_t _Size = 0;
};

}  // namespace ZEL::Platform
