/// What the text panels are built from.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "osd/zel_osd_display_list.h"
#include "osd/zel_osd_position.h"

namespace ZEL::OSD {

/// A value that needs attention stands in black on a coloured bar.
struct Bar {
    Bitmap bitmap;
    Pixels width;
};

constexpr std::optional<Bar> BarIf(bool raised, const Bar& bar) {
    return raised ? std::optional(bar) : std::nullopt;
}

struct Cell {
    Cell(std::wstring content, std::optional<Bar> under = std::nullopt) : text(std::move(content)), bar(under) {}

    std::wstring text;
    std::optional<Bar> bar;
    std::optional<Font> font;  ///< In place of the panel's.
};

using Row = std::vector<Cell>;

/// Adds a panel's texts to a display list.
class PanelWriter {
public:
    /// Each text gets a box of the size `room`.
    PanelWriter(DisplayList& list, ZELLanguage language, Font font, Size room)
        : _List(list), _Language(language), _Font(font), _Room(room) {}

    void WriteTitle(Point at, const Label& title, Font font);
    void Write(Point at, Cell cell);
    /// `columns` has an x for every cell.
    void WriteRow(std::span<const int> columns, int y, Row row);
    /// As `WriteRow`, but a grid reference keeps the same distance from its heading in every language.
    void WritePositionRow(std::span<const int> columns, int y, OSDCoordinateSystem system, Row row);

private:
    DisplayList& _List;
    ZELLanguage _Language;
    Font _Font;
    Size _Room;
};

/// How one of the full display's panels words a position.
struct PositionLabels {
    Label headings[5];  ///< By coordinate system.
    Label longitude;    ///< These two take a hemisphere's letter and degrees.
    Label latitude;
    Label longitude_dms;
    Label latitude_dms;
    Label converted_height;
};

/// A heading, then the position in the operator's coordinate system; nothing in an unknown one. In WGS-84 the height
/// is `sea_level_height`.
Row PositionRow(const Frame& frame, const PositionLabels& labels, const RawPosition& position, Cell sea_level_height);

/// Follows the TV camera's field of view in both displays.
constexpr Label kZoomSuffix{L"/%.1f倍", L"/%.1fx"};

}  // namespace ZEL::OSD
