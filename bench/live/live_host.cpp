// Shows each URL given in a window of its own, with the full display and recording on, until it is killed.
#include <list>

#include <unistd.h>

#include <zel/player.h>

#include "rig.h"

int main(int argc, char** argv) {
    using namespace ZEL;
    std::list<Test::XWindow> windows;
    for (int i = 1; i < argc; ++i) {
        Player::InitParameter parameter;
        parameter.major_url = argv[i];
        parameter.window = windows.emplace_back(Bench::kWidth, Bench::kHeight, (i - 1) * Bench::kWidth).Handle();
        parameter.osd_operator = ZELOSDOperator::Full;
        if (!Player::CreateInstance(&parameter)) return 1;
    }
    pause();
}
