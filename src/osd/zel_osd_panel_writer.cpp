/*
 * Words a position as a row of cells and places cells on the display list. `PositionRow` converts
 * the raw position and puts the heading first, then the values that the coordinate system calls
 * for; `PanelWriter` sets each cell at the column of the same index.
 */
#include "osd/zel_osd_panel_writer.h"

#include <array>

namespace ZEL::OSD {
namespace {

constexpr int kBarHeight = 17;
constexpr int kGridReferenceIndent = 200;
constexpr int kSecondsPrecision = 1;

}  // namespace

void PanelWriter::WriteTitle(Point at, const Label& title, Font font) {
    _List.push_back(Text{title.In(_Language), {at.x, at.y, _Room.width, _Room.height}, font});
}

void PanelWriter::Write(Point at, Cell cell) {
    // The bar goes into the list before its text, which would otherwise be covered. A cell with
    // empty text still gets its bar.
    if (cell.bar) _List.push_back(Block{cell.bar->bitmap, {at.x, at.y, cell.bar->width.In(_Language), kBarHeight}});
    if (cell.text.empty()) return;
    const Colour colour = cell.bar ? Colour::Black : Colour::White;
    const Rect box{at.x, at.y, _Room.width, _Room.height};
    _List.push_back(Text{std::move(cell.text), box, cell.font.value_or(_Font), colour});
}

void PanelWriter::WriteRow(std::span<const int> columns, int y, Row row) {
    for (size_t i = 0; i < row.size(); ++i) Write({columns[i], y}, std::move(row[i]));
}

void PanelWriter::WritePositionRow(std::span<const int> columns, int y, OSDCoordinateSystem system, Row row) {
    // Two columns suffice, as a grid row is a heading and one reference: with a first column of 90
    // they are 90 and 290. `columns` must not be empty, whatever the system.
    const std::array grid_columns{columns[0], columns[0] + kGridReferenceIndent};
    WriteRow(IsGrid(system) ? grid_columns : columns, y, std::move(row));
}

Row PositionRow(const Frame& frame, const PositionLabels& labels, const RawPosition& position, Cell sea_level_height) {
    const Speaker say = frame.Say();
    const OSDCoordinateSystem system = frame.options.coordinate_system;
    const ShownPosition shown = ConvertPosition(position, system);
    // The system's numeric value is the index into `headings`, so their order must follow the
    // enumeration. A value past the end gives an empty heading.
    const std::wstring heading = say(LabelFor(labels.headings, static_cast<size_t>(system)));
    const auto dms = [&](double degrees, Axis axis) {
        return FormatDms(degrees, axis, kSecondsPrecision, frame.options.whole_seconds);
    };

    switch (system) {
        case OSDCoordinateSystem::WGS84:
            // The one case that uses the caller's height cell, with any bar or font it carries;
            // the other systems word the converted height or show none.
            return {heading, FormatDecimal(say, labels.longitude, shown.x, Axis::Longitude),
                    FormatDecimal(say, labels.latitude, shown.y, Axis::Latitude), std::move(sea_level_height)};
        case OSDCoordinateSystem::CGCS2000:
            return {heading, say(labels.longitude_dms, dms(shown.x, Axis::Longitude)),
                    say(labels.latitude_dms, dms(shown.y, Axis::Latitude)), say(labels.converted_height, shown.height)};
        case OSDCoordinateSystem::GaussKrueger: {
            const auto [x, y, height] = FormatGaussKrueger(say, shown);
            return {heading, x, y, height};
        }
        case OSDCoordinateSystem::UTM:
        case OSDCoordinateSystem::MGRS:
            return {heading, shown.grid};
    }
    // An empty row, for which `WriteRow` adds nothing.
    return {};
}

}  // namespace ZEL::OSD
