/*
 * Maps a regular file read-only on construction and unmaps it on destruction; on failure `_Bytes`
 * stays null, which tells the destructor that there is nothing to unmap.
 */
#include "platform/system/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZEL::Platform {

MappedFile::MappedFile(const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    struct stat status {};
    // A directory can be opened for reading too, and `mmap` refuses a length of zero.
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        const auto size = static_cast<size_t>(status.st_size);
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0);
        if (mapped != MAP_FAILED) {
            _Bytes = static_cast<const std::byte*>(mapped);
            _Size = size;
        }
    }
    close(file);  // the mapping keeps the file
}

MappedFile::~MappedFile() {
    if (_Bytes) munmap(const_cast<std::byte*>(_Bytes), _Size);
}

}  // namespace ZEL::Platform
