#include <climits>

#include <gtest/gtest.h>

#include "dirododiz/display/zel_zoom_state.h"

namespace ZEL {
namespace {

using Platform::Point;
using Platform::Rect;
using Platform::Size;

TEST(Layout, FitsAPictureCentredWithAnEvenComputedSide) {
    const struct {
        Size target;
        Size picture;
        AVRational aspect;
        Rect expected;
    } cases[] = {
        {{1000, 1000}, kCanvasSize, {1, 1}, {0, 219, 1000, 562}},
        {{1300, 721}, kCanvasSize, {1, 1}, {9, 0, 1282, 721}},
        {{800, 600}, kCanvasSize, {3, 4}, {0, 0, 800, 600}},
        {{800, 600}, kCanvasSize, {0, 1}, {0, 75, 800, 450}},
        {{800, 600}, kCanvasSize, {-3, -4}, {0, 75, 800, 450}},
        {{800, 600}, kCanvasSize, {INT_MAX, 1}, {0, 300, 800, 1}},
        {{0, 0}, kCanvasSize, {1, 1}, {0, 0, 1, 1}},
        {kCanvasSize, {720, 576}, {1, 1}, {285, 0, 1350, 1080}},
    };
    for (const auto& c : cases) EXPECT_EQ(FitViewport(c.target, c.picture, c.aspect), c.expected) << &c - cases;
}

TEST(Layout, MapsAClickOntoWhatIsShownButNotOntoBarsOrEdges) {
    const WindowView boxed{.window = {1280, 1024}};
    const WindowView sub{.window = kCanvasSize, .sub = Size{720, 576}};
    const struct {
        WindowView view;
        Point click;
        std::optional<Point> expected;
    } cases[] = {
        {boxed, {640, 512}, Point{960, 540}},
        {boxed, {1, 153}, Point{1, 1}},
        {boxed, {640, 152}},
        {boxed, {0, 512}},
        {boxed, {1280, 512}},
        {boxed, {-1, -1}},
        {sub, {960, 540}, Point{360, 288}},
        {sub, {285, 540}},
        {{}, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(MapClick(c.view, {1, 1}, c.click), c.expected) << &c - cases;
}

TEST(Zoom, StepsAboutTheMiddleAndStaysOnTheCanvas) {
    ZoomState zoom;
    const auto step = [&](int direction, int times = 1) {
        while (times--) zoom.Zoom({direction, 960, 540}, kCanvas);
        return zoom.SourceRect(kCanvasSize);
    };
    EXPECT_EQ(step(1), (Rect{40, 22, 1840, 1035}));
    EXPECT_EQ(step(1), (Rect{80, 44, 1760, 990}));
    EXPECT_EQ(step(0), (Rect{40, 21, 1840, 1035}));
    EXPECT_EQ(step(-1), kCanvas);
    EXPECT_EQ(step(1, 30), (Rect{920, 506, 80, 45}));

    EXPECT_EQ(zoom.SourceRect({3840, 2160}), (Rect{1840, 1012, 160, 90}));
    EXPECT_EQ(zoom.SourceRect({1280, 720}), (Rect{920, 506, 80, 45}));
}

TEST(Zoom, FollowsADragUpToTheEdgeAndIgnoresRequestsBesideThePicture) {
    const Rect shown{480, 0, 960, 1080};
    ZoomState zoom;
    zoom.Zoom({1, 480, 540}, shown);
    EXPECT_EQ(zoom.SourceRect(kCanvasSize), kCanvas);

    for (int step = 0; step < 5; ++step) zoom.Zoom({1, 960, 540}, shown);
    const auto drag = [&](DragRequest request) {
        zoom.Drag(request, shown);
        const Rect rect = zoom.SourceRect(kCanvasSize);
        return Point{rect.x, rect.y};
    };
    EXPECT_EQ(drag({900, 500, 950, 490}), (Point{100, 130}));
    EXPECT_EQ(drag({479, 500, 950, 490}), (Point{100, 130}));
    EXPECT_EQ(drag({900, 500, INT_MAX, INT_MIN}), (Point{100, 130}));
    EXPECT_EQ(drag({480, 0, 1440, 1080}), (Point{0, 0}));
    EXPECT_EQ(drag({1440, 1080, 480, 0}), (Point{400, 225}));
}

}  // namespace
}  // namespace ZEL
