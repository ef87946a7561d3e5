/*
 * Builds the viewer's `Options` from the command line. `ParseOptions` sets defaults, then walks
 * the arguments once, giving each option with its value to `Apply` and taking bare arguments as
 * sources. Mistakes are thrown from wherever they are found, so a caller never receives half-read
 * options.
 */
#include "options.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

/// The place of `value` among `names`, as an enumerator.
template <typename Choice>
Choice Choose(std::string_view value, std::initializer_list<std::string_view> names) {
    // The index becomes the enumerator, so the names must stand in the order of the enumeration's
    // values, starting at 0: "ru" is third among the languages and gives 2. A new name belongs at
    // the place of its value.
    const auto found = std::find(names.begin(), names.end(), value);
    if (found == names.end()) throw std::invalid_argument("unknown value " + std::string(value));
    return static_cast<Choice>(found - names.begin());
}

// Texts such as paths and URLs are stored as the bare pointer, so `value` must outlive the
// options.
void Apply(Options& options, std::string_view name, const char* value) {
    auto& player = options.player;
    if (name == "--language") {
        player.language = Choose<ZEL::ZELLanguage>(value, {"zh", "en", "ru", "ko"});
    } else if (name == "--osd") {
        player.osd_operator = Choose<ZEL::ZELOSDOperator>(value, {"aircraft", "full", "compact", "hidden"});
    } else if (name == "--coordinates") {
        player.osd_coordinate_system =
            Choose<ZEL::OSDCoordinateSystem>(value, {"wgs84", "cgcs2000", "gk", "utm", "mgrs"});
    } else if (name == "--rtsp") {
        player.rtsp_transport = Choose<uint32_t>(value, {"udp", "multicast", "tcp"});
    } else if (name == "--map") {
        player.ar_vector_path = value;
    } else if (name == "--camera") {
        player.ar_camera_config_path = value;
    } else if (name == "--style") {
        player.ar_style_path = value;
    } else if (name == "--out") {
        options.out_path = value;
    } else if (name == "--push") {
        options.push_url = value;
    } else if (name == "--size") {
        // Both numbers have to be read: "1280" alone gives 1 and is refused. Four digits at most
        // keep each number far from overflowing an int.
        if (std::sscanf(value, "%4dx%4d", &options.width, &options.height) != 2 || options.width < 1 ||
            options.height < 1) {
            throw std::invalid_argument("a size looks like 1280x720");
        }
    } else {
        throw std::invalid_argument("unknown option " + std::string(name));
    }
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
    Options options;
    auto& player = options.player;
    // Set before the loop, so that `--language` can replace it.
    player.language = ZEL::ZELLanguage::English;
    player.show_loading_animation = 1;
    player.ar_enable = player.ar_show_name = player.ar_show_line = player.ar_show_point = 1;

    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Reading goes on after this, so a later mistake still throws; only the missing source is
        // forgiven at the end.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument.rfind("--", 0) == 0) {
            // The next argument is the value whatever it looks like: in `--out --size`, the folder
            // is "--size".
            if (++i == argc) throw std::invalid_argument(argument + " needs a value");
            Apply(options, argument, argv[i]);
        } else if (!player.major_url) {
            // The pointer from `argv`, not from `argument`, whose text is gone after this turn of
            // the loop. The first bare argument lands here, the second becomes the sub source, and
            // a third is refused.
            player.major_url = argv[i];
        } else if (!player.sub_url) {
            player.sub_url = argv[i];
        } else {
            throw std::invalid_argument("more than two sources");
        }
    }
    if (!player.major_url && !options.help) throw std::invalid_argument("no source");
    return options;
}

void PrintOptions() {
    // The size and the folder named here repeat the defaults in `Options` and have to change with
    // them.
    std::puts(R"(Usage: viewer [options] MAJOR [SUB]
Shows a live stream (udp://, rtsp://, rtmp://, http://, webrtc://, webrtcs://), which it also records, or a file.

Options:
  --size WxH          of the window; 1280x720
  --language L        zh, en, ru or ko
  --osd MODE          aircraft, full, compact or hidden
  --coordinates C     wgs84, cgcs2000, gk, utm or mgrs
  --rtsp TRANSPORT    udp, multicast or tcp
  --map FILE --camera FILE --style FILE
                      draw map features over the picture
  --out FOLDER        where recordings and snapshots go; the working folder
  --push URL          encode what is shown to this URL or file)");
}
