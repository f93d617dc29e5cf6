/*
 * Holds the help texts and leafs through them. The current page is the game state's `next`: the
 * two arrows change it and o_rules draws the page it names, so the entities share no other state.
 * The wheel calls the arrows' own onClick, which keeps the wrap-around in one place. rules_pages
 * decides where the wrap falls, at 10 or 11 pages.
 */
#include "shell/Rules.h"

#include <array>

#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Page numbers are clamped, not refused: 0 gives page 1 and 12 gives page 11.
const std::string& rules_page(int page) {
  static const std::array<std::string, 11> pages = {
      // 1
      "Welcome to TAMZEL!#A family card game from Punjab,#played at home for generations.#"
      "Your aim: get away by playing#all of your cards.#The last player still holding cards#"
      "is the TAMZEL: the one left behind.",
      // 2
      "One deck of 52 cards, no jokers.#Cards rank from A, the highest,#then K, Q, J, 10 ... "
      "down to 2.#The cards are dealt clockwise,#13 to each player,#and play goes clockwise too.",
      // 3
      "Whoever holds the Ace of Spades#starts the first round with it.#The others follow suit.#"
      "The first round goes to the waste pile,#and its highest card#leads the second round.",
      // 4
      "You play against three#computer players.#When it is your turn to lead,#play any card you "
      "like.#When someone else leads,#follow their suit if you can.",
      // 5
      "Can't follow suit? Play any other card:#that is a thola, and the round ends at once."
      "#Whoever played the highest card#of the led suit picks up#all the cards of the round#"
      "and leads the next one.",
      // 6
      "The first round always goes#to the waste pile,#tholas and all.#"
      "Nobody picks up cards#in the first round.",
      // 7
      "Play all your cards and you get away!#If the highest card of a round#that everyone followed#"
      "was played by someone with no cards left,#that player draws a random card#"
      "from the waste pile and leads with it.",
      // 8
      "When you are about to lead,#the TAKE button lets you take#all the cards of the next#"
      "or the previous player.#Then you lead with the bigger hand.",
      // 9
      "The last player left#holding cards loses the deal#and is the TAMZEL!#"
      "Get away before that happens.",
      // 10
      "Press on a card and release it#to throw it on the table.#"
      "Changed your mind?#Keep pressing, drag off the card#and let go there.",
      // 11
      "Left and Right, or the keys 1 to 9 and 0,#choose a card of your fan.#"
      "Enter or Space plays it.#T opens the TAKE.#Esc asks whether to leave the table.#"
      "Keyboard play is turned on#in the Settings.",
  };
  return pages[size_t(std::clamp(page, 1, 11) - 1)];
}

// The arrows wrap at this number and the page counter shows it, so the two agree. A further page
// needs its text, its title, the array sizes and the clamp changed along with this.
int rules_pages(const GameState& g) {
  return g.options.keys ? 11 : 10;
}

void o_Next::onCreate() {
  spriteName = "sArrow";
  Button::onCreate();
  // Creating this arrow resets the page, so each visit to the help starts at page 10, "How to Play
  // a Card". o_prev leaves `next` alone.
  gs(world()).next = 10;
}

void o_Next::onClick() {
  GameState& g = gs(world());
  // A reference, so the steps below write straight into the game state.
  double& n = g.next;
  n += 1;
  // With ten pages, 10 becomes 11 and wraps to 1; with keyboard play on, 11 is shown and 12 wraps.
  if (n > rules_pages(g)) n = 1;
}

void o_prev::onCreate() {
  spriteName = "sArrow";
  Button::onCreate();
  xscale = -1;  // the Next arrow, mirrored
}

void o_prev::onClick() {
  GameState& g = gs(world());
  double& n = g.next;
  n -= 1;
  // Back from page 1 gives 0, which becomes the last page: 10, or 11 with keyboard play on.
  if (n < 1) n = rules_pages(g);
}

void o_rules::onWheel(int notches) {
  // The wheel reaches onClick without a press on the arrow, so the pause has to be checked here.
  if (gs(world()).pause1) return;
  if (notches < 0) {
    if (auto* next = world().find<o_Next>()) next->onClick();
  } else if (notches > 0) {
    if (auto* prev = world().find<o_prev>()) prev->onClick();
  }
}

// Unlike rules_page, this does not clamp: a page outside 1 to 11 has an empty title.
const char* rules_title(int page) {
  static const char* titles[11] = {"The Game",           "The Deck",     "The First Lead",
                                   "Your Turn",          "The Thola",    "The First Round",
                                   "Getting Away",       "Taking Cards", "The TAMZEL",
                                   "How to Play a Card", "Keys"};
  return page >= 1 && page <= 11 ? titles[page - 1] : "";
}

void o_rules::onDraw(Canvas& c) {
  const ScreenDef& s = world().screen();
  double cx = s.width / 2, cy = s.height / 2;
  // `next` is kept as a double; the page functions and the counter need a whole number.
  int page = int(gs(world()).next);
  DRAW_30(c);
  draw_text_outline(c, cx, cy - 250, "INSTRUCTIONS", col::yellow, col::black, 1);
  // The help opens on its last page: each page says what it is about.
  DRAW_26(c);
  draw_text_outline(c, cx, cy - 190, rules_title(page), col::orange, col::black, 1);
  DRAW_30(c);
  c.setColor(col::yellow);
  c.drawText(cx, cy + 220, std::to_string(page) + "/" + std::to_string(rules_pages(gs(world()))));
  DRAW_24Hack(c);
  c.setFont(fonts::Arial24);
  c.drawText(cx, cy - 20, rules_page(page), 36, 650);
}

}  // namespace tz
