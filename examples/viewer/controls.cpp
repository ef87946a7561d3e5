/*
 * Turns window events into player calls along two paths. Keys act at once: `OnKey` offers them
 * first to the camera, then to playback and the display settings. Wheel and drag are gathered by
 * `OnButton` and `OnDrag` in canvas points, and `OnTick` hands them on piece by piece. `OnResize`
 * has to follow the window, since the conversion to canvas points depends on its size.
 */
#include "controls.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <X11/X.h>
#include <X11/keysym.h>

namespace {

constexpr int kCanvasWidth = 1920;
constexpr int kCanvasHeight = 1080;
constexpr int kGimbalPercent = 50;
constexpr int kBrightnessStep = 16;
/// From the whole picture to the closest view.
constexpr int kZoomSteps = 23;

// 65 gives "1:05". Hours are not split off: 3725 gives "62:05".
std::string Minutes(int64_t seconds) {
    return std::to_string(seconds / 60) + (seconds % 60 < 10 ? ":0" : ":") + std::to_string(seconds % 60);
}

/// Steps a setting on to the next of its `count` values.
template <typename Setting>
Setting Cycle(Setting& setting, uint32_t count) {
    // The values must run from 0 without gaps. With a count of 4, 3 goes back to 0. The new value
    // is both stored and returned, so what the player is told and what is remembered agree.
    return setting = static_cast<Setting>((static_cast<uint32_t>(setting) + 1) % count);
}

}  // namespace

// Starts from the parameter the player was created with, so the first key press steps on from what
// is shown. The player is held by reference and must outlive this object.
Controls::Controls(ZEL::Player& player, const ZEL::Player::InitParameter& parameter, int width, int height)
    : _Player(player),
      _Width(width),
      _Height(height),
      _Language(parameter.language),
      _Osd(parameter.osd_operator),
      _Coordinates(parameter.osd_coordinate_system) {}

void Controls::PrintHelp() {
    std::puts(R"(
Picture:
  wheel, left drag    zoom, move          o  flight display      l  language      c  coordinates
  [ ]                 brightness          v  layout              f  defogging     m  map features
Live:
  w a s d             turn the gimbal     z x  camera zoom       right click  follow this point
  p                   save the picture as capture.ppm            r  renew the decoders
File:
  space  pause        .  step             left, right  1 s       down, up  10 s   0 to 9  go to that tenth

  q or Escape  quit)");
}

void Controls::OnResize(int width, int height) {
    _Width = width;
    _Height = height;
    _Player.WindowResize(width, height);
}

void Controls::OnKey(unsigned long key, bool pressed) {
    // Steering needs the release as well, to stop the movement; the other keys act on the press
    // alone.
    if (_SteerCamera(key, pressed) || !pressed) return;
    _Play(key);
    _ChangeDisplay(key);
}

void Controls::OnButton(unsigned button, int x, int y) {
    // Zoom and drag take points of the canvas; the camera command takes the window's own.
    _Pointer = _ToCanvas(x, y);
    if (button == Button1) _Grabbed = _Pointer;
    if (button == Button3) _Player.TriggerTargetLock(x, y);
    if (button == Button4 || button == Button5) {
        // The limit keeps a long spin from queueing more steps than the whole zoom range. Notches
        // the other way cancel waiting ones: 5 inward and 1 outward leave 4.
        _Notches = std::clamp(_Notches + (button == Button4 ? 1 : -1), -kZoomSteps, kZoomSteps);
    }
}

void Controls::OnDrag(int x, int y) {
    _Pointer = _ToCanvas(x, y);
    _Dragged = true;
}

void Controls::OnTick() {
    // Several moves between two ticks become one drag. From 100 over 130 to 150, the player gets
    // 100 to 150, and the next drag starts at 150. Without moving `_Grabbed`, the same stretch
    // would be sent again.
    if (std::exchange(_Dragged, false)) {
        _Player.Drag(_Grabbed.x, _Grabbed.y, _Pointer.x, _Pointer.y);
        _Grabbed = _Pointer;
    }
    if (_Notches != 0) {
        const int direction = _Notches > 0 ? 1 : -1;
        _Player.Zoom(direction, _Pointer.x, _Pointer.y);
        // One notch for each tick, so three quick notches take three ticks, each at the pointer's
        // latest noted place.
        _Notches -= direction;
    }
}

std::string Controls::Progress() const {
    // A live player leaves both as they are.
    int64_t position = 0;
    int64_t duration = 0;
    _Player.GetPosition(&position);
    _Player.GetDuration(&duration);
    // 75 s of 600 s gives " - 1:15 / 10:00".
    return duration > 0 ? " - " + Minutes(position) + " / " + Minutes(duration) : "";
}

/// The camera moves for as long as the key is held.
bool Controls::_SteerCamera(unsigned long key, bool pressed) {
    using Zoom = ZEL::ZELViewAngleControlType;
    if (key == XK_z || key == XK_x) {
        _Player.TriggerViewAngleControl(!pressed ? Zoom::Stop : key == XK_z ? Zoom::Add : Zoom::Sub);
        return true;
    }
    // Each comparison is 0 or 1, so d gives x = 1 and a gives x = -1. Both zero means that the key
    // does not steer, and `OnKey` passes it on.
    const int x = (key == XK_d) - (key == XK_a);
    const int y = (key == XK_w) - (key == XK_s);
    if (x == 0 && y == 0) return false;
    // Pressing w sends (0, 50), and releasing it sends (0, 0).
    const int percent = pressed ? kGimbalPercent : 0;
    _Player.TriggerGimbalPoseControl(x * percent, y * percent);
    return true;
}

void Controls::_Play(unsigned long key) {
    if (key == XK_space) _Player.TogglePause();
    if (key == XK_period) _Player.StepFrame();
    if (key == XK_Left) _Player.SeekBackward1s();
    if (key == XK_Right) _Player.SeekForward1s();
    if (key == XK_Down) _Player.SeekBackward10s();
    if (key == XK_Up) _Player.SeekForward10s();
    // The digit keys have consecutive symbols, so 7 seeks to 0.7.
    if (key >= XK_0 && key <= XK_9) _Player.SeekToRatio(static_cast<double>(key - XK_0) / 10);
    if (key == XK_r) _Player.Refresh();
    if (key == XK_p) _Player.CaptureMajorFrame(true);
}

void Controls::_ChangeDisplay(unsigned long key) {
    // Each count must equal the number of values of its setting; the first three match the lists
    // of names in options.cpp.
    if (key == XK_o) _Player.OsdSwitch(Cycle(_Osd, 4));
    if (key == XK_l) _Player.LanguageSwitch(Cycle(_Language, 4));
    if (key == XK_c) _Player.SetCoordinateSystem(Cycle(_Coordinates, 5));
    if (key == XK_v) _Player.SetLayoutOverride(Cycle(_Layout, 5));
    if (key == XK_f) _Player.DefogSwitch(Cycle(_Defog, 2));
    if (key == XK_m) {
        _Map = !_Map;
        _Player.SetAROverlaySwitch1(_Map);
        _Player.SetAROverlaySwitch2(_Map);
        _Player.SetAROverlaySwitch3(_Map);
    }
    if (key == XK_bracketleft || key == XK_bracketright) {
        // Clamped before the cast, as a negative number would wrap round to a large one. Up from
        // 128 the steps reach 240, then 255 and not 256; one step down from there is 239.
        _Brightness = std::clamp(_Brightness + (key == XK_bracketright ? kBrightnessStep : -kBrightnessStep), 0, 255);
        _Player.SetBrightness(static_cast<uint16_t>(_Brightness));
    }
}

/// The player fits the canvas into the middle of the window.
Controls::Point Controls::_ToCanvas(int x, int y) const {
    // Canvas pixels for one window pixel. The tighter side decides, hence the larger ratio: a
    // 1280x800 window gives max(1.5, 1.35) = 1.5 and bars of 40 pixels above and below. There y =
    // 40 becomes 540 + (40 - 400) * 1.5 = 0, while y = 0 in the bar becomes -60, since nothing is
    // clamped.
    const double scale =
        std::max(static_cast<double>(kCanvasWidth) / _Width, static_cast<double>(kCanvasHeight) / _Height);
    return {static_cast<int>(kCanvasWidth / 2.0 + (x - _Width / 2.0) * scale),
            static_cast<int>(kCanvasHeight / 2.0 + (y - _Height / 2.0) * scale)};
}
