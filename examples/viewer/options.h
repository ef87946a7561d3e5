#pragma once

#include <zel/player.h>

struct Options {
    /// What the command line says of the player. Its texts point into `argv`.
    ZEL::Player::InitParameter player;
    int width = 1280;
    int height = 720;
    const char* out_path = ".";
    const char* push_url = nullptr;
    bool help = false;
};

/// Throws `std::invalid_argument` when the command line is wrong.
Options ParseOptions(int argc, char** argv);

void PrintOptions();
