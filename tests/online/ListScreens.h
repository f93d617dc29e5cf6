#pragma once
// A booted game standing on a list screen, with the fake service's answers at hand.
#include <string>

#include "online/Leaders.h"
#include "online/Today.h"
#include "profile/Profile.h"
#include "tests/support/Game.h"
#include "tests/support/ListAnswers.h"

namespace tz::test {

struct ListScenario : Scenario {
  ListScenario() {
    boot();
    g().versionString = "3051a";
  }
  // The player of row `i` of ranked_rows.
  void be(int i) {
    g().name = row_name(i);
    g().myName = display_name(row_name(i));
  }
  // Enters the screen, lets its first request go and answers it.
  void open(const std::string& screen, const std::string& body) {
    enter(screen);
    step(2);
    answerLast(body);
  }
  void answerLast(const std::string& body) {
    http.answer(http.nextId - 1, body);
    step(3);  // read, then the opponents, then the rank change
  }
  std::string lastUrl() const { return http.urls.empty() ? "" : http.urls.back(); }
  template <class Row>
  Row* row(int num) {
    for (Row* r : world->all<Row>())
      if (r->num == num) return r;
    return nullptr;
  }
  // A drag on the list panel from y0 to y1, released there.
  void drag(double y0, double y1) {
    double x = w().screen().width / 2;
    press(x, y0);
    for (int k = 1; k <= 8; ++k) move(x, y0 + (y1 - y0) * k / 8);
    release(x, y1);
  }
  void wheel(int clicks) {
    world->pushInput({InputType::Wheel, w().screen().width / 2, g().yy, 0, clicks});
    step();
  }
};

}  // namespace tz::test
