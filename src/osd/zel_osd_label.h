#pragma once

#include <cwchar>
#include <span>
#include <string>

#include <zel/types.h>

namespace ZEL::OSD {

/// One text in the display's languages, as formats of `swprintf` that take the same values. Where Russian or Korean is
/// left out, English stands in.
struct Label {
    const wchar_t* zh = L"";
    const wchar_t* en = L"";
    const wchar_t* ru = nullptr;
    const wchar_t* ko = nullptr;

    constexpr const wchar_t* In(ZELLanguage language) const {
        switch (language) {
            case ZELLanguage::Chinese:
                return zh;
            case ZELLanguage::English:
                return en;
            case ZELLanguage::Russian:
                return ru ? ru : en;
            case ZELLanguage::Korean:
                return ko ? ko : en;
        }
        return ko ? zh : en;
    }
};

/// The label of a coded state; an empty one for a code that the table does not reach.
constexpr Label LabelFor(std::span<const Label> table, size_t code) {
    return code < table.size() ? table[code] : Label{};
}

/// A length or position that depends on how long a language's texts are.
struct Pixels {
    int zh;
    int en;
    int ru;
    int ko;

    constexpr int In(ZELLanguage language) const {
        const int values[] = {zh, en, ru, ko};
        return language <= ZELLanguage::Korean ? values[static_cast<size_t>(language)] : zh;
    }
};

namespace Detail {

inline const wchar_t* Printable(const std::wstring& text) {
    return text.c_str();
}
template <typename Number>
Number Printable(Number number) {
    return number;
}

}  // namespace Detail

/// `swprintf` into a string. "%ls" also takes a `std::wstring`.
template <typename... Values>
std::wstring FormatWide(const wchar_t* format, Values... values) {
    wchar_t buffer[1024];
    const int length = std::swprintf(buffer, std::size(buffer), format, Detail::Printable(values)...);
    return {buffer, length > 0 ? static_cast<size_t>(length) : 0};
}

/// Fills labels in, in one language.
struct Speaker {
    ZELLanguage language;

    template <typename... Values>
    std::wstring operator()(const Label& label, Values... values) const {
        return FormatWide(label.In(language), values...);
    }
};

}  // namespace ZEL::OSD
