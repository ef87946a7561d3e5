#include "support/files.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ZEL::Test {

std::string ReadFile(const std::filesystem::path& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
    if (!(std::ofstream(path, std::ios::binary) << content)) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> FindFiles(const std::filesystem::path& folder, std::string_view part) {
    std::vector<std::string> files;
    std::error_code missing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, missing)) {
        const std::string name = entry.path().filename();
        if (entry.is_regular_file() && name.find(part) != name.npos) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace ZEL::Test
