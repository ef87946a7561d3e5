#include <cstring>

#include <gmock/gmock.h>

#include "support/host.h"

namespace ZEL {
namespace {

using namespace Test;
using testing::ElementsAre;

/// The place of a virtual operation, counting the destructor as 0.
template <typename Operation>
int SlotOf(Operation operation) {
    // Such a pointer holds 1 plus the entry's offset in the table, where the destructor takes two entries.
    intptr_t value = 0;
    std::memcpy(&value, &operation, sizeof value);
    return static_cast<int>((value - 1) / sizeof(void*)) - 1;
}

TEST(Player, KeepsItsOperationsInTheirSlots) {
#define SLOT(operation) SlotOf(&Player::operation)
    const std::vector<int> slots{SLOT(SetAspectRatio),
                                 SLOT(SetBrightness),
                                 SLOT(TogglePause),
                                 SLOT(Refresh),
                                 SLOT(DefogSwitch),
                                 SLOT(DirectForwardingSwitch),
                                 SLOT(SetGbParameters),
                                 SLOT(GbStreamSwitch),
                                 SLOT(Reserved9),
                                 SLOT(LockFrame),
                                 SLOT(UnlockFrame),
                                 SLOT(WindowResize),
                                 SLOT(Zoom),
                                 SLOT(Drag),
                                 SLOT(GetDuration),
                                 SLOT(GetPosition),
                                 SLOT(SeekToRatio),
                                 SLOT(SeekForward1s),
                                 SLOT(SeekBackward1s),
                                 SLOT(SeekForward10s),
                                 SLOT(SeekBackward10s),
                                 SLOT(StepFrame),
                                 SLOT(Reserved23),
                                 SLOT(LanguageSwitch),
                                 SLOT(SetUavId),
                                 SLOT(SetForwardingUrls),
                                 SLOT(OsdSwitch),
                                 SLOT(SetOverlaysOnly),
                                 SLOT(SetLayoutOverride),
                                 SLOT(ScrewSlantCorrectionSwitch),
                                 SLOT(SetCoordinateSystem),
                                 SLOT(Reserved32),
                                 SLOT(Reserved33),
                                 SLOT(SetMaxMajorFrameRate),
                                 SLOT(SetPushFrameRate),
                                 SLOT(SetForwardingFrameRate),
                                 SLOT(SetTargetResolution),
                                 SLOT(TriggerTargetLock),
                                 SLOT(TriggerViewAngleControl),
                                 SLOT(TriggerGimbalPoseControl),
                                 SLOT(StartPush),
                                 SLOT(StopPush),
                                 SLOT(StartMetaDataPlugin),
                                 SLOT(StopMetaDataPlugin),
                                 SLOT(Reserved45),
                                 SLOT(GetFrame),
                                 SLOT(CaptureMajorFrame),
                                 SLOT(CaptureSubFrame),
                                 SLOT(SetPositionMask),
                                 SLOT(SetAROverlaySwitch1),
                                 SLOT(SetAROverlaySwitch2),
                                 SLOT(SetAROverlaySwitch3),
                                 SLOT(SetAROverlayParam1),
                                 SLOT(SetAROverlayParam2),
                                 SLOT(SetAROverlayParam3),
                                 SLOT(SetDetectionFilter),
                                 SLOT(GetDetectionFilter),
                                 SLOT(SetHideInterruptScreen),
                                 SLOT(SwitchAdapter)};
#undef SLOT
    EXPECT_EQ(slots, Numbers(1, 60));
}

TEST(Player, TellsTheHostWhyALiveRecordIsRefused) {
    const struct {
        void (*spoil)(Player::InitParameter&);
        const char* text;
    } cases[] = {
        {[](Player::InitParameter& record) { record.window = 0; }, "PlayerLive: window handle invalid"},
        {[](Player::InitParameter& record) { record.device_index = -1; },
         "PlayerLive: device index must grater than 0"},
        {[](Player::InitParameter& record) { record.aspect_ratio_num = 0; },
         "aspect_ratio_num and aspect_ratio_den must grater than 0, input aspect_ratio_num: 0, aspect_ratio_den: 1"},
    };
    for (const auto& c : cases) {
        for (const char* scheme : {"udp", "rtsp", "rtmp", "http", "webrtc", "webrtcs"}) {
            Host host;
            host.record.window = 1;
            c.spoil(host.record);
            EXPECT_FALSE(host.Open(std::string(scheme) + "://127.0.0.1:5000"));
            EXPECT_THAT(host.statuses.All(), ElementsAre(Report{6, c.text})) << scheme;
        }
    }
}

TEST(Player, RefusesSilentlyWithoutARecordAMajorUrlOrACallback) {
    Host host;
    host.record.sub_url = "udp://127.0.0.1:5000";
    EXPECT_EQ(Player::CreateInstance(nullptr), nullptr);
    EXPECT_EQ(Player::CreateInstance(&host.record), nullptr);
    host.record.status_callback = nullptr;
    EXPECT_FALSE(host.Open("udp://127.0.0.1:5000"));
    EXPECT_EQ(host.statuses.Size(), 0u);
    EXPECT_EQ(Player::getGpuList().rbegin()->second, "Software");
}

}  // namespace
}  // namespace ZEL
