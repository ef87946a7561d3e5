/// Between UTF-8 and wide text, whatever the process's locale. What is not valid Unicode becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace ZEL {

std::string WideToNarrow(std::wstring_view text);
std::wstring ToWide(std::string_view text);

}  // namespace ZEL
