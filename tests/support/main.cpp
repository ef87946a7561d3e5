#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <gmock/gmock.h>

#include "support/sandbox.h"

ZEL_RUN_IN_SANDBOX;

int main(int argc, char** argv) {
    // No test may reach the developer's own screen or loudspeakers.
    unsetenv("DISPLAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (std::getenv("ZEL_KEEP_TEST_FILES")) {
        std::cout << "Files kept in " << std::filesystem::current_path() << '\n';
    } else {
        ZEL::Test::LeaveSandbox();
    }
    return result;
}
