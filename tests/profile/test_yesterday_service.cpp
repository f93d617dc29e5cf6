// The Your Scores screen against the real score service.
#include <gtest/gtest.h>

#include "online/Version.h"
#include "online/Yesterday.h"
#include "platform/CurlHttp.h"
#include "tests/profile/Profile.h"
#include "tests/profile/ScoreService.h"

using namespace tz;
using namespace tz::test;

namespace {

const std::string kMe = "ANNA------ABCD1234";

// Keeps every URL the game sends while the real client carries it.
class Recording : public HttpClient {
 public:
  // Notes the URL before passing it on, and returns the real client's id unchanged so that the
  // game can match the answer polled later.
  int get(const std::string& url) override {
    urls.push_back(url);
    return real.get(url);
  }
  void poll(std::vector<HttpEvent>& out) override { real.poll(out); }
  // Counts requests whose URL contains the script name, whatever their parameters.
  int count(const std::string& script) const {
    int n = 0;
    for (auto& u : urls) n += u.find(script) != std::string::npos;
    return n;
  }
  CurlHttp real;
  std::vector<std::string> urls;
};

struct Caller : Entity {
  TZ_ENTITY(Caller)
  RequestState rq;
  bool in = false;
  // Once an answer to its own request has arrived, the flag stays set; answers that belong to
  // others leave it alone.
  void onHttp(const HttpEvent& ev) override { in |= handle_answer(rq, ev) != Answer::NotMine; }
};

class YourScores : public ::testing::Test {
 protected:
  // Without the built server the skip happens before the body runs, so the tests never touch an
  // empty service_.
  void SetUp() override {
    if (!score_service_built()) GTEST_SKIP() << "tamzel-server is not built";
    service_ = std::make_unique<ScoreService>();
  }
  // A game instance pointed at this test's service. Its world keeps a plain pointer to http_, so
  // the devices share one URL list and must not outlive the fixture; the tests hold them as
  // locals. The address and salt are set here, before any request is made.
  std::unique_ptr<ProfileScenario> device() {
    auto s = std::make_unique<ProfileScenario>();
    s->w().services().http = &http_;
    s->g().BASEURL = service_->base();
    s->g().salt = s->g().settings.salt;
    s->g().versionString = kVersionStringOther;
    return s;
  }
  // Runs the screen until its Continue button stands.
  void visit(ProfileScenario& s) {
    s.enter("rYesterdayScore");
    ASSERT_TRUE(ScoreService::stepUntil(s.w(), [&] { return s.count<oButton_Continue>() > 0; }));
    s.step(40);  // anything sent late would show in the counts
  }
  // A player's record as the service keeps it, through the game's own request.
  void submit(const std::string& name, double total, double today) {
    // Uses a device of its own, so the one under test keeps its state. It returns only after the
    // service has accepted the record, so the submissions reach the service in the order of the
    // calls.
    auto s = device();
    auto* c = s->w().create<Caller>(0, 0);
    ASSERT_TRUE(submit_score(s->w(), c->rq, total, name, 3, today, 0, "3051a"));
    ASSERT_TRUE(ScoreService::stepUntil(s->w(), [&] { return c->in; }));
    ASSERT_EQ(c->rq.load, "yes") << http_.urls.back();
  }

  Recording http_;
  std::unique_ptr<ScoreService> service_;
};

}  // namespace

TEST_F(YourScores, ThePlayerFoundWithYesterdaysScore) {
  // Seven players did better yesterday: the player is row 7.
  for (int k = 0; k < 7; ++k)
    submit(std::string(1, char('B' + k)) + "---------ZZZZ000" + char('1' + k), 5000, 400 + k);
  // The others have 400 to 406 for the day, so 340 comes eighth, which is index 7 counted from 0.
  submit(kMe, 900, 340);
  // Moving the stored day back turns the scores just submitted for today into yesterday's scores.
  service_->sql("UPDATE players SET day = day - 1");  // a day goes by
  // Drops the eight submissions, so the counts below cover only the visit itself.
  http_.urls.clear();

  auto s = device();
  s->g().name = kMe;
  s->g().score = 900;
  s->g().todayScore = 5;
  // The stored rank counts from 0, so 41 is drawn as 42.
  s->g().prevRank = 41;
  visit(*s);
  EXPECT_EQ(http_.count(kScriptYesterday), 1);
  // The player was found in yesterday's list, so no submission may follow.
  EXPECT_EQ(http_.count(kScriptWorld), 0);
  auto* y = s->find<oGet_YesterdayScore>();
  EXPECT_EQ(y->hiNames[7], kMe);
  EXPECT_EQ(y->myName, kMe);
  EXPECT_EQ(s->g().yesterdayScore, 340);
  EXPECT_TRUE(s->g().data_loaded_yesterdayScore);
  EXPECT_EQ(s->stored("records.ini", "Records", "yesterdayScore"), 340);
  RecordingCanvas& seen = s->drawn();
  for (const char* t : {"Your Scores", "Your Rank : ", "42", "Welcome Bonus : ", "5",
                        "Total Score : ", "900", "Yesterday : ", "340"})
    EXPECT_TRUE(seen.hasText(t)) << t;
  EXPECT_FALSE(seen.hasText("Loading..."));
  s->tapOn<oButton_Continue>();
  EXPECT_EQ(s->w().screenName(), "menu");
}

TEST_F(YourScores, AMissingPlayerIsResubmittedOncePerVisit) {
  auto s = device();
  s->g().name = kMe;
  s->g().score = 900;
  s->g().todayScore = 40;
  visit(*s);
  EXPECT_EQ(http_.count(kScriptYesterday), 1);
  ASSERT_EQ(http_.count(kScriptWorld), 1);
  // The submission must come last, after yesterday's list has shown that the player is missing. It
  // carries the total of 900.
  EXPECT_NE(http_.urls.back().find("score=900&name=" + kMe), std::string::npos);
  EXPECT_EQ(s->find<oGet_YesterdayScore>()->myName, kMe) << "the world answer holds the player";
  EXPECT_EQ(s->g().yesterdayScore, 0);
  EXPECT_EQ(s->stored("firstTime.ini", "data", "FT"), 1) << "no stored rank yet";
  RecordingCanvas& seen = s->drawn();
  EXPECT_TRUE(seen.hasText("Today : "));
  EXPECT_FALSE(seen.hasText("Yesterday : "));

  // Now the service knows the player: the next visit finds the row and sends nothing more.
  visit(*s);
  // The list is not cleared between visits, so these are running totals: one more question, no
  // further submission.
  EXPECT_EQ(http_.count(kScriptYesterday), 2);
  EXPECT_EQ(http_.count(kScriptWorld), 1);
}

TEST_F(YourScores, NoNameAndOffline) {
  struct Case {
    const char* what;
    bool network;
    int yesterdayRequests;
  };
  // Without a name the list is still requested, but the player is not submitted; offline not even
  // the list is requested.
  for (const Case& c : {Case{"no name", true, 1}, Case{"offline", false, 0}}) {
    SCOPED_TRACE(c.what);
    // The recorder is shared by both cases, so it is emptied to keep the first case's request out
    // of the second count.
    http_.urls.clear();
    auto s = device();
    s->system.network = c.network;
    s->g().score = 900;
    s->g().yesterdayScore = 77;  // left from a deal: the screen starts again from 0
    visit(*s);
    EXPECT_EQ(http_.count(kScriptYesterday), c.yesterdayRequests);
    EXPECT_EQ(http_.count(kScriptWorld), 0) << "nothing to submit without a name";
    EXPECT_EQ(s->stored("records.ini", "Records", "yesterdayScore"), 0);
    EXPECT_FALSE(s->drawn().hasText("Yesterday : "));
  }
}
