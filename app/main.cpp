// The desktop game: picks the real backends, reads the flags and runs the frame loop.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "art/Art.h"
#include "engine/Fakes.h"
#include "engine/FramePresenter.h"
#include "engine/InputScript.h"
#include "engine/World.h"
#include "friends/Friends.h"
#include "online/IniFiles.h"
#include "platform/CurlHttp.h"
#include "platform/DesktopSystem.h"
#include "platform/EndSignals.h"
#include "platform/FileIni.h"
#include "platform/Md5.h"
#include "platform/StartupReport.h"
#include "platform/ads/LocalAds.h"
#include "platform/sdl/Icon.h"
#include "platform/sdl/SdlApp.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlCanvas.h"
#include "rooms/IniFiles.h"
#include "scores/Energy.h"
#include "shell/GameState.h"
#include "shell/IniFiles.h"
#include "shell/Screens.h"
#include "shell/Sound.h"
#include "table/DealKeeper.h"
#include "table/DealRecord.h"
#include "table/DealSounds.h"
#if __has_include("table/SelfPlay.h")
#include "table/SelfPlay.h"
#define TZ_HAVE_SELFPLAY 1
#endif

using namespace tz;

namespace {

struct Shot {
  uint64_t frame;
  std::string file;
};

struct Options {
  std::string dataDir;
  bool headless = false;
  long frames = -1;
  std::vector<Shot> shots;
  std::string service;
  std::string caFile;
  long selfplay = -1;
  std::optional<uint64_t> seed;
  std::string record;
  bool offline = false;
  bool software = false, accelerated = false;
  std::string artSheet;
  long iconSize = 0;
  std::string iconFile;
  std::string input;
  bool paced = false;
  std::string storeUrl;
  std::string soundsDir;
  bool debugOverlay = false;
};

const char* kUsage =
    "usage: tamzel [--data-dir DIR] [--service URL] [--ca-file FILE] [--store-url URL]\n"
    "              [--offline] [--software | --accelerated]\n"
    "              [--screenshot FRAME:FILE.png]... [--frames N]\n"
    "              [--headless [--paced] [--frames N] | --headless --selfplay N [--seed S]]\n"
    "              [--input FILE] [--record FILE] [--art-sheet FILE.png] [--icon SIZE:FILE.png]\n"
    "              [--sounds-wav DIR] [--debug-overlay]\n"
    "       tamzel --help | --version\n";

const char* kFlags =
    "  --data-dir DIR         keep the game's files in DIR (default $XDG_DATA_HOME/tamzel)\n"
    "  --service URL          the score service (default http://127.0.0.1:8088/Tamzel/)\n"
    "  --ca-file FILE         trust the certificates in FILE (PEM) for an https:// service\n"
    "  --store-url URL        the game's store page, for Rate Now and Update\n"
    "  --offline              behave as if there were no network\n"
    "  --software             draw with SDL's software renderer\n"
    "  --screenshot FRAME:FILE.png  save what the window shows at that frame (repeatable)\n"
    "  --frames N             stop after N frames (headless default 600)\n"
    "  --headless             no window; with --paced at 60 frames a second of real time\n"
    "  --selfplay N           headless: play N whole deals, seat 1 by a bot; --seed S fixes them\n"
    "  --input FILE           replay the input script FILE\n"
    "  --record FILE          append every deal to FILE as JSON lines\n"
    "  --art-sheet FILE.png   save every sprite of the art on one sheet and exit\n"
    "  --icon SIZE:FILE.png   save the game's icon at SIZE pixels and exit\n"
    "  --sounds-wav DIR       save the game's sounds as WAV files into DIR and exit\n"
    "  --debug-overlay        the play-with-friends diagnostic lines\n"
    "  --help, --version      this text, or the version, and exit\n"
    "  --                     ends the flags; the game takes no other argument\n";

bool parseArgs(int argc, char** argv, Options& o, std::string& err) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        err = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    auto number = [&](long& out) {
      std::string v;
      if (!value(v)) return false;
      char* end = nullptr;
      errno = 0;
      out = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || out < 0 || errno == ERANGE) {
        err = a + " needs a whole number, not '" + v + "'";
        return false;
      }
      return true;
    };
    std::string v;
    if (a == "--data-dir") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      if (!number(o.frames)) return false;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      size_t colon = v.find(':');
      char* end = nullptr;
      long f = colon == std::string::npos ? -1 : std::strtol(v.substr(0, colon).c_str(), &end, 10);
      if (f < 1 || colon + 1 >= v.size()) {
        err = "--screenshot needs FRAME:FILE.png, not '" + v + "'";
        return false;
      }
      o.shots.push_back({uint64_t(f), v.substr(colon + 1)});
    } else if (a == "--service") {
      if (!value(o.service)) return false;
      if (o.service.rfind("http://", 0) != 0 && o.service.rfind("https://", 0) != 0) {
        err = "--service needs an http:// or https:// URL";
        return false;
      }
      if (o.service.back() != '/') o.service += '/';
    } else if (a == "--ca-file") {
      if (!value(o.caFile)) return false;
    } else if (a == "--store-url") {
      if (!value(o.storeUrl)) return false;
      if (o.storeUrl.rfind("http://", 0) != 0 && o.storeUrl.rfind("https://", 0) != 0) {
        err = "--store-url needs an http:// or https:// URL";
        return false;
      }
    } else if (a == "--selfplay") {
      if (!number(o.selfplay)) return false;
    } else if (a == "--seed") {
      long s = 0;
      if (!number(s)) return false;
      o.seed = uint64_t(s);
    } else if (a == "--record") {
      if (!value(o.record)) return false;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--software") {
      o.software = true;
    } else if (a == "--accelerated") {
      o.accelerated = true;
    } else if (a == "--input") {
      if (!value(o.input)) return false;
    } else if (a == "--paced") {
      o.paced = true;
    } else if (a == "--debug-overlay") {
      o.debugOverlay = true;
    } else if (a == "--art-sheet") {
      if (!value(o.artSheet)) return false;
    } else if (a == "--sounds-wav") {
      if (!value(o.soundsDir)) return false;
    } else if (a == "--icon") {
      std::string v;
      if (!value(v)) return false;
      auto colon = v.find(':');
      char* end = nullptr;
      o.iconSize = colon == std::string::npos ? 0 : std::strtol(v.c_str(), &end, 10);
      if (colon == std::string::npos || end != v.c_str() + colon || o.iconSize < 16 ||
          o.iconSize > 1024 || colon + 1 == v.size()) {
        err = "--icon needs SIZE:FILE.png with SIZE from 16 to 1024, not '" + v + "'";
        return false;
      }
      o.iconFile = v.substr(colon + 1);
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage << kFlags;
      std::exit(0);
    } else if (a == "--version") {
      std::cout << "tamzel " << Settings{}.appVersion << "\n";
      std::exit(0);
    } else if (a == "--") {
      if (i + 1 < argc) {
        err = std::string("unexpected argument '") + argv[i + 1] + "'";
        return false;
      }
    } else if (a.rfind("--", 0) != 0) {
      err = "unexpected argument '" + a + "'";
      return false;
    } else {
      err = "unknown flag " + a;
      return false;
    }
  }
  if (o.selfplay >= 0 && !o.headless) {
    err = "--selfplay runs with --headless";
    return false;
  }
  if (o.paced && (!o.headless || o.selfplay >= 0)) {
    err = "--paced runs with --headless, without --selfplay (the window is always paced)";
    return false;
  }
  if (!o.input.empty() && o.selfplay >= 0) {
    err = "--input does not go with --selfplay, whose seat 1 is played by a bot";
    return false;
  }
  // An accepted flag is never ignored: self-play has no window, service or frame count.
  if (o.selfplay >= 0) {
    const char* idle = o.frames >= 0         ? "--frames"
                       : !o.shots.empty()    ? "--screenshot"
                       : !o.service.empty()  ? "--service"
                       : !o.caFile.empty()   ? "--ca-file"
                       : !o.storeUrl.empty() ? "--store-url"
                       : o.offline           ? "--offline"
                                             : nullptr;
    if (idle) {
      err = std::string(idle) + " does nothing with --selfplay";
      return false;
    }
  }
  if (o.software && o.accelerated) {
    err = "--software and --accelerated ask for opposite renderers";
    return false;
  }
  if (o.headless && !o.shots.empty()) {
    err = "--screenshot needs the window, not --headless";
    return false;
  }
  return true;
}

// A CA file curl could not read would fail every request later, far from the flag's cause.
bool readableCaFile(const std::string& path, std::string& err) {
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (std::filesystem::is_regular_file(path, ec) && in)
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.bad() && text.find("-----BEGIN CERTIFICATE-----") != std::string::npos) return true;
  err = "cannot read a PEM certificate from the CA file " + path;
  return false;
}

bool isLoopback(const std::string& url) {
  return url.find("://127.") != std::string::npos ||
         url.find("://localhost") != std::string::npos || url.find("://[::1]") != std::string::npos;
}

// The reader puts a key found under a damaged header back into its own section.
void know_game_files(FileIni& ini) {
  ini.know(shell_ini_files());
  ini.know(online_ini_files());
  ini.know(rooms_ini_files());
}

}  // namespace

int main(int argc, char** argv) {
  auto started = std::chrono::steady_clock::now();
  Options opt;
  std::string err;
  if (!parseArgs(argc, argv, opt, err)) {
    std::cerr << "tamzel: " << err << "\n" << kUsage;
    return 2;
  }
  if (!opt.caFile.empty() && !readableCaFile(opt.caFile, err)) {
    std::cerr << "tamzel: " << err << "\n";
    return 2;
  }
  InputScript script;
  if (!opt.input.empty()) {
    std::error_code ec;
    std::ifstream in(opt.input, std::ios::binary);
    if (!std::filesystem::is_regular_file(opt.input, ec) || !in) {
      std::cerr << "tamzel: cannot read the input script " << opt.input << "\n";
      return 2;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!script.parse(text, err)) {
      std::cerr << "tamzel: " << opt.input << " " << err << "\nNothing was played.\n";
      return 2;
    }
  }

  if (opt.selfplay >= 0) {
#ifdef TZ_HAVE_SELFPLAY
    // With a data folder the deals' records go there, as the game's; without, to memory.
    std::optional<FileIni> store;
    if (!opt.dataDir.empty()) {
      if (!FileIni::prepareDir(opt.dataDir, err)) {
        std::cerr << "tamzel: " << err
                  << "\nNothing was played; choose another folder with --data-dir.\n";
        return 1;
      }
      store.emplace(opt.dataDir);
      know_game_files(*store);
    }
    int rc = run_selfplay(int(opt.selfplay), opt.seed, opt.record, std::cout, std::cerr,
                          store ? &*store : nullptr);
    if (std::string e = store ? store->takeError() : ""; !e.empty()) {
      std::cerr << "tamzel: could not save: " << e << "\n";
      return 1;
    }
    return rc;
#else
    std::cerr << "tamzel: self-play is not built in\n";
    return 2;
#endif
  }

  if (!opt.soundsDir.empty()) {
    for (int i = 0; i < int(Sound::Count); ++i) {
      std::string path = opt.soundsDir + "/" + sound_name(Sound(i)) + ".wav";
      if (!write_wav(path, make_sound(Sound(i)), err)) {
        std::cerr << "tamzel: " << err << "\n";
        return 1;
      }
    }
    return 0;
  }

  if (!opt.iconFile.empty()) {
    if (!render_icon(int(opt.iconSize), opt.iconFile, err, opt.software)) {
      std::cerr << "tamzel: " << err << "\n";
      return 1;
    }
    return 0;
  }

  if (!opt.artSheet.empty()) {
    if (!render_art_sheet(opt.artSheet, err, opt.software)) {
      std::cerr << "tamzel: " << err << "\n";
      return 1;
    }
    return 0;
  }

  Settings settings;
  if (!opt.service.empty()) settings.baseUrl = opt.service;
  if (!opt.storeUrl.empty()) settings.storeUrlOther = opt.storeUrl;
  settings.debugOverlay = opt.debugOverlay;

  std::string dir = opt.dataDir.empty() ? FileIni::defaultDir() : opt.dataDir;
  if (!FileIni::prepareDir(dir, err)) {
    std::cerr << "tamzel: " << err
              << "\nNothing was played; choose another folder with --data-dir.\n";
    return 1;
  }

  // The game's own run takes SIGTERM and SIGINT as a close; before any thread starts.
  EndSignals endSignals;
  RealClock clock;
  Random random = opt.seed ? Random(true, *opt.seed) : Random();
  Random cosmetic;
  FileIni ini(dir);
  know_game_files(ini);
  // The player's settings and the window's place follow the XDG rules; the game's records stay
  // in the data folder. A --data-dir run keeps everything in its folder.
  std::string stateDir = dir;
  if (opt.dataDir.empty()) {
    const std::string config = FileIni::defaultConfigDir(), state = FileIni::defaultStateDir();
    std::string why;
    for (const char* f : {"settings.ini", "sound.ini"})
      if (FileIni::prepareDir(config, why) && !ini.place(f, config, why))
        std::cerr << "tamzel: " << why << "; " << f << " stays in " << dir << "\n";
    if (FileIni::prepareDir(state, why)) {
      FileIni states(dir);
      if (states.place("window.txt", state, why))
        stateDir = state;
      else
        std::cerr << "tamzel: " << why << "\n";
    }
  }
  DesktopSystem system(isLoopback(settings.baseUrl));
  system.forceOffline = opt.offline;
  OpenSslMd5 md5;
  LocalAds ads(clock);
  CurlHttp::Options httpOptions;
  httpOptions.caFile = opt.caFile;
  CurlHttp http(httpOptions);

  DealRecorder recorder;   // outlives the world, which only borrows it
  DealKeeper keeper(ini);  // the same
  SdlAudio audio;          // the same; opened only with a window
  if (!opt.record.empty() && !recorder.openFile(opt.record, err)) {
    std::cerr << "tamzel: " << err << "\n";
    return 1;
  }

  Sprites sprites;
  register_sprites(sprites);
  Services s;
  s.clock = &clock;
  s.random = &random;
  s.cosmetic = &cosmetic;
  s.ini = &ini;
  s.http = &http;
  s.md5 = &md5;
  s.adsPrimary = &ads;
  s.adsSecondary = &ads;
  s.system = &system;
  World world(sprites, s);
  world.setStateFactory([settings] {
    auto g = std::make_unique<GameState>();
    g->settings = settings;
    return g;
  });
  install_screens(world);
  // The world list's rows find and add friends through the friend list.
  FriendRows friendRows;
  world.lend<WorldRowHooks>(&friendRows);
  if (!opt.record.empty()) lend_recorder(world, &recorder);
  keeper.attach(world);

  // Scripted input takes the path a person's does: the ad overlays see it first, then the world.
  std::function<bool(const InputEvent&)> adsFirst = [&](const InputEvent& ev) {
    bool pointer = ev.type == InputType::Press || ev.type == InputType::Release ||
                   ev.type == InputType::Move || ev.type == InputType::RightPress ||
                   ev.type == InputType::RightRelease;
    if (!pointer) return false;
    double px = (ev.x - world.view.x) / world.view.w * world.displayW;
    double py = (ev.y - world.view.y) / world.view.h * world.displayH;
    if (ev.type == InputType::Release) return ads.handlePointer(px, py);
    return ads.overlayOpen();
  };
  auto feedScript = [&] {
    script.feed(world.frameNo() + 1, [&](const InputEvent& ev) {
      if (!adsFirst(ev)) world.pushInput(ev);
    });
  };
  // After each frame: the kept deal stores what the frame heard, and a resumed deal is played
  // again up to where it stopped; the script's lines of the frames that replay ran are past.
  auto afterFrame = [&] {
    if (keeper.afterFrame(world)) script.feed(world.frameNo(), [](const InputEvent&) {});
  };
  auto scriptUnfinished = [&] {
    if (script.lastFrame() > world.frameNo())
      std::cerr << "tamzel: the run ended at frame " << world.frameNo()
                << ", before the input script's frame " << script.lastFrame() << "\n";
  };

  if (opt.headless) {
    world.enterScreenNow("boot");
    long frames = opt.frames < 0 ? 600 : opt.frames;
    // Paced: each frame waits for its moment, so answers from a real service arrive within
    // the waits the game counts in frames, as in the window.
    using clk = std::chrono::steady_clock;
    const auto start = clk::now();
    for (long f = 0; f < frames && !world.ended() && !endSignals.asked(); ++f) {
      if (opt.paced) std::this_thread::sleep_until(start + f * std::chrono::microseconds(16667));
      feedScript();
      world.frame(nullptr);
      afterFrame();
    }
    settle_energy_at_exit(world);
    scriptUnfinished();
    if (std::string n = ini.takeNotice(); !n.empty()) std::cerr << "tamzel: " << n << "\n";
    std::string e = ini.takeError();
    if (!e.empty()) {
      std::cerr << "tamzel: could not save: " << e << "\n";
      return 1;
    }
    std::cout << "tamzel: " << world.frameNo() << " frames headless, screen " << world.screenName()
              << "\n";
    return 0;
  }

  SdlApp app;
  SdlOptions so;
  // Where GL would be drawn by the CPU anyway, SDL's own software renderer costs less.
  so.software = opt.software || (!opt.accelerated && gl_is_software_only());
  so.followDpi = true;
  so.keepFrame = !opt.shots.empty();
  // A player's window keeps its place between runs; runs driven by flags open as the first time.
  bool driven = !opt.shots.empty() || opt.frames >= 0 || !opt.input.empty();
  if (!driven) so.windowFile = stateDir + "/window.txt";
  if (!app.open(so, err)) {
    std::cerr << "tamzel: " << err << "\n";
    return 1;
  }
  app.buildSprites(sprites);
  system.setBackgroundSource([&app] { return app.takeBackgroundNotice(); });
  // Opening the sound device takes tens of milliseconds (longer where there is none to find):
  // it opens once the first frame is shown, before any input can reach the game.
  auto openAudio = [&] {
    if (std::string why; audio.open(why)) {
      world.lend<Audio>(&audio);
      load_sound_settings(world);
    } else {
      std::cerr << "tamzel: no sound (" << why << "); playing silently\n";
    }
  };
  // The table's sounds follow the deal record, which then always listens (and writes only
  // with --record).
  lend_recorder(world, &recorder);
  recorder.listener = with_deal_sounds(world, recorder.listener);
  // The ad overlays sit above the game: they see the pointer first, in display pixels. M
  // reaches the game as any key does (it mutes there), scripted or typed alike.
  app.inputFilter = adsFirst;
  world.enterScreenNow("boot");

  // Fixed 60 steps a second; the display's speed never changes the game's.
  using clk = std::chrono::steady_clock;
  const auto step = std::chrono::microseconds(16667);
  auto last = clk::now();
  clk::duration acc{};
  bool firstShown = false;
  const bool startupReport = std::getenv("TAMZEL_STARTUP_REPORT") != nullptr;
  // For scripts/idle.sh: a line a second of the steps run and the frames presented.
  const bool frameLog = std::getenv("TAMZEL_FRAME_LOG") != nullptr;
  uint64_t loggedSecond = 0;
  bool welcomeReported = false;
  int welcomeFrames = 0;
  bool fixedSteps = !opt.shots.empty() || opt.frames >= 0;
  size_t nextShot = 0;
  std::sort(opt.shots.begin(), opt.shots.end(),
            [](const Shot& a, const Shot& b) { return a.frame < b.frame; });
  // The table's art is painted in the quiet frames before the first deal, so entering the
  // table does not stall a frame.
  const std::vector<std::string> ahead = {
      "sCards",   "sCardBack", "sFelt",  "sPlate",  "sRing",  "sStar",  "sWrong",
      "sTurnbox", "sTake",     "sBoard", "sButton", "sClose", "spName", "sEnergyIcon"};
  bool aheadDone = false;
  FramePresenter presenter(app.frames(), sprites);
  while (!world.ended() && !endSignals.asked()) {
    if (!app.pump(world)) break;
    int n = 1;
    if (!fixedSteps) {
      auto now = clk::now();
      acc += now - last;
      last = now;
      n = int(acc / step);
      acc -= n * step;
      if (n > 5) {
        n = 5;  // after a stall, catch up a little and drop the rest
        acc = {};
      }
      if (n == 0) {
        // Nothing is due: sleep until the next step, or until input arrives.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(step - acc).count() + 1;
        app.waitEvents(int(ms));
        continue;
      }
    }
    for (int i = 0; i + 1 < n; ++i) {
      feedScript();
      world.frame(nullptr);
      afterFrame();
    }
    // Hidden or minimised, the step runs and draws nothing; a frame the same as the one on
    // screen is not presented again.
    presenter.setVisible(!app.minimised());
    if (app.takePictureLost()) presenter.invalidate();
    if (presenter.visible()) app.prepareFrame(world);
    Canvas* canvas = presenter.begin();
    feedScript();
    world.frame(canvas);
    afterFrame();
    if (canvas) ads.draw(presenter.overlay(), world.displayW, world.displayH);
    presenter.end();
    app.setHandCursor(world.pressableAt(world.mouseX(), world.mouseY()));
    audio.setSuspended(app.minimised());
    if (!aheadDone && firstShown) aheadDone = app.paintAhead(ahead, sprites, 4);
    if (!firstShown && app.presented() > 0) {
      firstShown = true;
      if (startupReport) report_first_frame(std::cerr, started);
      // Drawn from the card art, it costs a wait for the renderer: the window shows first.
      set_window_icon(app, sprites);
      openAudio();
    }
    // Half a second after it first shows, when its own art is drawn and nothing more is painted:
    // the memory a player's Welcome screen holds.
    if (startupReport && !welcomeReported && world.screenName() == "rPhotoMenu" &&
        ++welcomeFrames == 30) {
      welcomeReported = true;
      std::cerr << "welcome screen at frame " << world.frameNo() << ", " << app.rendererName()
                << ": ";
      report_memory(std::cerr);
    }
    if (frameLog && world.frameNo() / 60 != loggedSecond) {
      loggedSecond = world.frameNo() / 60;
      std::cerr << "frames: step " << world.frameNo() << " presented " << app.presented()
                << std::endl;
    }
    std::string e = ini.takeError();
    if (!e.empty())
      world.showMessage("Could not save your progress:#" + e);
    else if (std::string n = ini.takeNotice(); !n.empty())
      world.showMessage(n);
    while (nextShot < opt.shots.size() && world.frameNo() >= opt.shots[nextShot].frame) {
      if (!app.screenshot(opt.shots[nextShot].file, err)) {
        settle_energy_at_exit(world);
        std::cerr << "tamzel: " << err << "\n";
        return 1;
      }
      ++nextShot;
    }
    if (!opt.shots.empty() && nextShot == opt.shots.size() && opt.frames < 0) break;
    if (opt.frames >= 0 && long(world.frameNo()) >= opt.frames) break;
  }
  settle_energy_at_exit(world);
  if (!app.saveWindow(err)) std::cerr << "tamzel: the window's place was not kept: " << err << "\n";
  if (!opt.input.empty()) {
    scriptUnfinished();
    std::cout << "tamzel: " << world.frameNo() << " frames, screen " << world.screenName() << "\n";
  }
  return 0;
}
