/// The layout is fixed in pixels, so whether the texts fit depends on the installed fonts.
#include <map>
#include <set>

#include "osd/display.h"
#include "osd/zel_osd_painter.h"
#include "support/sample_flight.h"
#include "zelrenderer/fixture.h"

namespace ZEL::OSD {
namespace {

// Measures where the ink of each text really lies by painting it alone on a small canvas, then
// collects the texts that leave the display, wrap or run into their neighbour.
class Fit : public Render::OffScreen {
protected:
    Fit() : OffScreen({1000, 80}) {}

    /// Where the text's ink lies on the display's canvas.
    Rect Ink(const Text& text) {
        // Painting is slow and the same texts come back in state after state, so the ink is kept
        // per font and text. It is stored relative to the box, whose position is added on return.
        const auto [known, is_new] = _Inks.try_emplace({text.font, text.text});
        Rect& ink = known->second;
        if (is_new) {
            renderer->RenderClear();
            {
                const Render::DrawScope scope(*renderer);
                _Painter.Paint(Text{text.text, {0, 0, text.box.w, text.box.h}, text.font});
            }
            ink = Pixels(canvas).InkBounds({}, 100);
        }
        return {text.box.x + ink.x, text.box.y + ink.y, ink.w, ink.h};
    }

    void FindMisfits(const DisplayList& list) {
        const std::vector<Text> texts = All<Text>(list);
        for (auto text = texts.begin(); text != texts.end(); ++text) {
            const Rect ink = Ink(*text);
            const std::string name = WideToNarrow(text->text);
            if (ink.x + ink.w > kCanvasSize.width || ink.y + ink.h > kCanvasSize.height) {
                misfits.insert("cut off: " + name);
            }
            if (ink.h > 36) misfits.insert("wrapped: " + name);
            const auto next = text + 1;
            // Only the next text in the list at the same height counts as a neighbour, and an
            // overlap of one pixel is tolerated.
            if (next != texts.end() && next->box.y == text->box.y && ink.x + ink.w > Ink(*next).x + 1) {
                misfits.insert("runs into the next: " + name);
            }
        }
    }

    // A set, so that a misfit found in many states is reported once.
    std::set<std::string> misfits;

private:
    Painter _Painter{renderer};
    std::map<std::pair<Font, std::wstring>, Rect> _Inks;
};

/// Going through the numbers from 0 to 23 shows every state's text.
void SetStates(Display& d, uint8_t n) {
    FramePosRecord& pos = d.pos;
    pos.flight_phase = pos.zone_search = pos.ir_palette = pos.sd_status = pos.gimbal_control_mode = n;
    // Shifted so that 0 to 23 covers -6 to 17 before conversion to the field's type; rtt_mode
    // likewise runs from -21 to 2.
    pos.gimbal_servo_state = n - 6;
    pos.rtt_mode = n - 21;
    pos.recording = pos.dem_assist = pos.ai_track_assist = pos.image_fusion = n % 2;
    pos.roll_correction_mode = n % 3;
    pos.gimbal_ready = n != 23;
    // The last four states track a target, and n % 4 runs from 0 to 3 over exactly these, so each
    // class gets its turn.
    pos.tracking_state = n < 20 ? 2 : 1;
    pos.recognition_class = n % 4;
    d.meta->lrf_state = n;
    d.meta->lrf_range_valid = 254 + n % 2;
    d.options.coordinate_system = static_cast<OSDCoordinateSystem>(n % 5);
}

TEST_F(Fit, NoTextIsCutOffWrappedOrOverwritten) {
    const ZEL::Test::Metadata flight = ZEL::Test::SampleFlightMetadata(3);
    Display d{.pos = flight.position};
    // Minus signs and many digits make the numbers about as wide as they get.
    d.pos.latitude = d.pos.target_latitude = -43'9087654;
    d.pos.longitude = d.pos.target_longitude = -116'3912340;
    d.pos.heading = d.pos.gimbal_frame_pan = d.pos.gimbal_attitude_azimuth = -10000;
    d.pos.home_distance = 28'888;
    // A locked target has its class name written at the box, so that text is measured as well.
    d.pos.recognition_locked = d.pos.box_channel = 1;
    d.pos.recognition_box_x = d.pos.recognition_box_y = 500;
    d.meta->lrf_distance = 8888;

    // Four languages, two displays and 24 states give 192 lists. The misfits are reported together
    // at the end, so one run shows them all.
    for (uint32_t language = 0; language < 4; ++language) {
        d.options.language = ZELLanguage{language};
        for (const ZELOSDOperator display : {ZELOSDOperator::Full, ZELOSDOperator::Compact}) {
            d.options.osd_operator = display;
            for (uint8_t states = 0; states < 24; ++states) {
                SetStates(d, states);
                FindMisfits(d.Next());
            }
        }
    }
    for (const std::string& misfit : misfits) ADD_FAILURE() << misfit;
}

}  // namespace
}  // namespace ZEL::OSD
