/*
 * Supplies the About screen and the button that leads to it. A click on the button goes to rAbout,
 * populate_rAbout() fills that screen, and oAbout paints its headings and paragraphs about the
 * screen's horizontal centre.
 */
#include "shell/About.h"

#include "shell/Decor.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Menu.h"
#include "shell/Screens.h"

namespace tz {

void oButton_About::onCreate() {
  txt = "ABOUT";
  labelPreset = 24;
  Button::onCreate();
  // Set after the base handler, so these scales hold whatever Button::onCreate() does to them.
  xscale = 0.55;
  yscale = 0.7;
}

void oButton_About::onClick() {
  world().gotoScreen("rAbout");
}

void oAbout::onDraw(Canvas& c) {
  const double cx = world().screen().width / 2;
  auto paragraph = [&](double y, const char* text) {
    c.setFont(fonts::Arial24);
    c.setColor(col::white);
    c.drawText(cx, y, text, 34, 760);
  };
  DRAW_40(c);
  draw_text_outline(c, cx, 215, "TAMZEL", col::yellow, col::black, 1.5);
  DRAW_24Hack(c);
  draw_text_outline(c, cx, 265, "Version " + gs(world()).settings.appVersion, col::white,
                    col::black, 1);
  paragraph(420,
            "Tamzel is free software: you may share and change it#under the GNU General Public "
            "License, version 3 or later#(GPL-3.0-or-later). It comes with no warranty.");
  // paragraph() leaves its own font and white on the canvas, so a preset has to be chosen again
  // before the next heading.
  DRAW_26(c);
  draw_text_outline(c, cx, 540, "CREDITS", col::orange, col::black, 1);
  paragraph(640,
            "Game, cards, faces and sounds: the Tamzel developers#Fonts: Hack, DejaVu and "
            "Liberation#Made with SDL2, SDL2_ttf, SDL2_image, libcurl and OpenSSL");
}

void populate_rAbout(World& w) {
  const double cx = w.screen().width / 2;
  w.create<oBackground>(0, 0);
  w.create<oDraw_Back01>(0, 0);
  w.create<oBacktoMenu>(cx - 400, 130);
  w.create<oAbout>(0, 0);
}

}  // namespace tz
