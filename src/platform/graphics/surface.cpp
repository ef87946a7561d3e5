/*
 * Keeps content as a colour yet to be filled in, a picture yet to be converted, or finished
 * pixels. Reading settles whatever is pending into `_Pixels`; writing does the same, then makes a
 * copy of its own if the pixels are shared.
 */
#include "platform/graphics/surface.h"

#include <utility>

#include "platform/graphics/convert.h"
#include "platform/graphics/pixel_rows.h"

namespace ZEL::Platform {

Surface::Surface(PixelFormat format, Size size, Picture::Allocator allocator)
    : _Format(format), _Size(size), _Allocator(std::move(allocator)) {
    if (format == PixelFormat::Bgra) {
        Clear(0);
    } else {
        // `Clear` serves `Bgra` only, so other formats get their pixels at once.
        _Pixels = Picture(format, size.width, size.height);
    }
}

void Surface::Clear(Pixel colour) {
    _ClearColour = colour;
    _Unconverted = {};
}

void Surface::Assign(Picture picture) {
    _ClearColour.reset();
    _Unconverted = {};
    (picture.Format() == _Format ? _Pixels : _Unconverted) = std::move(picture);
}

void Surface::Discard() {
    Clear(0);
    // Pixels that nobody shares are kept for the next drawing.
    if (_Pixels.IsShared()) _Pixels = {};
}

const Picture& Surface::Read() {
    if (_ClearColour) {
        const View pixels = _Overwrite();
        for (int y = 0; y < pixels.height; ++y) FillRow(PixelRow(pixels, y), pixels.width, *_ClearColour);
        _ClearColour.reset();
    } else if (_Unconverted) {
        Converter().Convert(_Unconverted.Read(), _Overwrite());
        _Unconverted = {};
    }
    return _Pixels;
}

View Surface::Write() {
    if (!Read().IsShared()) return _Pixels.Write();
    // Holds on to the old pixels while `_Overwrite` puts a new picture in their place.
    const Picture shared = _Pixels;
    const View own = _Overwrite();
    CopyPixels(shared.Read(), own);
    return own;
}

Surface::Opened Surface::WriteWithoutClearing() {
    if (!_ClearColour) return {Write()};
    // Taking the colour out also ends the pending clear; otherwise the next `Read` would paint
    // over what the caller drew.
    return {_Overwrite(), std::exchange(_ClearColour, std::nullopt)};
}

View Surface::_Overwrite() {
    if (!_Pixels || _Pixels.IsShared()) _Pixels = Picture::Blank(_Format, _Size.width, _Size.height, _Allocator);
    return _Pixels.Overwrite();
}

}  // namespace ZEL::Platform
