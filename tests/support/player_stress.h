#pragma once

#include <functional>

#include <zel/player.h>

namespace ZEL::Test {

/// Calls every operation of a player from several threads at once, in changing order and with ordinary, extreme and
/// null arguments. It goes on until `enough` holds and every thread has called every operation a few times. Its outputs
/// go to "stress.ts" and to UDP ports 5990 and 5992.
///
/// Afterwards the outputs are stopped and pictures are not limited, but the other settings, and whether and where a
/// file is paused, are anything. False when patience ran out.
[[nodiscard]] bool CallEveryOperation(Player& player, const std::function<bool()>& enough);

}  // namespace ZEL::Test
