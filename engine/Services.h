#pragma once
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tz {

struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Civil UTC date of a Unix time and back; the clock's only arithmetic.
DateTime utc_from_unix(int64_t secs);
int64_t unix_from_utc(const DateTime& d);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t unixNow() const = 0;    // seconds, UTC
  virtual int64_t runTimeMs() const = 0;  // since the program started
  DateTime nowUtc() const { return utc_from_unix(unixNow()); }
};

// Two of these exist per world: the game's (deals, shuffles, choices, codes, pins)
// and a cosmetic one, so that a sparkle can never change a deal.
class Random {
 public:
  // seeded = false: every reseed draws from the operating system.
  // seeded = true: reseeds follow a sequence fixed by `seed`, so runs repeat to the card.
  explicit Random(bool seeded = false, uint64_t seed = 0);
  void reseed();
  void setSeed(uint64_t seed);
  // The whole state, to put back after a deal that was dealt from a seed of its own.
  struct Saved {
    bool seeded;
    std::mt19937_64 seq, gen;
  };
  Saved save() const { return {seeded_, seq_, gen_}; }
  void restore(const Saved& s) {
    seeded_ = s.seeded;
    seq_ = s.seq;
    gen_ = s.gen;
  }
  // The state as one line of text and back; false (and `out` untouched) for text that is not one.
  static std::string text(const Saved& s);
  static bool parse(const std::string& text, Saved& out);
  bool seeded() const { return seeded_; }
  // From now on reseeds follow a sequence drawn from the operating system once, so what comes
  // next can be played again from the saved state.
  void makeRepeatable();
  double real(double bound);  // uniform in [0, bound)
  int below(int n);           // uniform in [0, n)
  template <class T>
  void shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[size_t(below(int(i)))]);
  }
  template <class T>
  const T& choose(const std::vector<T>& v) {
    return v[size_t(below(int(v.size())))];
  }

 private:
  bool seeded_;
  std::mt19937_64 seq_;
  std::mt19937_64 gen_;
};

// One INI file at a time: open, read with a default, write, close (which stores).
class IniStore {
 public:
  virtual ~IniStore() = default;
  virtual void open(const std::string& file) = 0;
  virtual double readReal(const std::string& section, const std::string& key, double def) = 0;
  virtual std::string readString(const std::string& section, const std::string& key,
                                 const std::string& def) = 0;
  virtual void writeReal(const std::string& section, const std::string& key, double v) = 0;
  virtual void writeString(const std::string& section, const std::string& key,
                           const std::string& v) = 0;
  // Returns false when the changes could not be stored.
  virtual bool close() = 0;
};

// Whole files of the program's own in the data folder, beside the INI files.
class DataFiles {
 public:
  virtual ~DataFiles() = default;
  // False when the file is absent or cannot be read.
  virtual bool readFile(const std::string& name, std::string& out) = 0;
  // Replaces the file atomically: the old one or the new one survives a crash, never a torn one.
  // A failure is told as the INI files' are.
  virtual bool writeFile(const std::string& name, const std::string& text) = 0;
  // Keeps a damaged file's bytes under another name and tells the player so.
  virtual void keepAside(const std::string& name, const std::string& what) = 0;
  virtual void removeFile(const std::string& name) = 0;
};

struct HttpEvent {
  int id = 0;
  int status = 0;  // 0 complete; negative failed
  int httpStatus = 0;
  std::string result;
  // The secure connection failed (a certificate that does not verify, no TLS agreed): said
  // apart from a network failure, since trying later will not mend it.
  bool secureFailed = false;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual int get(const std::string& url) = 0;
  // Answers that arrived since the last call.
  virtual void poll(std::vector<HttpEvent>& out) = 0;
};

class Md5 {
 public:
  virtual ~Md5() = default;
  virtual std::string hex(const std::string& bytes) = 0;  // 32 lowercase hex digits
};

struct AdEvent {
  std::string type;  // "banner_loaded", "interstitial_loaded", "reward_loaded", "reward", "closed"
  int value = 0;
};

class Ads {
 public:
  virtual ~Ads() = default;
  virtual void bannerShow(const std::string& unit) = 0;
  virtual void bannerRemove() = 0;
  virtual double bannerHeight() const = 0;  // display pixels, 0 while none shows
  virtual void interstitialLoad(const std::string& unit) = 0;
  virtual bool interstitialLoaded() const = 0;
  virtual void interstitialShow() = 0;
  virtual void rewardLoad(const std::string& unit) = 0;
  virtual bool rewardLoaded() const = 0;
  virtual void rewardShow() = 0;
  virtual void poll(std::vector<AdEvent>& out) = 0;
};

class System {
 public:
  virtual ~System() = default;
  virtual std::string deviceSystem() const = 0;  // "android", "ios" or "other"
  virtual bool networkPresent() const = 0;
  virtual bool openUrl(const std::string& url) = 0;  // http and https only
  // True once after the window was minimised or hidden.
  virtual bool takeBackgroundNotice() = 0;
};

struct Services {
  Clock* clock = nullptr;
  Random* random = nullptr;    // the game's
  Random* cosmetic = nullptr;  // effects only
  IniStore* ini = nullptr;
  HttpClient* http = nullptr;
  Md5* md5 = nullptr;
  Ads* adsPrimary = nullptr;
  Ads* adsSecondary = nullptr;
  System* system = nullptr;
};

}  // namespace tz
