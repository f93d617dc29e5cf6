#pragma once
#include <string>

#include "engine/Canvas.h"
#include "engine/Sprites.h"

namespace tz {

// The game's icon, drawn from its own card art into a size x size square at the origin.
void draw_icon(Canvas& c, const Sprites& s, double size);

// Renders the icon to a PNG through a hidden window (the desktop menu's icons are made this
// way at build time).
bool render_icon(int size, const std::string& png, std::string& error, bool software = false);

class SdlApp;
// Gives the open window the same icon as the desktop menu.
void set_window_icon(SdlApp& app, const Sprites& s);

}  // namespace tz
