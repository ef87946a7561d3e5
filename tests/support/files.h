#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ZEL::Test {

/// Empty when the file cannot be read.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view content);

/// The files under a folder, at any depth, whose names contain `part`; sorted. Empty when there is no such folder.
std::vector<std::string> FindFiles(const std::filesystem::path& folder, std::string_view part = "");

}  // namespace ZEL::Test
