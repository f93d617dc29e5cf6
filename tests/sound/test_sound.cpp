// The game's sounds: made by code, heard as the deal's events happen, never changing a deal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "art/Sounds.h"
#include "engine/Audio.h"
#include "shell/Sound.h"
#include "shell/Speaker.h"
#include "table/DealSounds.h"
#include "table/SelfPlay.h"
#include "tests/support/Scenario.h"

namespace tz::test {
namespace {

// The recording audio tells sounds apart by int, so each lookup below goes through this cast.
int snd(Sound s) {
  return int(s);
}

// Tallies what really happened in a deal from its events alone, so the tests can hold the played
// sounds against numbers the sound code had no part in. It is called once per event and filled by
// reference, so the totals outlive the deal.
struct DealCounts {
  int plays = 0, tholas = 0, pickups = 0, draws = 0, takes = 0, deals = 0;
  bool seat1Away = false;
  int loser = 0;
  void operator()(const DealEvent& e) {
    switch (e.kind) {
      case DealEvent::Deal:
        ++deals;
        break;
      case DealEvent::Play:
        ++plays;
        // Adds 0 or 1. A thola is also a play, so it counts in both totals, and the tests expect a
        // card sound as well as a thola sound for it.
        tholas += e.how == "thola";
        break;
      case DealEvent::Pickup:
        ++pickups;
        break;
      case DealEvent::Draw:
        ++draws;
        break;
      case DealEvent::Take:
        ++takes;
        break;
      case DealEvent::Away:
        // Or-ed in, so another seat getting away later does not clear it.
        seat1Away |= e.seat == 1;
        break;
      case DealEvent::End:
        loser = e.seat;
        break;
      default:
        break;
    }
  }
};

// One seeded self-play deal with the recording audio; returns its deal record.
std::string play_seeded(uint64_t seed, RecordingAudio* audio, DealCounts& counts) {
  SelfPlay sp(seed);
  std::ostringstream record;
  sp.recorder().writeTo(record);
  if (audio) sp.world().lend<Audio>(audio);
  // The recorder's own listener is copied out before it is replaced. The new one calls this copy
  // first, so the record is still written; calling through the recorder instead would make it call
  // itself without end.
  auto inner = sp.recorder().listener;
  sp.recorder().listener = [&, inner](const DealEvent& e) {
    if (inner) inner(e);
    counts(e);
  };
  // Wrapped around the counting listener, so the counts and the sounds come from the same events.
  // Without audio the deal runs with the counting alone.
  if (audio) sp.recorder().listener = with_deal_sounds(sp.world(), sp.recorder().listener);
  std::string err;
  // EXPECT rather than ASSERT: the audio must be taken back below even when the deal fails.
  EXPECT_TRUE(sp.playDeal(err)) << err;
  sp.world().lend<Audio>(nullptr);
  return record.str();
}

TEST(DealSounds, ASeededDealSoundsOncePerCardAndTholaAndEndsWithOneFigure) {
  // Seeds where seat 1 gets away and where it loses, so both figures are heard.
  bool heardAway = false, heardLoser = false;
  for (uint64_t seed : {5, 6, 7, 8, 9, 10, 11, 12}) {
    RecordingAudio audio;
    DealCounts n;
    play_seeded(seed, &audio, n);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Guards the equalities that follow: a deal that hardly ran would satisfy them with zero on
    // both sides.
    ASSERT_GT(n.plays, 40);
    EXPECT_EQ(audio.count(snd(Sound::Card)), n.plays);
    EXPECT_EQ(audio.count(snd(Sound::Thola)), n.tholas);
    EXPECT_EQ(audio.count(snd(Sound::Pickup)), n.pickups);
    EXPECT_EQ(audio.count(snd(Sound::Draw)), n.draws);
    EXPECT_EQ(audio.count(snd(Sound::Shuffle)), 1);
    int away = audio.count(snd(Sound::GotAway)), lost = audio.count(snd(Sound::Loser));
    // One closing figure per deal, whichever way it went for seat 1. The next two lines tie each
    // figure to its own outcome, so swapping them would fail.
    EXPECT_EQ(away + lost, 1);
    EXPECT_EQ(away == 1, n.seat1Away);
    EXPECT_EQ(lost == 1, n.loser == 1);
    heardAway |= away == 1;
    heardLoser |= lost == 1;
    // Cards are not all the same sound.
    std::set<double> pitches;
    for (const auto& p : audio.played)
      if (p.sound == snd(Sound::Card)) pitches.insert(p.pitch);
    EXPECT_GE(pitches.size(), 5u);
  }
  // If all the seeds ended the same way, one of the two figures would go untested.
  EXPECT_TRUE(heardAway);
  EXPECT_TRUE(heardLoser);
}

TEST(DealSounds, MutedPlaysNothingAndSoundNeverChangesTheDeal) {
  DealCounts quietCounts, loudCounts, mutedCounts;
  // The deal without any audio is the baseline; the other two runs use the same seed and must give
  // the same record text.
  std::string silent = play_seeded(31, nullptr, quietCounts);
  RecordingAudio loud;
  std::string heard = play_seeded(31, &loud, loudCounts);
  RecordingAudio muted;
  muted.setMuted(true);
  std::string mutedRecord = play_seeded(31, &muted, mutedCounts);
  ASSERT_FALSE(silent.empty());
  EXPECT_EQ(heard, silent);
  EXPECT_EQ(mutedRecord, silent);
  // Shows the loud run did make sounds; otherwise its matching record would prove nothing.
  EXPECT_FALSE(loud.played.empty());
  EXPECT_TRUE(muted.played.empty());
}

TEST(Sounds, EachIsMadeShortBoundedAndQuietAtItsEnds) {
  for (int i = 0; i < int(Sound::Count); ++i) {
    SCOPED_TRACE(sound_name(Sound(i)));
    std::vector<float> s = make_sound(Sound(i));
    double secs = double(s.size()) / kSoundRate;
    EXPECT_GT(secs, 0.03);
    EXPECT_LT(secs, 1.5);
    double peak = 0;
    for (float v : s) {
      // Checked before the peak is taken, because std::max(peak, NaN) keeps the old peak and would
      // hide a broken sample.
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, double(std::fabs(v)));
    }
    EXPECT_GT(peak, 0.3);
    EXPECT_LE(peak, 0.7);  // room for a few at once before the mixer bends them
    // A sound that starts or stops far from zero is heard as a click.
    EXPECT_LT(std::fabs(s.front()), 0.05);
    EXPECT_LT(std::fabs(s.back()), 0.01);
  }
  // Made the same way every time.
  EXPECT_EQ(make_sound(Sound::Shuffle), make_sound(Sound::Shuffle));
}

TEST(Sounds, WavFilesHoldTheSamples) {
  // The process id keeps test processes running side by side from writing the same file.
  std::string path = testing::TempDir() + "/card." + std::to_string(getpid()) + ".wav", err;
  std::vector<float> s = make_sound(Sound::Card);
  ASSERT_TRUE(write_wav(path, s, err)) << err;
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), {});
  // A 44-byte header, then two bytes per sample: 1000 samples make 2044 bytes.
  ASSERT_EQ(bytes.size(), 44 + 2 * s.size());
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // Bytes 4 to 7 hold the RIFF size and are passed over. The chunk name is four characters long,
  // so its trailing space counts.
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_FALSE(write_wav("/nonexistent-dir/x.wav", s, err));
  EXPECT_NE(err.find("/nonexistent-dir/x.wav"), std::string::npos);
}

struct SoundGame : ::testing::Test {
  Scenario sc;
  RecordingAudio audio;
  void SetUp() override { sc.w().lend<Audio>(&audio); }
  // The audio is declared after the scenario and so destroyed before it; taking it back here
  // leaves the world no pointer to a dead object.
  void TearDown() override { sc.w().lend<Audio>(nullptr); }
};

TEST_F(SoundGame, TheSpeakerStepsDownToMutedAndBackAndIsStoredApartFromTheGamesFiles) {
  sc.enter("menu");
  sc.w().frame(nullptr);
  oSpeaker* sp = sc.w().find<oSpeaker>();
  ASSERT_NE(sp, nullptr);
  struct Step {
    double volume;
    bool muted;
  };
  // Five taps starting from full volume. Muting is a step of its own that keeps the volume at 0.3,
  // and the tap after it unmutes and jumps to 1.0.
  const Step expected[] = {{0.6, false}, {0.3, false}, {0.3, true}, {1.0, false}, {0.6, false}};
  audio.setVolume(1.0);
  for (const Step& e : expected) {
    sc.tap(sp->x, sp->y);
    EXPECT_DOUBLE_EQ(audio.volume(), e.volume);
    EXPECT_EQ(audio.muted(), e.muted);
    EXPECT_EQ(sc.ini.get("sound.ini", "Sound", "Muted"), e.muted ? "1" : "0");
  }
  // Only sound.ini holds the choice.
  for (const auto& [file, sections] : sc.ini.files)
    if (file != "sound.ini") {
      EXPECT_EQ(sections.count("Sound"), 0u) << file;
    }
  // A button that acts clicks; the muted step's own click was not heard.
  EXPECT_EQ(audio.count(snd(Sound::Button)), 4);
}

// What the speaker shows: its lines (the waves, or the red cross) with their colours.
std::string speaker_picture(oSpeaker& sp) {
  // Two pictures are equal when they have the same number of lines with the same red and green in
  // the same order; positions are not compared.
  RecordingCanvas c;
  sp.onDraw(c);
  std::string picture;
  for (const auto& it : c.items)
    if (it.op == RecordingCanvas::Op::Line)
      picture += std::to_string(it.color.r) + "," + std::to_string(it.color.g) + " ";
  return picture;
}

TEST_F(SoundGame, EverySpeakerStepLooksDifferentFromTheFirstStart) {
  // A first start has no sound.ini: its volume (0.8) lies between two steps.
  sc.enter("menu");
  load_sound_settings(sc.w());
  sc.w().frame(nullptr);
  oSpeaker* sp = sc.w().find<oSpeaker>();
  ASSERT_NE(sp, nullptr);
  std::vector<std::string> pictures = {speaker_picture(*sp)};
  for (int click = 0; click < 4; ++click) {
    sc.tap(sp->x, sp->y);
    pictures.push_back(speaker_picture(*sp));
  }
  // Loud, medium, quiet, muted, and loud again.
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = i + 1; j < 4; ++j)
      EXPECT_NE(pictures[i], pictures[j]) << "steps " << i << " and " << j;
  // The fourth tap lands on full volume, which must look the same as the 0.8 of a first start.
  EXPECT_EQ(pictures[4], pictures[0]);
  // An empty picture would also differ from the others, so the muted one must be shown to draw
  // something.
  EXPECT_FALSE(pictures[3].empty());
}

TEST_F(SoundGame, MMutesAndUnmutesAtTheSameStepButTypesWhereLettersDo) {
  struct Case {
    const char* screen;
    bool mutes;
  } cases[] = {{"menu", true}, {"room0", true}, {"rSettings", true}, {"rEnterName", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    // The cases share one audio, so each starts again from a known volume, unmuted.
    audio.setVolume(0.6);
    audio.setMuted(false);
    sc.enter(c.screen);
    sc.step();
    sc.key('M');
    EXPECT_EQ(audio.muted(), c.mutes);
    if (c.mutes) {
      EXPECT_EQ(sc.ini.get("sound.ini", "Sound", "Muted"), "1");
    }
    sc.key('M');
    EXPECT_FALSE(audio.muted());
    // Muting leaves the volume alone, so unmuting returns to the same step.
    EXPECT_DOUBLE_EQ(audio.volume(), 0.6);
    if (c.mutes) {
      EXPECT_EQ(sc.ini.get("sound.ini", "Sound", "Muted"), "0");
    }
  }
}

TEST_F(SoundGame, StoredChoicesComeBackClampedToWhatTheSpeakerKnows) {
  struct Case {
    const char* volume;
    const char* muted;
    double wantVolume;
    bool wantMuted;
  } cases[] = {{"0.3", "1", 0.3, true},
               {"0.6", "0", 0.6, false},
               {"7", "0", 1.0, false},
               {"-2", "0", 0.0, false},
               {"0.6", "2", 0.6, false}};
  // Volumes outside 0 to 1 go to the nearer end: 7 gives 1.0 and -2 gives 0. A stored mute of 2
  // counts as not muted.
  for (const Case& c : cases) {
    sc.ini.files["sound.ini"]["Sound"]["Volume"] = c.volume;
    sc.ini.files["sound.ini"]["Sound"]["Muted"] = c.muted;
    load_sound_settings(sc.w());
    EXPECT_DOUBLE_EQ(audio.volume(), c.wantVolume) << c.volume;
    EXPECT_EQ(audio.muted(), c.wantMuted) << c.muted;
  }
  // The last case left the sound on, so two toggles must end where they began.
  toggle_mute(sc.w());
  toggle_mute(sc.w());
  EXPECT_FALSE(audio.muted());
}

TEST_F(SoundGame, LettersTypeOnNameScreensSoMIsNotMuteThere) {
  const std::pair<const char*, bool> screens[] = {{"menu", false},
                                                  {"room0", false},
                                                  {"rEnterName", true},
                                                  {"rLobbySearch", true},
                                                  {"rSearchUser", true}};
  for (auto [name, text] : screens) {
    sc.enter(name);
    EXPECT_EQ(screen_takes_text(sc.w()), text) << name;
  }
}

}  // namespace
}  // namespace tz::test
