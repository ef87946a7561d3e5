/*
 * Converts code point by code point in both directions, with `IsScalar` and `EncodedLength`
 * deciding for both what is valid and how long its encoding is.
 */
#include "platform/system/unicode.h"

#include <bit>
#include <cstdint>

namespace ZEL {
namespace {

static_assert(sizeof(wchar_t) == 4, "one wide character is one code point");

constexpr uint32_t kReplacement = 0xFFFD;

bool IsScalar(uint32_t code) {
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

int EncodedLength(uint32_t code) {
    return 1 + (code >= 0x80) + (code >= 0x800) + (code >= 0x10000);
}

/// Takes one code point off the front of a text that is not empty.
uint32_t TakeCodePoint(std::string_view& text) {
    const auto lead = static_cast<uint8_t>(text.front());
    text.remove_prefix(1);
    // The leading one bits give the sequence's length; exactly one marks a stray continuation
    // byte.
    const int length = std::countl_one(lead);
    if (length == 0) return lead;
    if (length == 1 || length > 4) return kReplacement;

    uint32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // The offending byte stays in the text to be read afresh: C3 41 gives U+FFFD, then "A".
        if (text.empty() || (text.front() & 0xC0) != 0x80) return kReplacement;
        code = code << 6 | (text.front() & 0x3F);
        text.remove_prefix(1);
    }
    // Refuses surrogates and overlong forms: C0 80 decodes to 0, which needs one byte, not two.
    return IsScalar(code) && EncodedLength(code) == length ? code : kReplacement;
}

}  // namespace

std::string WideToNarrow(std::wstring_view text) {
    constexpr uint8_t kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
    std::string narrow;
    narrow.reserve(text.size());
    for (const wchar_t character : text) {
        const uint32_t code = IsScalar(character) ? character : kReplacement;
        const int trailing = EncodedLength(code) - 1;
        // U+20AC has two trailing bytes: 0xE0 | 2 gives E2, then the loop adds 82 and AC.
        narrow += static_cast<char>(kLeadBits[trailing] | code >> 6 * trailing);
        for (int i = trailing - 1; i >= 0; --i) narrow += static_cast<char>(0x80 | (code >> 6 * i & 0x3F));
    }
    return narrow;
}

std::wstring ToWide(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    while (!text.empty()) wide += static_cast<wchar_t>(TakeCodePoint(text));
    return wide;
}

}  // namespace ZEL
