/*
 * Drives the game's analytics client against a loopback HTTP server and checks the requests that
 * arrive, the callbacks that run and the lines that are logged. A typical test creates the sender
 * with MakeSender, lets the start-up's own requests finish with RunRequests, then sends messages
 * through LogManager or the sender and calls RunRequests again before it looks at the server.
 * NetManager::Instance() is shared state: start-up fills in its uri, platform, version and
 * country, and messages carry these facts in their bodies. Replies and settings that start-up
 * depends on must therefore be in place before MakeSender, and values a test wants to fix must be
 * written after it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <regex>
#include <map>
#include <set>

#include "game/services/net/core_events.h"
#include "game/services/net/log_manager.h"
#include "game/services/net/net_manager.h"
#include "game/services/net/net_monobehavior.h"
#include "support/net_fixture.h"
#include "support/temp_dir.h"

using test_support::kAccessKey;
using test_support::kApiKey;
using test_support::LoopbackServer;
using test_support::NetTest;
using VoloNetWork::NetManager;

namespace {

// at() throws if clientTime is missing, so such a body fails the test instead of yielding 0.
int64_t ClientTimeOf(const std::string& body) {
  auto j = nlohmann::json::parse(body);
  return j.at("clientTime").get<int64_t>();
}

// The body with its clientTime replaced, so the rest compares as exact text.
std::string WithoutClientTime(const std::string& body) {
  // The pattern is anchored and expects clientTime as the first key, an integer followed by a
  // comma. {"clientTime":1700000000123,"level":5} becomes {"clientTime":T,"level":5}; a body of
  // another shape comes back unchanged and then fails the exact comparison.
  return std::regex_replace(body, std::regex(R"(^\{"clientTime":-?[0-9]+,)"), R"({"clientTime":T,)");
}

// Adds a start helper that leaves the client with fixed facts, so that whole message bodies can be
// compared as text.
class AnalyticsTest : public NetTest {
 protected:
  // The client as it is after start-up, without running the start-up's own requests.
  void StartedClient() {
    MakeSender();
    RunRequests();  // the start-up's own requests
    auto& client = NetManager::Instance();
    // These lines must follow the start-up, which sets the same four fields. They replace the
    // build's own version, for one, with a constant that the expected bodies can spell out.
    client.uri = server.Url("/?apikey=") + kApiKey;
    client.platform = "android";
    client.version = "2.3.1";
    client.country = "AT";
  }
};

TEST_F(AnalyticsTest, WireBodiesOfTheThreeEntryPoints) {
  StartedClient();
  engine::LogCapture log;
  // A zone ahead of UTC: clientTime is local wall-clock time.
  test_support::ScopedEnv zone("TZ", "XYZ-3");
  using namespace std::chrono;
  auto utcNow = [] { return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(); };
  // The two readings enclose the Log calls but not RunRequests, so clientTime has to be taken when
  // the message is made. A time taken at delivery could lie above the upper bound.
  const int64_t before = utcNow();
  // The cast drops the fraction, so 83.7 seconds is expected as "duration":83.
  LogManager::LogLevel(5, LevelDifficulty::Hard, static_cast<int>(83.7f), PassLevelStatus::Pass, "level_end");
  // The capital in the second argument is deliberate input: itemType must arrive in lower case.
  LogManager::LogResource(FlowType::source, "Coin", "coin", 45, 7);
  LogManager::LogAds(AdsType::Interstitial, "On winning level", 12);
  const int64_t after = utcNow();
  RunRequests();
  tzset();

  auto posts = server.RequestsTo("/");
  ASSERT_EQ(posts.size(), 3u);
  const char* expected[] = {
      R"({"clientTime":T,"level":5,"difficulty":"hard","duration":83,"status":"pass","where":"level_end",)"
      R"("country":"AT","version":"2.3.1","platform":"android"})",
      R"({"clientTime":T,"flowType":"source","itemType":"coin","itemId":"","currency":"coin","amount":45,)"
      R"("level":7,"country":"AT","version":"2.3.1","platform":"android"})",
      R"({"clientTime":T,"sessionId":"","type":"Interstitial","adId":"","adSource":"","adName":"",)"
      R"("adWhere":"On winning level","level":12,"country":"AT","version":"2.3.1","platform":"android"})",
  };
  // Posts run concurrently and may arrive in any order.
  std::multiset<std::string> bodies;
  for (auto& post : posts) bodies.insert(WithoutClientTime(post.body));
  EXPECT_EQ(bodies, std::multiset<std::string>(std::begin(expected), std::end(expected)));
  for (const auto& post : posts) {
    EXPECT_EQ(post.method, "POST");
    const int64_t t = ClientTimeOf(post.body);
    // POSIX zone offsets count westwards, so "XYZ-3" lies three hours ahead of UTC and local time
    // is 3 * 3600 * 1000 = 10800000 ms larger than the UTC readings.
    EXPECT_GE(t, before + 3 * 3600 * 1000);
    EXPECT_LE(t, after + 3 * 3600 * 1000);
    EXPECT_EQ(post.target, std::string("/?apikey=") + kApiKey);
    EXPECT_FALSE(post.HasHeader("access-key")) << "plain messages go without the access key";
    EXPECT_EQ(post.Header("Content-Type"), "application/json");
    EXPECT_EQ(post.Header("Accept"), "text/json");
    EXPECT_EQ(post.Header("Transfer-Encoding"), "chunked");
  }
  // Three warning lines per message: the time, the type, the body.
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "VoloNetWork.CSLevelLog"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "VoloNetWork.CSResourceLog"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "VoloNetWork.CSAdLog"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, R"("difficulty":"hard")"));
  // This line is written for an answered post, with the answer's body in it; {} is what the server
  // replied here. Three posts therefore give exactly three lines.
  EXPECT_EQ(log.Count("Response-Send: {} "), 3u);
  test_support::ExpectNoSecret(log);
}

TEST_F(AnalyticsTest, StartUpAnnouncesThePlayerAndAsksForTheConfiguration) {
  // The capture has to open before MakeSender, because the connect line checked below is logged
  // during start-up.
  engine::LogCapture log;
  MakeSender();
  RunRequests();
  const std::string id = engine::DeviceInfo::UniqueIdentifier();

  auto& client = NetManager::Instance();
  EXPECT_EQ(client.uri, server.Url("/?apikey=") + kApiKey);
  EXPECT_EQ(client.platform, "android");
  EXPECT_EQ(client.version, SPANFOLK_VERSION);
  EXPECT_EQ(client.country, "AT");
  // The uri field holds the real key, while the logged form of the same address shows *** in its
  // place.
  EXPECT_TRUE(log.Contains("Start Connect With: " + server.Url("/?apikey=***")));

  auto users = server.RequestsTo("/api/user.jsp");
  // ASSERT rather than EXPECT, because the lines below index users[0] and must not run on an empty
  // list.
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].method, "POST");
  EXPECT_EQ(users[0].Header("access-key"), kAccessKey);
  // ordered_json keeps the keys as they came. The plain json type sorts them, which would hide the
  // order that is compared below.
  auto body = nlohmann::ordered_json::parse(users[0].body);
  std::vector<std::string> keys;
  for (auto& [k, v] : body.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"clientTime", "request_id", "player_id", "player_name", "version",
                                            "platform", "country", "timezone"}));
  // regex_match must cover the whole string: decimal digits followed directly by the device id.
  // For an id "abc", "17abc" matches, while "abc" or "17-abc" does not.
  EXPECT_TRUE(std::regex_match(body["request_id"].get<std::string>(), std::regex("[0-9]+" + id)));
  EXPECT_EQ(body["player_id"], id);
  EXPECT_EQ(body["player_name"], id);
  EXPECT_EQ(body["version"], SPANFOLK_VERSION);
  EXPECT_EQ(body["platform"], "android");
  EXPECT_EQ(body["country"], "AT");
  EXPECT_EQ(body["timezone"], "Europe/Vienna");

  auto configs = server.RequestsTo("/api/remote_config.jsp");
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_EQ(configs[0].method, "GET");
  EXPECT_EQ(configs[0].target, "/api/remote_config.jsp?player_id=" + id + "&environment=RELEASED");
  EXPECT_EQ(configs[0].Header("access-key"), kAccessKey);
  EXPECT_TRUE(log.Contains("_url: " + server.Url("/api/remote_config.jsp?player_id=") + id));
  test_support::ExpectNoSecret(log);
}

TEST_F(AnalyticsTest, AnAppMissingFromTheLoggingTablePostsToAnEmptyUrl) {
  // Set before MakeSender, since the logging address is looked up from the package identifier
  // during start-up.
  engine::Settings::Set("packageIdentifier", "com.not.listed");
  engine::LogCapture log;
  MakeSender();
  RunRequests();
  EXPECT_EQ(NetManager::Instance().uri, "");
  EXPECT_TRUE(log.Contains("Start Connect With: "));
  LogManager::LogAds(AdsType::RewardedVideo, "bonus", 3);
  RunRequests();
  EXPECT_TRUE(server.RequestsTo("/").empty());
  // The warning is the url, a colon and the error text. With an empty url nothing stands before
  // the colon.
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, ": Cannot resolve destination host: empty URL"));
}

TEST_F(AnalyticsTest, MessagesBuiltBeforeStartCarryTheInitialFacts) {
  // MakeSender has not been called, so the constructor picks up the values the client holds before
  // any start.
  VoloNetWork::CSLevelLog early;
  EXPECT_EQ(early.country, "EN");
  EXPECT_EQ(early.version, "1.0");
  EXPECT_EQ(early.platform, "PC");
  EXPECT_EQ(early.GetEvent(), VoloNetWork::CoreEvents::CS_LEVEL_LOG);
  engine::LogCapture log;
  // A message type without an event name is no exception: GetEvent returns an empty string and
  // logs an error.
  CSNotifyUser notify;
  EXPECT_EQ(notify.GetEvent(), "");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "has no event name"));
}

// A post is delivered whatever the HTTP status; only a network failure reaches the error callback.
TEST_F(AnalyticsTest, PostOutcomes) {
  server.SetReply("/500", LoopbackServer::Reply::ServerError, R"({"error":"busy"})");
  server.SetReply("/hang", LoopbackServer::Reply::Hang);
  // success tells which of the two callbacks must run, and logPart is text that must be logged.
  // "imeout" lacks its first letter so that both "Timeout" and "timeout" match.
  struct Case {
    const char* name;
    std::string url;
    bool success;
    std::string logPart;
  } cases[] = {
      {"200", server.Url("/ok"), true, "Response-Send: {} "},
      {"500", server.Url("/500"), true, R"(Response-Send: {"error":"busy"} )"},
      {"refused", Refused() + "/", false, "Couldn't connect to server"},
      {"time-out", server.Url("/hang"), false, "imeout"},
  };
  auto& sender = MakeSender(0.3f);
  world->Step(1.0f / 60.0f);
  RunRequests();  // the start-up's own requests
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    int ok = 0, failed = 0;
    // Starts at a value no HTTP answer has, so the check for 500 cannot pass unless the callback
    // has run.
    long status = -1;
    // The callbacks capture locals of this loop pass by reference, so RunRequests below must
    // finish the request before the pass ends.
    sender.Send(
        c.url, R"({"clientTime":1})", true,
        [&](const engine::WebRequest& r) {
          ++ok;
          status = r.responseCode();
        },
        [&](const engine::WebRequest&) { ++failed; });
    RunRequests();
    // Counters instead of flags, so a callback that runs twice fails as well. Exactly one of the
    // two must run, once.
    EXPECT_EQ(ok, c.success ? 1 : 0);
    EXPECT_EQ(failed, c.success ? 0 : 1);
    EXPECT_TRUE(log.Contains(c.logPart)) << log.Joined();
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    if (c.name == std::string("500")) {
      EXPECT_EQ(status, 500);
    }
    if (!c.success) {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, c.url + ": "));
      // The answer line belongs to delivered posts, so a refused or timed-out one must not write
      // it.
      EXPECT_FALSE(log.Contains("Response-Send"));
    }
  }
  // The sender's own form without an error callback: a refused post is only logged.
  engine::LogCapture log;
  bool called = false;
  NetManager::Instance().Send(Refused() + "/", true, VoloNetWork::CSUpdateAdLog(),
                              [&](const engine::WebRequest&) { called = true; });
  RunRequests();
  EXPECT_FALSE(called);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Couldn't connect"));
}

TEST_F(AnalyticsTest, GetTreatsHttpErrorsAsFailures) {
  // The same status that counts as delivered for a post goes to the error callback for a get.
  server.SetReply("/500", LoopbackServer::Reply::ServerError, "oops");
  auto& sender = MakeSender();
  RunRequests();
  for (auto [path, success] : {std::pair{"/fine", true}, std::pair{"/500", false}}) {
    engine::LogCapture log;
    int ok = 0, failed = 0;
    sender.Get(server.Url(path), [&](const engine::WebRequest&) { ++ok; }, [&](const engine::WebRequest&) { ++failed; });
    RunRequests();
    EXPECT_EQ(ok, success ? 1 : 0) << path;
    EXPECT_EQ(failed, success ? 0 : 1) << path;
    // The key header is expected on both requests, the failing one included, unlike the plain
    // posts, which go without it.
    EXPECT_EQ(server.RequestsTo(path).back().Header("access-key"), kAccessKey);
    if (success) {
      EXPECT_TRUE(log.Contains("Response-Get: {} "));
    } else {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, server.Url(path) + ": HTTP/1.1 500 Internal Server Error"));
    }
  }
}

TEST_F(AnalyticsTest, SendingWithoutAWorldIsLoggedNotFatal) {
  // No sender has been created at this point. Both calls must turn the resulting exception into an
  // error line that names the method; an exception that escaped would fail the test.
  engine::LogCapture log;
  LogManager::LogLevel(1, LevelDifficulty::Easy, 3, PassLevelStatus::Fail, "x");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Send --- Exception: "));
  NetManager::Instance().LoadRemoteConfig("");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "LoadRemoteConfig --- Exception: "));
}

TEST_F(AnalyticsTest, EnumerationNamesOnTheWire) {
  StartedClient();
  const std::pair<LevelDifficulty, const char*> difficulties[] = {{LevelDifficulty::Easy, "easy"},
      {LevelDifficulty::Normal, "normal"}, {LevelDifficulty::Hard, "hard"}, {LevelDifficulty::Hell, "hell"},
      {LevelDifficulty::God, "god"}};
  const std::pair<PassLevelStatus, const char*> statuses[] = {{PassLevelStatus::Fail, "fail"},
      {PassLevelStatus::Pass, "pass"}, {PassLevelStatus::FailAfterPassed, "failafterpassed"},
      {PassLevelStatus::Repass, "repass"}};
  // i doubles as the level number, by which the message is found again below. Five difficulties
  // share four statuses through i % 4, so the last one, God, is paired with Fail again.
  for (int i = 0; i < 5; ++i) LogManager::LogLevel(i, difficulties[i].first, 1, statuses[i % 4].first, "w");
  // Only the ASCII letters are lowered: "GeMs ÄÖ" arrives as "gems ÄÖ". The negative amount must
  // pass through with its sign.
  LogManager::LogResource(FlowType::sink, "GeMs ÄÖ", "gem", -5, 2);
  LogManager::LogAds(AdsType::RewardedVideo, "", 0);
  engine::LogCapture log;
  // A value outside the enumeration is still sent, with the name "easy". The warning is checked
  // before RunRequests, so the name must be chosen during this call.
  LogManager::LogLevel(99, static_cast<LevelDifficulty>(9), 1, PassLevelStatus::Pass, "w");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Unknown LevelDifficulty 9"));
  RunRequests();
  auto posts = server.RequestsTo("/");
  // Five levels from the loop, one resource, one ad and the level with the unknown difficulty make
  // eight.
  ASSERT_EQ(posts.size(), 8u);
  std::map<std::string, nlohmann::json> levelLogs;  // by level
  nlohmann::json resource, ads;
  for (auto& post : posts) {
    auto j = nlohmann::json::parse(post.body);
    // Posts arrive in any order, so each is recognised by a key that the other kinds lack; what
    // has neither key is taken as the ad.
    if (j.contains("difficulty")) levelLogs[std::to_string(j["level"].get<int>())] = j;
    else if (j.contains("flowType")) resource = j;
    else ads = j;
  }
  for (int i = 0; i < 5; ++i) {
    auto& j = levelLogs[std::to_string(i)];
    EXPECT_EQ(j["difficulty"], std::string(difficulties[i].second));
    EXPECT_EQ(j["status"], std::string(statuses[i % 4].second));
  }
  EXPECT_EQ(resource["flowType"], "sink");
  EXPECT_EQ(resource["itemType"], "gems ÄÖ");
  EXPECT_EQ(resource["amount"], -5);
  EXPECT_EQ(ads["type"], "RewardedVideo");
  EXPECT_EQ(levelLogs["99"]["difficulty"], "easy");
}

TEST_F(AnalyticsTest, IsOpenPushLogIsStoredAsOneOrZero) {
  // With nothing stored yet, the setting counts as on.
  EXPECT_TRUE(NetMonobehavior::IsOpenPushLog());
  NetMonobehavior::SetIsOpenPushLog(false);
  // The default of -1 tells a stored 0 from a missing entry.
  EXPECT_EQ(engine::Prefs::GetInt("keyIsOpenPushLog", -1), 0);
  EXPECT_FALSE(NetMonobehavior::IsOpenPushLog());
  NetMonobehavior::SetIsOpenPushLog(true);
  EXPECT_EQ(engine::Prefs::GetInt("keyIsOpenPushLog", -1), 1);
  engine::Prefs::SetInt("keyIsOpenPushLog", 5);
  // Only a stored 1 reads as on; another non-zero number such as 5 does not.
  EXPECT_FALSE(NetMonobehavior::IsOpenPushLog());
}

TEST_F(AnalyticsTest, ASecondSenderRemovesItselfAndStartsNothing) {
  MakeSender();
  world->CreateObject("Net2")->AddComponent<NetMonobehavior>();
  RunRequests();
  world->Step(1.0f / 60.0f);
  EXPECT_EQ(world->FindObjectsOfType<NetMonobehavior>(true).size(), 1u);
  // Start-up sends one user request, so a count of 1 shows that the second component did not begin
  // a start-up of its own.
  EXPECT_EQ(server.RequestsTo("/api/user.jsp").size(), 1u);
}

TEST_F(AnalyticsTest, NoSecretReachesTheLogEvenWhenTheServerEchoesIt) {
  // A careless server that repeats the keys back, in a body and in a redirect-free error.
  server.SetReply("/api/remote_config.jsp", LoopbackServer::Reply::ServerError,
                  std::string("bad key ") + kAccessKey + " for apikey=" + kApiKey);
  // Both replies are set before MakeSender because the configuration is already requested during
  // start-up.
  server.SetReply("/", LoopbackServer::Reply::Ok, std::string(R"({"echo":")") + kApiKey + "\"}");
  engine::LogCapture log;
  MakeSender();
  RunRequests();
  LogManager::LogAds(AdsType::Interstitial, "x", 1);
  // The refused address itself contains the key, and a network failure logs its url, so this
  // covers redaction of the url as well as of answers.
  NetManager::Instance().Send(Refused() + "/?apikey=" + kApiKey, true, VoloNetWork::CSLoadGameLog());
  RunRequests();
  EXPECT_TRUE(log.Contains("failed remote callback: bad key ***"));
  EXPECT_TRUE(log.Contains(R"(Response-Send: {"echo":"***"})"));
  // Guards the next check: an almost empty log would contain no secret either and prove nothing.
  EXPECT_GT(log.entries().size(), 10u);
  test_support::ExpectNoSecret(log);
}

// Answers with line breaks cannot write lines of their own; a key echoed across the length cut or in
// upper case is redacted whole.
TEST_F(AnalyticsTest, LoggedAnswersCannotForgeLinesOrLeakKeys) {
  std::string upperKey = kAccessKey;
  // toupper is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& ch : upperKey) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string answer = "ok\n[Error] forged line\r\n";
  // Pads the answer to 10 characters short of the limit. The text so far has 24 characters, so
  // kMaxLoggedResponse must be at least 34; below that the unsigned subtraction would wrap round.
  // Cutting before redacting would leave the first 10 characters of the key in the log.
  answer += std::string(NetManager::kMaxLoggedResponse - 10 - answer.size(), '.');
  answer += kAccessKey;  // starts 10 characters before the cut
  answer += " and " + upperKey;
  server.SetReply("/", LoopbackServer::Reply::Ok, answer);
  // The doubled backslash puts the escape \n into the JSON text. It becomes a real line break only
  // once the answer is parsed, so escaping the raw answer alone would not catch it in the key's
  // name.
  server.SetReply("/api/remote_config.jsp", LoopbackServer::Reply::Ok,
                  "{\"data\":{\"indexShowAds\":3,\"x\\n[Error] forged\":1},\"echo\":\"" + upperKey + "\"}");
  engine::LogCapture log;
  StartedClient();
  LogManager::LogAds(AdsType::Interstitial, "x", 1);
  RunRequests();
  // In the raw string \n and \r\n are a backslash and a letter, the escaped form in which breaks
  // must be logged. The three dots are the start of the padding.
  EXPECT_TRUE(log.Contains(R"(Response-Send: ok\n[Error] forged line\r\n...)")) << log.Joined();
  EXPECT_TRUE(log.Contains(R"(unknown values ignored: x\n[Error] forged)")) << log.Joined();
  // Searching for the first 10 characters also finds a key that was cut off, which a search for
  // the whole key would miss.
  const std::string keyStart = std::string(kAccessKey).substr(0, 10);
  std::string upperStart = upperKey.substr(0, 10);
  for (auto& e : log.entries()) {
    EXPECT_EQ(e.message.find_first_of("\r\n"), std::string::npos) << e.message;
    EXPECT_EQ(e.message.find(keyStart), std::string::npos) << e.message;
    EXPECT_EQ(e.message.find(upperStart), std::string::npos) << e.message;
  }
}

}  // namespace
