#pragma once

#include <cstdint>
#include <string>

#include <zel/player.h>

/// Maps keys and the mouse to a player's operations. Points are window pixels, keys are X11 key symbols.
class Controls {
public:
    Controls(ZEL::Player& player, const ZEL::Player::InitParameter& parameter, int width, int height);

    static void PrintHelp();

    void OnResize(int width, int height);
    void OnKey(unsigned long key, bool pressed);
    void OnButton(unsigned button, int x, int y);
    void OnDrag(int x, int y);
    /// The player serves one zoom and one drag per picture, the latest. So the mouse is only noted as it moves, and
    /// passed on by this, which is called no faster than pictures come.
    void OnTick();

    /// A file's position and length, for the end of the window's title; empty for a live stream.
    std::string Progress() const;

private:
    struct Point {
        int x = 0;
        int y = 0;
    };

    bool _SteerCamera(unsigned long key, bool pressed);
    void _Play(unsigned long key);
    void _ChangeDisplay(unsigned long key);
    Point _ToCanvas(int x, int y) const;

    ZEL::Player& _Player;
    int _Width;
    int _Height;
    Point _Pointer;
    Point _Grabbed;
    bool _Dragged = false;
    int _Notches = 0;  ///< Of the wheel, not yet passed on; inward is positive.

    // The player has no getters for its settings, so a host keeps them.
    ZEL::ZELLanguage _Language;
    ZEL::ZELOSDOperator _Osd;
    ZEL::OSDCoordinateSystem _Coordinates;
    uint32_t _Layout = 0;
    int _Brightness = 128;
    bool _Defog = false;
    bool _Map = true;
};
