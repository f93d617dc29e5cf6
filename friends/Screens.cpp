#include "shell/Screens.h"

#include "online/Lists.h"
#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

namespace {

// Until the friend list stands here, its screen says there are none.
class oNoFriendsYet : public Entity {
 public:
  TZ_ENTITY(oNoFriendsYet)
  void onDraw(Canvas& c) override {
    DRAW_30(c);
    draw_text_outline(c, world().screen().width / 2, gs(world()).yy - 50, "No Friends", col::white,
                      col::black, 1);
  }
};

}  // namespace

void populate_rFriendsRoom(World& w) {
  list_screen(w);
  w.create<submit_Dummy>(0, 0);
  w.create<oNoFriendsYet>(0, 0);
}
void populate_rSearchUser(World&) {}
void populate_rFriendsSearch(World&) {}

}  // namespace tz
