#include "art/Art.h"

namespace tz {

void register_sprites(Sprites& s) {
  // name, width, height, frames, origin x, origin y
  s.add("sCards", 100, 140, 52, 50, 70);  // faces, frame = img
  s.add("sCardBack", 100, 140, 1, 50, 70);
  s.add("sFelt", 1366, 832, 1, 0, 0);          // table background, drawn at the view's corner
  s.add("sMenuBack", 1366, 832, 1, 0, 0);      // background of the other screens
  s.add("sUniqFaces", 100, 100, 108, 50, 50);  // the face set
  s.add("sbutton500", 340, 90, 2, 170, 45);    // big menu button, frame 1 pressed
  s.add("sButton", 200, 70, 2, 100, 35);       // small button, frame 1 pressed
  s.add("sClose", 64, 64, 2, 32, 32);          // close cross
  s.add("sArrow", 80, 80, 2, 40, 40);          // next arrow; drawn mirrored for prev
  s.add("sKey", 64, 64, 2, 32, 32);            // on-screen keyboard key
  s.add("sBoard", 900, 640, 1, 450, 320);      // modal board
  s.add("s240x100", 240, 100, 1, 120, 50);     // three-slice panel
  s.add("sPanel", 240, 80, 1, 120, 40);        // three-slice strip
  s.add("sBack01", 240, 700, 1, 120, 350);     // wide three-slice background panel
  s.add("sDealPanel", 240, 600, 1, 120, 300);  // the deal score's panel, inside the board
  s.add("sPlate", 150, 150, 2, 75, 75);        // seat plate, frame 1 lit
  s.add("spName", 180, 40, 2, 90, 20);         // name plate
  s.add("sRing", 48, 48, 1, 24, 24);           // turn ring
  s.add("sStar", 140, 140, 1, 70, 70);         // thola star
  s.add("sWrong", 80, 80, 1, 40, 40);          // refusal mark
  s.add("sTurnbox", 320, 60, 1, 160, 30);      // turn box
  s.add("sTake", 140, 140, 2, 70, 70);         // take offer button
  s.add("sEnergyBar", 100, 50, 2, 0, 0);       // frame 0 track, frame 1 fill (stretched)
  s.add("sEnergyIcon", 48, 48, 1, 24, 24);
  s.add("sEnergyPlus", 64, 64, 3, 32, 32);
  s.add("sGoldFrame", 200, 200, 1, 100, 100);
  s.add("sGoldChamp", 220, 220, 2, 110, 110);
  s.add("sChamps_Frame2", 548, 672, 1, 274, 336);  // the list frame, clear inside
  s.add("sRow", 494, 84, 5, 0, 42);  // list row strip, frames 0..4
  s.add("sFRIEND", 90, 34, 1, 45, 17);
  s.add("sSpark", 24, 24, 7, 12, 12);
  s.add("sLogo", 420, 140, 1, 210, 70);
  s.add("sBackIcon", 200, 200, 1, 100, 100);  // faint emblem
  s.add("sBackBtn", 80, 80, 2, 40, 40);       // back arrow button
  s.add("sRate", 60, 60, 2, 30, 30);          // rating star, frame 1 lit
  s.add("sSuit", 48, 48, 4, 24,
        24);  // suit mark, frame = suit - 1 (hearts, clubs, diamonds, spades)
  s.add("sChampBoard", 240, 200, 1, 120, 100);  // three-slice title board of the PLAY panel
  s.add("sTab", 56, 190, 2, 28, 95);             // list tab, frame 1 the other lists
  s.add("sCards4", 100, 140, 52, 50, 70);       // the card faces in four colours
}

}  // namespace tz
