/*
 * In-memory doubles of the clock, INI store, data files, web requests, ads and system. A test sets
 * their public fields or queues events, the game calls them through the service interfaces, and
 * the test then reads what was recorded. Nothing happens by itself: time moves only when told to,
 * and answers and ad events come out of poll only after being queued.
 */
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/Services.h"

namespace tz {

// Services for tests and headless runs. They keep their state in the open for assertions.

class FakeClock : public Clock {
 public:
  int64_t unixNow() const override { return now; }
  int64_t runTimeMs() const override { return runMs; }
  // Moves the date but not the run time, as when a device's clock is changed. advance moves both:
  // advance(90) adds 90 to now and 90000 to runMs.
  void set(const DateTime& d) { now = unix_from_utc(d); }
  void advance(int64_t secs) {
    now += secs;
    runMs += secs * 1000;
  }
  int64_t now = 1798761600;  // 2027-01-01 00:00:00 UTC
  int64_t runMs = 0;
};

// INI files held in memory: file -> section -> key -> text.
class MemoryIni : public IniStore {
 public:
  using Sections = std::map<std::string, std::map<std::string, std::string>>;
  void open(const std::string& file) override;
  double readReal(const std::string& s, const std::string& k, double def) override;
  std::string readString(const std::string& s, const std::string& k,
                         const std::string& def) override;
  void writeReal(const std::string& s, const std::string& k, double v) override;
  void writeString(const std::string& s, const std::string& k, const std::string& v) override;
  bool close() override;

  // Direct access for tests.
  std::string get(const std::string& file, const std::string& s, const std::string& k) const;
  bool has(const std::string& file, const std::string& s, const std::string& k) const;
  std::map<std::string, Sections> files;
  // Counts the closes that stored something, not the single writes.
  int writes = 0;

 private:
  std::string open_;
  Sections pending_;
  bool dirty_ = false;
};

// Whole files held in memory; one kept aside moves to NAME.bad.
class MemoryFiles : public DataFiles {
 public:
  bool readFile(const std::string& name, std::string& out) override {
    auto it = files.find(name);
    if (it == files.end()) return false;
    out = it->second;
    return true;
  }
  bool writeFile(const std::string& name, const std::string& text) override {
    files[name] = text;
    ++writes;
    return true;
  }
  // A missing name is left alone; an earlier NAME.bad is overwritten. The move is not counted in
  // writes.
  void keepAside(const std::string& name, const std::string&) override {
    auto it = files.find(name);
    if (it == files.end()) return;
    files[name + ".bad"] = it->second;
    files.erase(name);
  }
  void removeFile(const std::string& name) override { files.erase(name); }
  std::map<std::string, std::string> files;
  int writes = 0;
};

class FakeHttp : public HttpClient {
 public:
  // Only records the address and gives out 1, 2, 3 and so on; the request stays open until the
  // test calls answer with that id.
  int get(const std::string& url) override {
    urls.push_back(url);
    return nextId++;
  }
  void poll(std::vector<HttpEvent>& out) override {
    while (!queued.empty()) {
      out.push_back(queued.front());
      queued.pop_front();
    }
  }
  // A status of 0 is paired with code 200 and any other with 0. The id is not checked against
  // those get gave out.
  void answer(int id, const std::string& body, int status = 0) {
    queued.push_back({id, status, status == 0 ? 200 : 0, body});
  }
  std::vector<std::string> urls;
  std::deque<HttpEvent> queued;
  int nextId = 1;
};

class FakeAds : public Ads {
 public:
  void bannerShow(const std::string&) override { bannerShown = true; }
  void bannerRemove() override { bannerShown = false; }
  double bannerHeight() const override { return bannerShown ? bannerPx : 0; }
  // Loading succeeds at once and showing uses the ad up, so a new load is needed before
  // interstitialLoaded is true again. Showing queues no event: the test pushes the AdEvent itself.
  void interstitialLoad(const std::string&) override { interLoaded = true; }
  bool interstitialLoaded() const override { return interLoaded; }
  void interstitialShow() override {
    interShown++;
    interLoaded = false;
  }
  void rewardLoad(const std::string&) override { rewardIsLoaded = true; }
  bool rewardLoaded() const override { return rewardIsLoaded; }
  void rewardShow() override {
    rewardShown++;
    rewardIsLoaded = false;
  }
  void poll(std::vector<AdEvent>& out) override {
    for (auto& e : queued) out.push_back(e);
    queued.clear();
  }
  bool bannerShown = false;
  double bannerPx = 90;
  bool interLoaded = false, rewardIsLoaded = false;
  int interShown = 0, rewardShown = 0;
  std::vector<AdEvent> queued;
};

class FakeSystem : public System {
 public:
  std::string deviceSystem() const override { return os; }
  bool networkPresent() const override { return network; }
  bool openUrl(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  // Reading the notice clears it, so setting background once is reported once.
  bool takeBackgroundNotice() override {
    bool b = background;
    background = false;
    return b;
  }
  std::string os = "other";
  bool network = true;
  bool background = false;
  std::vector<std::string> opened;
};

}  // namespace tz
