#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/Value.h"
#include "engine/World.h"
#include "shell/Options.h"
#include "shell/Settings.h"

namespace tz {

// The one global record of the game. Field names are the game's own; every screen reads and
// writes them directly. Initial values here are the language defaults; the boot gives the real
// boot values.
struct GameState : StateRecord {
  Settings settings;     // not a game field: the fixed settings the boot reads
  TableOptions options;  // not a game field: the player's table options (settings.ini)
  // Not game fields: the deal of the day being played (seed 0: an ordinary deal).
  uint64_t dayDealSeed = 0;
  std::string dayDealDate;

  // settings fixed at boot
  double energyrequired = 20, lim = 200, score_base = 100;
  std::string BASEURL, salt;
  bool adsPrimary = true;
  double xx = 0, yy = 0;
  bool multiplayer_mod = false;

  // day and time
  double utime = 0, pre_utime = 0;
  std::string current_dayString, mydayString = "0";
  bool timeUpdated = false;
  double mySavedSec = 0, dt = 60;

  // scores and records
  double score = 0, todayScore = 0, yesterdayScore = 0;
  double gamesplayed = 0, gotaway = 0, becametamzel = 0;
  double tholagivenTotal = 0, tholatakenTotal = 0, tholagiven = 0, tholataken = 0;
  double thisDealScore = 0, GotAwayScore = 0, TholaBonus = 0;
  double thisDealTholaGiven = 0, thisDealTholaTaken = 0;
  double thisDealTakes = 0;  // not a game field: the local player's takes, for the statistics
  std::vector<std::string> otherPlaying;
  std::string tamzel;
  // Who got away this deal, in order ("YOU" for seat 1): the result screen's summary.
  std::vector<std::string> awayOrder;
  double prevRank = 200;
  bool data_loaded_yesterdayScore = false;

  // energy
  double energy = 100, energyMax = 100;

  // profile
  std::string name, pin, myName, newName;
  double myPhoto = 0;
  double photo_clicked = 0, skipName = 1;
  int goback = 0;
  std::vector<Value> DispChar;

  // computer opponents
  std::string n1 = "YOU", n2, n3, n4;
  Value myPhoto2 = -1, myPhoto3 = -1, myPhoto4 = -1;  // a face number, -1, or ""

  // prompts
  double rateCount = 0, now_pressed = 0;

  // screen, view and input
  double view_x = 0, view_y = 0, view_w = 1024, view_h = 832;
  double left = 0, top = 0, right = 1024, bottom = 832, view_ratio = 1;
  bool pause1 = false, pause = false;
  bool showFps = false;  // the frame-rate overlay, toggled by F1
  double next = 10, banner_h2 = 0;
  bool argument_relative = false;

  // advertising
  std::string BANNER_ID, REWARD_ID;

  // card table (card entities are held by id; 0 is none)
  std::vector<EntityId> deck, pile1, pile2, pile3, pile4, pile_f, highest;
  double turn = 0, pcard = -1, p1 = 0, p2 = 0, p3 = 0, p4 = 0, your_number = 1;
  double player = 0, turnPlayer = 0, suit = 0, thola = 0, move = 0, pick = 0, rounds = 0;
  double cardplayed = 0, max_turns = 0, your_turn = 0, i = 0, radL = 1270;
  double obj_h = 0;  // the highest value of the round (the ace of spades' 14 at the deal)
  EntityId on_click = 0, pc = 0, obj = 0, obj_1 = 0, obj_2 = 0, obj_3 = 0, obj_4 = 0, obj_5 = 0,
           yid = 0;

  // online lists
  std::vector<std::string> F_Names, F_Scores, F_Photos;
  std::vector<double> ScoreSort;
  std::array<std::string, 6> friend_{};
  std::array<bool, 6> friendAdded{};
  double totalFriends = 0;
  std::string searchName;
  std::string searchPin;      // the pin head typed on the search screen
  bool searchingPin = false;  // the keyboard screen types the pin, not the name
  double maxLim = 0, myRank = -1, myTodayRank = -1;
  bool data_loaded_Champs = false, data_loaded_today = false;
  std::string yesterdayChamp, yesterdayChampPhoto, yesterdayChampScore;
  std::vector<std::string> hiNames, hiScores, hiPhoto, hiTodayScores, hiYesterdayNames,
      hiYesterdayScores, hiYesterdayPhoto;
  std::vector<Value> dp;
  std::vector<std::string> hiPin;
  std::vector<double> hiRank;
  double today_lim = 0, today_maxLim = 0;
  std::string worldChamp, worldChampScore, worldChampPhoto, versionString;
  bool data_reset_done = false, tickles = false;

  // play with friends
  std::string MyMap, map = std::string(52, '0'), roomname, p1name, p2name, hiRoomName, hiP1name,
                     hiP2name, lobbySearch, hiSearch, map_prev;
  double p1timer = 0, p2timer = 0, hiRoomTurn = 1, Multi_P = 0, hiP1timer = 0, hiP2timer = 0;
  std::vector<std::string> hiRoomNames, hiP1Name, hiP2Name, hiMap;
  std::vector<double> hiP1Timer, hiP2Timer, hiTurn;
  std::string hiP3name, hiP4name;            // the host's computer seats, for a friend's table
  std::string hiP1face, hiP3face, hiP4face;  // and the faces of the host and those seats
  // A shared deal's last post, owed to the friend's table until the service holds it (timer 0:
  // none owed), and the room posts still unanswered, which it must not overtake.
  double roomEndTimer = 0, roomEndTurn = 0;
  std::vector<int> roomPostsOut;
  // The host's last post sequence (it only grows), and the sequence of the host post the room
  // answers last showed (a friend never takes an older one).
  double roomSeq = 0, hiRoomSeq = 0;
  // The service's answers showed that it reads the optional keys of order and waiting.
  bool roomKeysRead = false;
};

inline GameState& gs(World& w) {
  return static_cast<GameState&>(w.stateRecord());
}

}  // namespace tz
