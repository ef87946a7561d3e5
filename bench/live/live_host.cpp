// Shows each URL given in a window of its own, with the full display and recording on, until it is killed. With
// --rtsp-over-udp first, RTSP comes over UDP instead of TCP.
#include <list>
#include <string>

#include <unistd.h>

#include <zel/player.h>

#include "rig.h"

int main(int argc, char** argv) {
    using namespace ZEL;
    std::list<Test::XWindow> windows;
    const bool rtsp_over_udp = argc > 1 && std::string(argv[1]) == "--rtsp-over-udp";
    for (int i = 1 + rtsp_over_udp; i < argc; ++i) {
        Player::InitParameter parameter;
        parameter.major_url = argv[i];
        if (rtsp_over_udp) parameter.rtsp_transport = 0;
        const int place = static_cast<int>(windows.size());
        parameter.window = windows.emplace_back(Bench::kWidth, Bench::kHeight, place * Bench::kWidth).Handle();
        parameter.osd_operator = ZELOSDOperator::Full;
        if (!Player::CreateInstance(&parameter)) return 1;
    }
    pause();
}
