#include "platform/graphics/blitter.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/graphics/convert.h"

namespace ZEL::Platform {
namespace {

/// So many rows are worked on together; they fit the cache.
constexpr int kBandRows = 32;

/// The target's pixels that all of the source replaces one for one; none when the copy is more than that.
std::optional<Rect> PlainLanding(const Picture& source, const Blit& blit) {
    const Placement& placement = blit.placement;
    if (blit.blend || placement.radians != 0 || placement.flip_horizontal || placement.flip_vertical) return {};
    if (placement.source != Bounds(source.Read())) return {};

    const RectF& to = placement.destination;
    if (!(to.x >= 0 && to.x <= blit.clip.x + blit.clip.w && to.y >= 0 && to.y <= blit.clip.y + blit.clip.h)) return {};
    const Rect landing{static_cast<int>(to.x), static_cast<int>(to.y), source.Width(), source.Height()};
    if (ToRectF(landing) != to || Intersection(landing, blit.clip) != landing) return {};
    return landing;
}

void FillBeside(Span span, const View& target, int y, Pixel colour) {
    FillRow(PixelRow(target, y), span.begin, colour);
    FillRow(PixelRow(target, y) + span.end, target.width - span.end, colour);
}

void FillAround(const Rect& rect, const View& target, Pixel colour) {
    for (int y = 0; y < target.height; ++y) {
        FillBeside(y >= rect.y && y < rect.y + rect.h ? Span{rect.x, rect.x + rect.w} : Span{}, target, y, colour);
    }
}

void ConvertSmoothly(const ConstView& source, const Gain& gain, const View& target) {
    const int columns = (source.width + 1) / 2;
    const int last_row = (source.height - 1) / 2;
    const bool planar = source.format == PixelFormat::I420;
    std::vector<int16_t> first(2 * columns), second(2 * columns), scratch(columns + 2);
    const auto upsample = [&](std::vector<int16_t>& row, int y, int plane, int offset) {
        const int far = std::clamp(y / 2 + (y % 2 == 0 ? -1 : 1), 0, last_row);
        UpsampleChromaRow(row.data(), columns, source.Row(plane, y / 2) + offset, source.Row(plane, far) + offset,
                          planar ? 1 : 2, scratch.data());
    };

    const auto& u = source.format == PixelFormat::Nv21 ? second : first;
    const auto& v = source.format == PixelFormat::Nv21 ? first : second;
    for (int y = 0; y < source.height; ++y) {
        upsample(first, y, 1, 0);
        upsample(second, y, planar ? 2 : 1, planar ? 0 : 1);
        ConvertYuvRow(PixelRow(target, y), source.width, source.Row(0, y), u.data(), v.data(), gain);
    }
}

/// Whether a blit covers enough pixels to be worth more threads.
bool IsLarge(double width, double height) {
    constexpr double kLargeArea = 640 * 480;
    return width * height >= kLargeArea;
}

/// YUV into BGRA of the same size, with the blit's gain. At the edges of `source` the chroma goes on as it is there.
void Convert(const ConstView& source, const Blit& blit, const View& target, Crew& crew) {
    if (blit.filter == Filter::Linear) return ConvertSmoothly(source, blit.gain, target);

    // In bands, so that the gain finds the pixels still in the cache. A large picture's are shared out, since the
    // operator waits for each.
    std::atomic<int> next_top = 0;
    const auto convert = [&] {
        Converter converter;
        for (int top = 0; (top = next_top.fetch_add(kBandRows)) < source.height;) {
            const Rect band{0, top, source.width, std::min(kBandRows, source.height - top)};
            converter.Convert(Crop(source, band), Crop(target, band));
            if (blit.gain == Gain{}) continue;
            for (int y = top; y < top + band.h; ++y) ModulateRow(PixelRow(target, y), band.w, blit.gain);
        }
    };
    IsLarge(source.width, source.height) ? crew.Run(convert) : convert();
}

/// Draws a blit from a BGRA picture band by band. Each thread has its own.
class BandPainter {
public:
    BandPainter(const Picture& source, const Blit& blit, const Surface::Opened& target)
        : _Blit(blit),
          _Target(target),
          _Projection(blit.placement, blit.clip),
          _Sampler(source, _Projection, blit.filter),
          _Unblended(blit.blend ? target.pixels.width : 0) {}

    void Paint(int top) {
        const int rows = std::min(kBandRows, _Target.pixels.height - top);
        std::array<Span, kBandRows> spans;
        for (int row = 0; row < rows; ++row) {
            spans[row] = _Projection.Covered(top + row);
            if (_Target.background) FillBeside(spans[row], _Target.pixels, top + row, *_Target.background);
        }
        for (int left = 0; left < _Target.pixels.width; left += _Sampler.MaxSpan()) {
            for (int row = 0; row < rows; ++row) {
                const Span piece{std::max(spans[row].begin, left), std::min(spans[row].end, left + _Sampler.MaxSpan())};
                if (piece.Count() > 0) _PaintSpan(top + row, piece);
            }
        }
    }

private:
    void _PaintSpan(int y, Span span) {
        Pixel* covered = PixelRow(_Target.pixels, y) + span.begin;
        Pixel* sampled = _Blit.blend ? _Unblended.data() : covered;
        _Sampler.Read(y, span, sampled);
        if (_Blit.ignore_alpha) MakeRowOpaque(sampled, span.Count());
        if (_Blit.gain != Gain{}) ModulateRow(sampled, span.Count(), _Blit.gain);
        if (_Blit.blend) BlendRow(covered, span.Count(), sampled, *_Blit.blend);
    }

    const Blit& _Blit;
    const Surface::Opened& _Target;
    const Projection _Projection;
    Sampler _Sampler;
    std::vector<Pixel> _Unblended;
};

/// Of the samplings, only turning a large picture takes long enough to be worth more threads.
bool IsHeavy(const Placement& placement) {
    return placement.radians != 0 && IsLarge(placement.destination.w, placement.destination.h);
}

}  // namespace

Rect PartToConvert(const Rect& source, Size size) {
    constexpr int kMargin = 2;
    const Point start{std::max(source.x - kMargin, 0) & ~1, std::max(source.y - kMargin, 0) & ~1};
    const Point end{std::min(source.x + source.w + kMargin, size.width),
                    std::min(source.y + source.h + kMargin, size.height)};
    return {start.x, start.y, end.x - start.x, end.y - start.y};
}

void Blitter::Draw(Picture source, Blit blit, Surface& target) {
    blit.clip = Intersection(blit.clip, target.Bounds());
    const auto landing = PlainLanding(source, blit);

    if (source.Format() == PixelFormat::Bgra) {
        const bool unchanged = blit.gain == Gain{} && !blit.ignore_alpha;
        if (unchanged && landing == target.Bounds()) return target.Assign(std::move(source));
        return _Sample(source, blit, target);
    }

    if (landing) {
        const auto [pixels, background] = target.WriteWithoutClearing();
        if (background) FillAround(*landing, pixels, *background);
        return Convert(source.Read(), blit, Crop(pixels, *landing), _Crew);
    }

    // A zoomed picture needs only a part converted. It goes to its own place, so that the sampler's coordinates stay;
    // the sampler never looks at the rest, which holds whatever an earlier picture left there.
    Picture& converted = _Scratch(source.Width(), source.Height());
    const Rect part = PartToConvert(blit.placement.source, {source.Width(), source.Height()});
    Convert(Crop(source.Read(), part), blit, Crop(converted.Overwrite(), part), _Crew);
    blit.gain = {};
    _Sample(converted, blit, target);
}

Picture& Blitter::_Scratch(int width, int height) {
    const auto fits = [&](const Picture& picture) { return picture.Width() == width && picture.Height() == height; };
    if (!fits(_Converted[0])) std::swap(_Converted[0], _Converted[1]);
    if (!fits(_Converted[0])) _Converted[0] = Picture::Blank(PixelFormat::Bgra, width, height);
    return _Converted[0];
}

void Blitter::_Sample(const Picture& source, const Blit& blit, Surface& target) {
    const Surface::Opened opened = blit.blend ? Surface::Opened{target.Write()} : target.WriteWithoutClearing();
    std::atomic<int> next_top = 0;
    const auto paint = [&] {
        BandPainter painter(source, blit, opened);
        for (int top = 0; (top = next_top.fetch_add(kBandRows)) < opened.pixels.height;) painter.Paint(top);
    };
    IsHeavy(blit.placement) ? _Crew.Run(paint) : paint();
}

}  // namespace ZEL::Platform
