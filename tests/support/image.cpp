#include "support/image.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "support/files.h"
#include "support/process.h"

namespace ZEL::Test {
namespace {

const uint8_t* PixelAt(const Image& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) throw std::out_of_range("pixel outside the image");
    return &image.bgra[4 * (static_cast<size_t>(y) * image.width + x)];
}

}  // namespace

bool Rgb::Near(const Rgb& other, int tolerance) const {
    return std::max({std::abs(red - other.red), std::abs(green - other.green), std::abs(blue - other.blue)}) <=
           tolerance;
}

std::ostream& operator<<(std::ostream& stream, const Rgb& colour) {
    return stream << "rgb(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
}

Image Image::Of(const Platform::ConstView& bgra_pixels) {
    Image image{bgra_pixels.width, bgra_pixels.height};
    for (int y = 0; y < image.height; ++y) {
        image.bgra.insert(image.bgra.end(), bgra_pixels.Row(0, y), bgra_pixels.Row(0, y) + 4 * image.width);
    }
    return image;
}

Image Image::Load(const std::string& path) {
    Image image;
    char comma = 0;
    std::istringstream(Shell("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + path + "'")) >>
        image.width >> comma >> image.height;
    const std::string bytes = Shell("ffmpeg -v quiet -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt bgra -");
    image.bgra.assign(bytes.begin(), bytes.end());
    if (bytes.size() != size_t{4} * image.width * image.height) throw std::runtime_error("cannot decode " + path);
    return image;
}

void Image::Save(const std::string& path) const {
    const std::string raw = path + ".raw";
    WriteFile(raw, {reinterpret_cast<const char*>(bgra.data()), bgra.size()});
    Shell("ffmpeg -v error -y -f rawvideo -pix_fmt bgr0 -s " + std::to_string(width) + "x" + std::to_string(height) +
          " -i '" + raw + "' '" + path + "'");
    std::filesystem::remove(raw);
}

Rgb Image::At(int x, int y) const {
    const uint8_t* pixel = PixelAt(*this, x, y);
    return {pixel[2], pixel[1], pixel[0]};
}

int Image::AlphaAt(int x, int y) const {
    return PixelAt(*this, x, y)[3];
}

int Image::Count(const Platform::Rect& area, const Rgb& colour, int tolerance) const {
    int count = 0;
    for (int y = area.y; y < area.y + area.h; ++y) {
        for (int x = area.x; x < area.x + area.w; ++x) count += At(x, y).Near(colour, tolerance);
    }
    return count;
}

Platform::Rect Image::InkBounds(const Rgb& background, int tolerance) const {
    Platform::Point first{width, height};
    Platform::Point last{-1, -1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (At(x, y).Near(background, tolerance)) continue;
            first = {std::min(first.x, x), std::min(first.y, y)};
            last = {std::max(last.x, x), y};
        }
    }
    if (last.x < 0) return {};
    return {first.x, first.y, last.x - first.x + 1, last.y - first.y + 1};
}

}  // namespace ZEL::Test
