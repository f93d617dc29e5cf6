#pragma once
// One player's game for the end-to-end tests: a data folder of its own, the real HTTP client
// and the real score service.
#include <filesystem>
#include <string>

#include "online/Leaders.h"
#include "online/Today.h"
#include "online/Version.h"
#include "platform/CurlHttp.h"
#include "platform/FileIni.h"
#include "tests/profile/ScoreService.h"
#include "tests/support/Scenario.h"

namespace tz::test {

// One player's game: its own folder of INI files, the real HTTP client.
struct Device {
  CurlHttp http;
  FileIni ini;
  Scenario s{true, &http};

  Device(const std::filesystem::path& dir, const std::string& base, const std::string& name,
         double photo, double total, double today)
      : ini(dir.string()) {
    ini.open("save.ini");
    ini.writeString("Name", "Name", name);
    ini.writeString("Name", "MyName", name.substr(0, name.find('-')));
    ini.writeReal("Photo", "Photo", photo);
    ini.close();
    ini.open("records.ini");
    ini.writeReal("Records", "scores", total);
    ini.writeReal("Records", "todayScore", today);
    ini.close();
    s.w().services().ini = &ini;
    s.boot();
    s.g().BASEURL = base;
  }
  GameState& g() { return s.g(); }
  template <class Done>
  void until(Done done) {
    ASSERT_TRUE(ScoreService::stepUntil(s.w(), done));
  }
  // A visit of the world screen until its list has named the opponents and handled the rank.
  void visitWorld() {
    s.enter("rChampsRoom");
    until([&] {
      auto* l = s.find<submit_World>();
      return l && l->names_Set && l->timerLeft(2) < 0;
    });
    // A player who passed another is congratulated first; the cross puts that away.
    if (s.count<oYoupass>() > 0) {
      s.tapOn<o_exitYoupass>();
      s.step(6);
    }
  }
  void visitToday() {
    s.enter("rTodayRoom");
    until([&] { return g().data_loaded_today; });
  }
  void visitYourScores() {
    s.enter("rYesterdayScore");
    until([&] { return s.count<oButton_Continue>() > 0; });
  }
  double storedRecord(const char* key) {
    ini.open("records.ini");
    double v = ini.readReal("Records", key, -1);
    ini.close();
    return v;
  }
};

}  // namespace tz::test
