/*
 * Draws the gimbal dial and the pan and tilt scales at fixed canvas positions, appending shapes
 * and texts to the caller's list. Raw angles become degrees for the texts and the scales, while
 * the dial pointer works in radians. In north-up mode the dial shows the gimbal at zero and both
 * scales add nothing. No state is kept between calls.
 */
#include "osd/zel_osd_symbology.h"

#include <cmath>

#include "osd/zel_osd_readings.h"

namespace ZEL::OSD {
namespace {

constexpr Point kDialCentre{1800, 500};
constexpr int kDialRadius = 80;
constexpr float kDialStroke = 3;
constexpr int kPointerTipRadius = 103;
constexpr int kPointerHalfWidth = 12;

/// Every 45 degrees, from the rim inwards.
constexpr Point kDialTicks[][2] = {
    {{1880, 500}, {1875, 500}}, {{1856, 443}, {1853, 446}}, {{1800, 420}, {1800, 425}}, {{1743, 443}, {1746, 446}},
    {{1720, 499}, {1725, 499}}, {{1743, 556}, {1746, 553}}, {{1799, 580}, {1799, 575}}, {{1856, 556}, {1853, 553}},
};

/// Clockwise from the nose.
constexpr Point kAircraftSymbol[] = {
    {1800, 460}, {1805, 467}, {1805, 489}, {1835, 511}, {1835, 518}, {1805, 506}, {1805, 530}, {1810, 533}, {1810, 542},
    {1800, 537}, {1790, 542}, {1790, 533}, {1795, 530}, {1795, 506}, {1765, 518}, {1765, 511}, {1795, 489}, {1795, 467},
};

constexpr float kScaleStroke = 2;
constexpr int kScaleDivisions = 12;

Point Truncate(float x, float y) {
    return {static_cast<int>(x), static_cast<int>(y)};
}

/// `pan` is in radians, clockwise from straight up.
Triangle DialPointer(float pan) {
    // Turns a clockwise angle from straight up into the counterclockwise angle from the right that
    // `cos` and `sin` expect. Pan 0 gives about 90 degrees, so the tip lands at 1800, 397.
    const auto angle = static_cast<float>(90 / 57.3 - pan);
    const float right = std::cos(angle);
    const float up = std::sin(angle);
    const auto at_radius = [&](float radius) {
        // Canvas y grows downwards, so the upward part is subtracted.
        return Point{kDialCentre.x + static_cast<int>(radius * right), kDialCentre.y - static_cast<int>(radius * up)};
    };
    const Point base = at_radius(kDialRadius);
    // `dx` and `dy` run at right angles to the radius, so the base corners lie 12 pixels to either
    // side of the point on the rim. For pan 0 that is about x 1812 and 1788 at y 420.
    const float dx = kPointerHalfWidth * up;
    const float dy = kPointerHalfWidth * right;
    return {{at_radius(kPointerTipRadius), Truncate(base.x + dx, base.y + dy), Truncate(base.x - dx, base.y - dy)}};
}

/// From `wide_from` on the text starts further left, to stay centred.
Text DialReadout(float degrees, float wide_from, int y) {
    return {FormatWide(L"%.1f°", degrees), {degrees < wide_from ? 1785 : 1781, y, 100, 100}, Font::YaHei15};
}

int TickLength(int tick) {
    // Every third tick is long. With 12 divisions that is each 90 degrees on the pan scale and
    // each 45 on the tilt scale.
    return tick % 3 == 0 ? 15 : 10;
}

Text ScaleReadout(float degrees, Point at) {
    // The cast drops the fraction towards zero, so both 0.9 and -0.9 read 0.
    return {FormatWide(L"%d°", static_cast<int>(degrees)), {at.x, at.y, 60, 60}, Font::YaHei15};
}

}  // namespace

void DrawGimbalDial(DisplayList& list, const Frame& frame) {
    const FramePosRecord& pos = frame.pos;
    const bool north_up = frame.IsNorthUp();
    list.push_back(Circle{kDialCentre, kDialRadius, kDialStroke});
    for (const auto& tick : kDialTicks) list.push_back(Line{tick[0], tick[1], kDialStroke});
    list.push_back(Figure{kAircraftSymbol, kDialStroke});
    // The raw pan is in 1e-4 rad, so dividing by 10000 gives the radians that the pointer takes;
    // `Degrees` would be the wrong unit here.
    list.push_back(DialPointer(north_up ? 0 : pos.gimbal_frame_pan / 10000.0F));
    list.push_back(DialReadout(Bearing(Degrees(pos.heading)), 10, 437));
    list.push_back(DialReadout(north_up ? 0 : Bearing(Degrees(pos.gimbal_attitude_azimuth)), 100, 357));
    list.push_back(Box{{north_up ? 1769 : 1773, 357, 60, 20}, kDialStroke});
}

void DrawPanScale(DisplayList& list, const Frame& frame) {
    if (frame.IsNorthUp()) return;
    constexpr int kLeft = 490;  // -180 degrees
    constexpr int kLength = 900;
    constexpr int kY = 1050;
    list.push_back(Line{{kLeft, kY}, {kLeft + kLength, kY}, kScaleStroke});
    for (int tick = 0; tick <= kScaleDivisions; ++tick) {
        // Multiplying before dividing keeps the integer position exact: tick 5 stands at 490 + 375
        // = 865.
        const int x = kLeft + tick * kLength / kScaleDivisions;
        list.push_back(Line{{x, kY - TickLength(tick)}, {x, kY}, kScaleStroke});
    }

    const float pan = Bearing(Degrees(frame.pos.gimbal_frame_pan));
    // Moves pan 0 to the middle of the scale, at 2.5 pixels per degree. Pan 90 lands at 1165 and
    // pan 270, which is 90 to the left, at 715. Exactly 180 falls on the right end, and anything
    // just above it on the left end.
    const float x = kLeft + (pan <= 180 ? pan + 180 : pan - 180) * kLength / 360;
    list.push_back(Triangle{{Truncate(x, kY), Truncate(x - 10, kY + 30), Truncate(x + 10, kY + 30)}, Colour::Red});
    // In the last 30 degrees before straight ahead the readout stands left of the marker: at pan
    // 340 the marker is at 890 and the text at 850, not 900.
    list.push_back(ScaleReadout(pan, Truncate(pan > 330 ? x - 40 : x + 10, kY + 10)));
}

void DrawTiltScale(DisplayList& list, const Frame& frame) {
    if (frame.IsNorthUp()) return;
    constexpr int kBottom = 840;  // -90 degrees
    constexpr int kLength = 600;
    constexpr int kX = 40;
    list.push_back(Line{{kX, kBottom - kLength}, {kX, kBottom}, kScaleStroke});
    for (int tick = 0; tick <= kScaleDivisions; ++tick) {
        const int y = kBottom - tick * kLength / kScaleDivisions;
        list.push_back(Line{{kX, y}, {kX + TickLength(tick), y}, kScaleStroke});
    }

    const float tilt = Degrees(frame.pos.gimbal_frame_tilt);
    // Tilt rises up the canvas while y falls: -90 is at 840, 0 at 540 and 90 at 240.
    const float y = kBottom - (tilt + 90) * kLength / 180;
    list.push_back(Triangle{{Truncate(kX, y), Truncate(kX - 30, y - 10), Truncate(kX - 30, y + 10)}, Colour::Red});
    // The readout hangs below the marker above -15 degrees and stands over it from there down:
    // tilt 0 puts it at y 548, tilt -30 at 612.
    list.push_back(ScaleReadout(tilt, Truncate(5, tilt > -15 ? y + 8 : y - 28)));
}

}  // namespace ZEL::OSD
