/*
 * Reads the overlay's map and the camera's frame size from files. LoadMap first gets the pens from
 * the style table, then walks through each layer's features and flattens their geometries into
 * points and lines that carry their own pen. LoadCameraConfig is separate and takes the frame size
 * from an XML file. Neither reports a failure to its caller: what cannot be read is left out or
 * stays at its default.
 */
#include "spatial/zel_ar_map.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <cpl_minixml.h>
#include <ogrsf_frmts.h>

#include "platform/system/unicode.h"
#include "spatial/zel_known_cst.h"

namespace ZEL::Motion {
namespace {

struct NamedStyle {
    const char* name;
    const char* default_style;
};

constexpr NamedStyle kPointStyle{"@point_style", "PEN(c:#008000,w:30.000000)"};
constexpr NamedStyle kLinesStyle{"@lines_style", "PEN(c:#FF0000,w:20.000000)"};
constexpr NamedStyle kPolysStyle{"@polys_style", "PEN(c:#0000FF,w:1px);BRUSH(fc:#0000FF)"};
constexpr NamedStyle kNamesStyle{"@names_style", "PEN(c:#000000)"};

// An existing file is taken as it is: a name that it lacks gets no default, and its pen is then
// none. Only when there is no file are the defaults used, and written out for later runs.
void LoadStyleTable(OGRStyleTable& table, const std::string& path) {
    if (VSIStatBufL status; VSIStatExL(path.c_str(), &status, VSI_STAT_EXISTS_FLAG) == 0) {
        table.LoadStyleTable(path.c_str());
        return;
    }
    for (const NamedStyle& style : {kPointStyle, kLinesStyle, kPolysStyle, kNamesStyle}) {
        table.AddStyle(style.name, style.default_style);
    }
    table.SaveStyleTable(path.c_str());
}

// For "PEN(c:#0000FF,w:1px)" the number ends before "px", so the answer is true. For
// "w:20.000000)" it ends before the bracket, so it is false. CPLStrtod expects a decimal point
// whatever the locale.
bool HasWidthInPixels(const char* style) {
    const char* width = std::strstr(style, "w:");
    if (!width) return false;
    char* unit = nullptr;
    CPLStrtod(width + 2, &unit);
    return STARTS_WITH(unit, "px");
}

/// The first tool of a style string, if that is a pen. `style` may be null.
std::optional<Pen> ReadPen(const char* style) {
    if (!style) return std::nullopt;
    // Tables are often written "name: PEN(...)", and OGR would take the blank for part of the tool's name.
    style += std::strspn(style, " \t");
    OGRStyleMgr manager;
    if (!manager.InitStyleString(style)) return std::nullopt;
    // GetPart hands over a new object, which the caller has to delete.
    const std::unique_ptr<OGRStyleTool> tool(manager.GetPart(0));
    if (!tool || tool->GetType() != OGRSTCPen) return std::nullopt;

    auto& source = static_cast<OGRStylePen&>(*tool);
    Pen pen;
    // The getters below set this on each call, so it must be read before the next one.
    GBool missing = false;
    if (const char* colour = source.Color(missing); colour && !missing) pen.colour = colour;
    // OGR answers in millimetres, its default unit, which would make a hair of "1px".
    if (HasWidthInPixels(style)) source.SetUnit(OGRSTUPixel);
    if (const double width = source.Width(missing); !missing) pen.width = static_cast<float>(width);
    return pen;
}

/// The pens for the lines and the polygons of a feature.
struct LinePens {
    std::optional<Pen> line;
    std::optional<Pen> ring;
};

LinePens ChoosePens(const OGRFeature& feature, const LinePens& from_table) {
    // A style that is only a name refers to the dataset's own table, which is not used.
    const char* own = feature.GetStyleString();
    if (!own || own[0] == '\0' || own[0] == '@') return from_table;
    // The feature's own style replaces the table's completely. If it does not begin with a pen, as
    // "BRUSH(fc:#0000FF)" does not, both pens are none and the feature's lines are not drawn.
    const std::optional<Pen> pen = ReadPen(own);
    return {pen, pen};
}

void AddLine(MapFeature& feature, const OGRSimpleCurve& curve, const std::optional<Pen>& pen) {
    // Without a pen the line does not enter the map at all.
    if (!pen) return;
    MapLine& line = feature.lines.emplace_back(MapLine{.pen = *pen});
    for (int i = 0; i < curve.getNumPoints(); ++i) {
        // Y comes before X, as it does for points. The bounds have to keep the same order as the
        // vertices, and no height is passed on.
        line.vertices.push_back({curve.getY(i), curve.getX(i)});
        line.bounds.extend(Eigen::Vector2d(curve.getY(i), curve.getX(i)));
    }
}

void AddGeometry(MapFeature& feature, const OGRGeometry& geometry, const LinePens& pens) {
    if (geometry.IsEmpty()) return;
    // Flattening drops the Z and M variants of a type, so that a point with a height also counts
    // as wkbPoint.
    switch (wkbFlatten(geometry.getGeometryType())) {
        case wkbPoint: {
            const OGRPoint& point = *geometry.toPoint();
            feature.points.push_back({point.getY(), point.getX(), point.getZ()});
            break;
        }
        case wkbLineString:
            AddLine(feature, *geometry.toLineString(), pens.line);
            break;
        case wkbPolygon:
            // Goes through the outer ring and the holes alike; each becomes a line of its own.
            for (const OGRLinearRing* ring : *geometry.toPolygon()) AddLine(feature, *ring, pens.ring);
            break;
        case wkbMultiPoint:
        case wkbMultiLineString:
        case wkbMultiPolygon:
        case wkbGeometryCollection:
            // The multi types are collections too, so one branch serves them all, and nested
            // collections are handled by the recursion.
            for (const OGRGeometry* member : *geometry.toGeometryCollection()) AddGeometry(feature, *member, pens);
            break;
        default:
            break;
    }
}

MapFeature ReadFeature(const OGRFeature& source, const LinePens& table_pens) {
    MapFeature feature;
    if (const OGRGeometry* geometry = source.GetGeometryRef()) {
        AddGeometry(feature, *geometry, ChoosePens(source, table_pens));
    }
    // OGR ignores case here, so "Name" is found too. Without such a field the name stays empty,
    // and the geometry is kept.
    if (const int field = source.GetFieldIndex("name"); field >= 0) {
        feature.name = ToWide(source.GetFieldAsString(field));
    }
    return feature;
}

std::vector<MapFeature> LoadFeatures(const std::string& path, const LinePens& table_pens) {
    std::vector<MapFeature> features;
    const GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_VERBOSE_ERROR));
    if (!dataset) return features;
    for (OGRLayer* layer : dataset->GetLayers()) {
        if (!layer) continue;
        // Copies what is needed out of each feature, since the dataset is closed on return.
        for (const auto& feature : *layer) features.push_back(ReadFeature(*feature, table_pens));
    }
    return features;
}

/// Attributes and comments are children too, and do not count.
const CPLXMLNode* FindChildElement(const CPLXMLNode* parent, long index) {
    long position = 0;
    for (const CPLXMLNode* child = parent ? parent->psChild : nullptr; child; child = child->psNext) {
        // Only elements advance the position, because the type is tested first. With a comment, A
        // and B as children, index 1 gives B. A negative or too large index finds nothing.
        if (child->eType == CXT_Element && position++ == index) return child;
    }
    return nullptr;
}

}  // namespace

ARMap LoadMap(const std::string& vector_path, const std::string& style_path) {
    // The lock also keeps one player from reading the style table that another has half written.
    const auto lock = LockGdalDrivers();
    GDALAllRegister();
    OGRStyleTable table;
    LoadStyleTable(table, style_path);

    const auto pen_of = [&](const NamedStyle& style) { return ReadPen(table.Find(style.name)); };
    // A table without a polygon style draws rings with the line style. If it has one that does not
    // begin with a pen, there is no such fallback and the rings are left out.
    const LinePens pens{.line = pen_of(kLinesStyle),
                        .ring = pen_of(table.Find(kPolysStyle.name) ? kPolysStyle : kLinesStyle)};
    // The lock is still held while the features are read, as it lasts until the function returns.
    return {
        .features = LoadFeatures(vector_path, pens), .point_pen = pen_of(kPointStyle), .name_pen = pen_of(kNamesStyle)};
}

FrameSize LoadCameraConfig(const std::string& path) {
    const CPLXMLTreeCloser document(CPLParseXMLFile(path.c_str()));
    // The "=" makes the search start at the top-level nodes themselves and not at their children.
    // A file that could not be parsed also ends up here without a root.
    const CPLXMLNode* root = CPLGetXMLNode(document.get(), "=Configuration");
    if (!root) return {};
    // "si" is the index, from zero, of the chosen element under Options; without it the first one
    // is taken.
    const long selected = std::strtol(CPLGetXMLValue(root, "si", "0"), nullptr, 10);
    const CPLXMLNode* option = FindChildElement(CPLGetXMLNode(root, "Options"), selected);
    if (!option) return {};

    // The file's numbers are divided by 1000, so "13.2" becomes 0.0132. A missing key counts as 0.
    const auto millimetres = [&](const char* key) { return CPLAtofM(CPLGetXMLValue(option, key, "0")) / 1000; };
    return {millimetres("frameSize.Width"), millimetres("frameSize.Height")};
}

}  // namespace ZEL::Motion
