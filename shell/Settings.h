#pragma once
#include <string>

namespace tz {

// The game's settings, fixed at start-up. They survive a restart of the game.
struct Settings {
  std::string baseUrl = "http://127.0.0.1:8088/Tamzel/";
  // The protocol's shared digest key; the score service holds the same text.
  std::string salt = "k7q2m9x4tz1p";
  std::string appVersion = "3051a";
  int logoTaps = 7;  // taps on the logo that arm the developer mode
  bool debugOverlay = false;  // the lobby's diagnostic lines and the shared table's seat keys
  std::string storeUrlAndroid = "https://play.google.com/store/apps/details?id=com.tamzel.game";
  std::string storeUrlIos = "https://apps.apple.com/app/tamzel/id0000000000";
  std::string storeUrlOther = "";  // this desktop's, from --store-url; none without it
  std::string bannerId = "local-banner", rewardId = "local-reward",
              interstitialId = "local-interstitial";
};

}  // namespace tz
