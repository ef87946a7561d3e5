#pragma once

#include <ostream>

#include <gmock/gmock.h>

#include "osd/zel_osd_layout.h"
#include "platform/system/unicode.h"

namespace ZEL::OSD {

inline void PrintTo(const Line& line, std::ostream* out) {
    *out << line.from.x << ',' << line.from.y << " to " << line.to.x << ',' << line.to.y << " width " << line.width;
}

template <typename Kind>
std::vector<Kind> All(const DisplayList& list) {
    std::vector<Kind> items;
    for (const Item& item : list) {
        if (const Kind* wanted = std::get_if<Kind>(&item)) items.push_back(*wanted);
    }
    return items;
}

/// Empty when no text starts there.
inline std::string TextAt(const DisplayList& list, Point at) {
    for (const Text& text : All<Text>(list)) {
        if (Point{text.box.x, text.box.y} == at) return WideToNarrow(text.text);
    }
    return {};
}

/// Records and options to change, and the display that they give: at first the full one, in English.
struct Display {
    Frame Current() const { return {pos, meta.get(), options}; }
    DisplayList Next() { return layout.Next(Current()); }
    DisplayList Only(void (*draw)(DisplayList&, const Frame&)) const {
        DisplayList list;
        draw(list, Current());
        return list;
    }

    FramePosRecord pos{};
    std::unique_ptr<MetaDataBasicRecord> meta = std::make_unique<MetaDataBasicRecord>();
    OSDOptions options{.language = ZELLanguage::English, .osd_operator = ZELOSDOperator::Full};
    DisplayLayout layout;
};

}  // namespace ZEL::OSD

/// A table's way to say how its case differs from a new `Display`, which it calls `d`.
#define WITH(...) [](::ZEL::OSD::Display& d) { __VA_ARGS__; }
