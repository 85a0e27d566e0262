/*
 * Drives the remote configuration from request to storage: a sender asks a loopback server, and
 * the answer either replaces the record held by RemoteConfigManager and saved in Prefs, or is
 * dropped with a log line. The tests share the Prefs key sc_remote_config and the OnCallback
 * event, which is expected only after an accepted answer. The usual order is stored record and
 * server reply first, then MakeSender, RunRequests and the comparisons. Forget stands for a
 * restart, because the next Config() call reads Prefs again.
 */
#include "game/services/net/remote_config.h"

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "game/services/net/net_manager.h"
#include "game/services/net/remote_varible_view.h"
#include "support/net_fixture.h"

using test_support::LoopbackServer;
using test_support::NetTest;
using VoloNetWork::NetManager;

namespace {

// The exact text of a default record as Prefs holds it. It is compared as a string, so member
// order and number format count: float fields print as 2.0, integer fields as 1.
const char* kDefaultsJson =
    R"({"code":"","msg":"","data":{"adr_isOpenShowPush":false,"adr_linkIconPush":"","adr_linkPush":"",)"
    R"("adr_namePush":"","levelStartShowPush":2.0,"indexShowPush":4.0,"ios_isOpenShowPush":false,)"
    R"("ios_linkIconPush":"","ios_linkPush":"","ios_namePush":"","levelFirstShowAds":1,"indexShowAds":1,)"
    R"("Ads_TimeAutoShow":0,"levelStartShowRate":3.0,"indexShowRate":3.0,"version_Adr":"","version_IOS":""}})";

void ExpectDefaults(const DataRemote& d) {
  EXPECT_EQ(d.levelFirstShowAds, 1);
  EXPECT_EQ(d.indexShowAds, 1);
  EXPECT_EQ(d.Ads_TimeAutoShow, 0);
  EXPECT_EQ(d.levelStartShowPush, 2);
  EXPECT_EQ(d.indexShowPush, 4);
  EXPECT_EQ(d.levelStartShowRate, 3);
  EXPECT_EQ(d.indexShowRate, 3);
  EXPECT_FALSE(d.adr_isOpenShowPush);
  EXPECT_EQ(d.version_Adr, "");
}

class RemoteConfigTest : public NetTest {
 protected:
  // Counts announcements of a new configuration. Tests that loop over cases set it back to 0 on
  // each pass.
  int callbacks = 0;
  void Subscribe() {
    // The fixture itself is the subscription's owner, so Unsubscribe(this) can remove the handler
    // again.
    NetManager::OnCallback.Subscribe(this, [this] { ++callbacks; });
  }
};

TEST_F(RemoteConfigTest, FirstRunWithoutNetworkUsesAndStoresTheDefaults) {
  PointAt(Refused());
  Subscribe();
  engine::LogCapture log;
  // With the key absent at the start, the text found under it later must have been written during
  // this run.
  EXPECT_FALSE(engine::Prefs::HasKey("sc_remote_config"));
  MakeSender();
  RunRequests();
  EXPECT_TRUE(log.Contains("failed remote callback: "));
  ExpectDefaults(RemoteConfigManager::Config().data);
  EXPECT_EQ(engine::Prefs::GetString("sc_remote_config"), kDefaultsJson);
  EXPECT_EQ(callbacks, 0);
  // The next run reads the stored record.
  RemoteConfigManager::Forget();
  // These values come from parsing the stored text, since Forget dropped the record held in
  // memory. This closes the loop from defaults to text and back.
  ExpectDefaults(RemoteConfigManager::Config().data);
}

TEST_F(RemoteConfigTest, PartialDataTakesDefaultsForTheRestAndIsStored) {
  // An earlier run stored other values; the fresh answer replaces the whole record.
  RemoteConfigData earlier;
  // Neither of these two members is in the coming answer. Afterwards they must read 1 and ""
  // rather than 5 and "1.2.0", which tells replacing the record apart from merging into it.
  earlier.data.indexShowAds = 5;
  earlier.data.version_Adr = "1.2.0";
  RemoteConfigManager::SetConfig(earlier);
  RemoteConfigManager::Forget();

  server.SetReply("/api/remote_config.jsp", LoopbackServer::Reply::Ok,
                  R"({"code":"200","msg":"ok","data":{"Ads_TimeAutoShow":45}})");
  Subscribe();
  engine::LogCapture log;
  MakeSender();
  RunRequests();
  EXPECT_TRUE(log.Contains("---------------callback true"));
  EXPECT_EQ(callbacks, 1);
  const RemoteConfigData& c = RemoteConfigManager::Config();
  EXPECT_EQ(c.code, "200");
  EXPECT_EQ(c.msg, "ok");
  EXPECT_EQ(c.data.Ads_TimeAutoShow, 45);
  EXPECT_EQ(c.data.indexShowAds, 1);
  EXPECT_EQ(c.data.version_Adr, "");
  RemoteConfigManager::Forget();
  // Only the saved text can supply 45 here, because the record in memory was just forgotten.
  EXPECT_EQ(RemoteConfigManager::Config().data.Ads_TimeAutoShow, 45) << "the fetched record was saved";
}

TEST_F(RemoteConfigTest, QueryNamesTheEnvironmentAndTheKeyOnlyWhenGiven) {
  auto& sender = MakeSender();
  // The first query is expected to carry DEV, so the environment has to be read when the request
  // is built during RunRequests, not fixed while the sender is created.
  sender.eviroment = VoloNetWork::Evironment::DEV;  // configured on the object after creation
  RunRequests();
  // The key holds characters that separate query parameters. Escaped, & becomes %26 and = becomes
  // %3D, so "promo&x=1" stays one value instead of adding a parameter x.
  NetManager::Instance().LoadRemoteConfig("promo&x=1");
  RunRequests();
  const std::string id = engine::DeviceInfo::UniqueIdentifier();
  auto gets = server.RequestsTo("/api/remote_config.jsp");
  // This has to stop the test on failure, because the lines below index both requests.
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].target, "/api/remote_config.jsp?player_id=" + id + "&environment=DEV");
  EXPECT_EQ(gets[0].target.find("&key="), std::string::npos);
  EXPECT_EQ(gets[1].target, "/api/remote_config.jsp?player_id=" + id + "&key=promo%26x%3D1&environment=DEV");
}

TEST_F(RemoteConfigTest, EnvironmentComesFromTheSettings) {
  // The third pair is the fallback: a name that is neither RELEASED nor DEV yields RELEASED plus a
  // warning.
  for (auto [setting, expected] : {std::pair{"DEV", "DEV"}, std::pair{"RELEASED", "RELEASED"},
                                   std::pair{"STAGING", "RELEASED"}}) {
    // The setting must be in place before MakeSender, since the sender's environment is checked
    // right after creation with no requests run in between.
    engine::Settings::Set("environment", setting);
    engine::LogCapture log;
    auto& sender = MakeSender();
    EXPECT_STREQ(VoloNetWork::NameOf(sender.eviroment), expected) << setting;
    if (std::string(setting) == "STAGING") {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, "must be RELEASED or DEV"));
    }
    // Ends this pass's World, so the next setting is read by a new sender.
    world.reset();
  }
}

// Whatever goes wrong, the stored configuration stays, one line says what happened, nobody is told
// of a new configuration.
TEST_F(RemoteConfigTest, BadAnswersKeepTheStoredConfiguration) {
  // One row is one kind of bad answer. logPart is a fragment of the expected line: unusable
  // content names its reason, while a failed transfer is reported as "failed remote callback: "
  // followed by the body, if there is one.
  struct Case {
    const char* name;
    LoopbackServer::Reply reply;
    std::string body;
    std::string logPart;
  } cases[] = {
      {"no data member", LoopbackServer::Reply::Ok, R"({"code":"1","msg":"no data today"})", "no 'data' member"},
      {"no data at all", LoopbackServer::Reply::Ok, R"({"code":"1","msg":"x"})", "answer has no data"},
      {"empty body", LoopbackServer::Reply::Ok, "", "answer has no data"},
      {"malformed", LoopbackServer::Reply::Ok, R"({"data": {"indexShowAds": 3)", "not valid JSON"},
      {"not an object", LoopbackServer::Reply::Ok, R"(["data"])", "not a JSON object"},
      {"garbage", LoopbackServer::Reply::Garbage, "", "answer has no data"},
      {"number as string", LoopbackServer::Reply::Ok, R"({"data":{"indexShowAds":"3"}})",
       "data.indexShowAds should be an integer, not string"},
      {"float for int", LoopbackServer::Reply::Ok, R"({"data":{"indexShowAds":2.5}})", "should be an integer"},
      {"bool as number", LoopbackServer::Reply::Ok, R"({"data":{"adr_isOpenShowPush":1}})", "should be a boolean"},
      {"code as number", LoopbackServer::Reply::Ok, R"({"code":200,"data":{"indexShowAds":3}})",
       "code should be a string"},
      {"data not an object", LoopbackServer::Reply::Ok, R"({"data":5})", "'data' is not an object"},
      {"only unknown members", LoopbackServer::Reply::Ok, R"({"data":{"futureValue":1}})", "names no known value"},
      {"out of range", LoopbackServer::Reply::Ok, R"({"data":{"indexShowAds":99999999999}})", "out of range"},
      {"500", LoopbackServer::Reply::ServerError, R"({"data":{}})", "failed remote callback: {\"data\":{}}"},
      {"10 MB body", LoopbackServer::Reply::Huge, "", "failed remote callback: "},
      {"time-out", LoopbackServer::Reply::Hang, R"({"data":{"indexShowAds":3}})", "failed remote callback: "},
  };
  RemoteConfigData stored;
  stored.code = "ok";
  // 7 differs both from the default 1 and from the 3 that several bodies carry, so the final value
  // shows whether the record was kept, reset or overwritten.
  stored.data.indexShowAds = 7;
  stored.data.adr_namePush = "Tile Pop";
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteConfigManager::SetConfig(stored);
    // Taken after SetConfig has written the record, so the later comparison catches any rewrite of
    // the text, even one that leaves the two checked members alone.
    const std::string storedText = engine::Prefs::GetString("sc_remote_config");
    server.SetReply("/api/remote_config.jsp", c.reply, c.body);
    callbacks = 0;
    Subscribe();
    engine::LogCapture log;
    MakeSender(0.3f);
    RunRequests();
    EXPECT_TRUE(log.Contains(c.logPart)) << log.Joined();
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(RemoteConfigManager::Config().data.indexShowAds, 7);
    EXPECT_EQ(RemoteConfigManager::Config().data.adr_namePush, "Tile Pop");
    EXPECT_EQ(engine::Prefs::GetString("sc_remote_config"), storedText);
    // Pairs with the Subscribe of this pass, so that the next pass does not add a second handler
    // to the same counter.
    NetManager::OnCallback.Unsubscribe(this);
    world.reset();
  }
  // A refused connection too.
  PointAt(Refused());
  engine::LogCapture log;
  MakeSender();
  RunRequests();
  EXPECT_TRUE(log.Contains("failed remote callback: "));
  // The record is still the one set in the loop's last pass, as nothing has replaced it since.
  EXPECT_EQ(RemoteConfigManager::Config().data.indexShowAds, 7);
}

// The configuration and user endpoints redirect to a host that serves a configuration of its own: the
// access key never goes there, nothing from there is stored or announced, and each refused request
// is one line.
TEST_F(RemoteConfigTest, ARedirectToAnotherHostGetsNeitherTheKeyNorTrust) {
  // A second server plays the foreign host. Its answer is well formed and carries 99, so following
  // the redirect and accepting the result would show up in the record.
  LoopbackServer elsewhere;
  elsewhere.SetReply(LoopbackServer::Reply::Ok, R"({"code":"0","msg":"","data":{"indexShowAds":99}})");
  RemoteConfigData stored;
  stored.data.indexShowAds = 7;
  // Both kinds of temporary redirect are tried because HTTP clients treat them differently: 307
  // requires the method and body to be repeated, while after 302 many clients switch to GET.
  for (int status : {302, 307}) {
    SCOPED_TRACE(status);
    RemoteConfigManager::SetConfig(stored);
    // Forgetting the record makes the later Config() call read Prefs, so the check for 7 covers
    // the stored record too.
    RemoteConfigManager::Forget();
    const std::string storedText = engine::Prefs::GetString("sc_remote_config");
    server.SetRedirect("/api/remote_config.jsp", status, elsewhere.Url("/api/remote_config.jsp"));
    server.SetRedirect("/api/user.jsp", status, elsewhere.Url("/api/user.jsp"));
    callbacks = 0;
    Subscribe();
    engine::LogCapture log;
    MakeSender();
    RunRequests();
    // Zero requests is the strongest form of the rule: if the foreign host is never contacted, it
    // cannot have received the key in a header, query or body.
    EXPECT_EQ(elsewhere.RequestCount(), 0u);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(RemoteConfigManager::Config().data.indexShowAds, 7);
    EXPECT_EQ(engine::Prefs::GetString("sc_remote_config"), storedText);
    EXPECT_TRUE(log.Contains("failed remote callback: "));
    // The fragment lacks its first letter so that it matches "Redirect" and "redirect" alike. Two
    // lines are expected, one for the configuration endpoint and one for the user endpoint.
    EXPECT_EQ(log.Count("edirect"), 2u) << log.Joined();
    test_support::ExpectNoSecret(log);
    NetManager::OnCallback.Unsubscribe(this);
    world.reset();
  }
}

TEST_F(RemoteConfigTest, UnknownMembersBesideKnownOnesAreIgnoredWithALine) {
  server.SetReply("/api/remote_config.jsp", LoopbackServer::Reply::Ok,
                  R"({"code":"0","msg":"","extra":[1,2],"data":{"indexShowAds":3,"newThing":true}})");
  Subscribe();
  engine::LogCapture log;
  MakeSender();
  RunRequests();
  EXPECT_EQ(RemoteConfigManager::Config().data.indexShowAds, 3);
  // One known member is enough for the answer to be accepted and announced. With unknown members
  // alone it is rejected, as the table of bad answers shows.
  EXPECT_EQ(callbacks, 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "unknown values ignored: newThing"));
}

// A value that does not fit its field, or a divisor below 1, is refused like any wrong value: the
// stored record stays, and what is stored always reads back on the next run.
TEST_F(RemoteConfigTest, NumbersThatDoNotFitOrCannotCountAreRefused) {
  // The rows mark the limits. 1e39 exceeds the largest float, about 3.4e38, and 1e400 exceeds even
  // a double, while 3e38 still fits. The indexShow members must be at least 1, so 0, -4 and 0.5
  // are refused. levelFirstShowAds and Ads_TimeAutoShow have no such limit: 0 and -1 pass.
  struct Case {
    const char* data;
    bool accepted;
  } cases[] = {
      {R"({"levelStartShowPush":1e39})", false},
      {R"({"indexShowRate":-1e39})", false},
      {R"({"levelStartShowRate":1e400})", false},
      {R"({"indexShowAds":0})", false},
      {R"({"indexShowAds":-4})", false},
      {R"({"indexShowPush":0.5})", false},
      {R"({"indexShowRate":0})", false},
      {R"({"levelStartShowPush":3e38,"indexShowPush":1})", true},
      {R"({"levelFirstShowAds":0,"Ads_TimeAutoShow":-1,"indexShowAds":2})", true},
  };
  RemoteConfigData stored;
  stored.data.indexShowAds = 7;
  for (auto& c : cases) {
    SCOPED_TRACE(c.data);
    RemoteConfigManager::SetConfig(stored);
    RemoteConfigManager::Forget();
    server.SetReply("/api/remote_config.jsp", LoopbackServer::Reply::Ok,
                    std::string(R"({"code":"0","msg":"","data":)") + c.data + "}");
    callbacks = 0;
    Subscribe();
    engine::LogCapture log;
    MakeSender();
    RunRequests();
    EXPECT_EQ(callbacks, c.accepted ? 1 : 0);
    // Exactly one rejection line per refused answer, and none for an accepted one.
    EXPECT_EQ(log.Count("Remote config answer rejected"), c.accepted ? 0u : 1u) << log.Joined();
    // This must be a copy, not a reference, because Forget is called before it is compared with
    // the record read back.
    const RemoteConfigData fetched = RemoteConfigManager::Config();
    if (!c.accepted) {
      EXPECT_EQ(fetched.data.indexShowAds, 7);
    }
    // The next run reads exactly what this one holds.
    RemoteConfigManager::Forget();
    engine::LogCapture nextRun;
    // Comparing the whole JSON text covers every serialized member, including large floats such as
    // 3e38 that have to survive being written and parsed.
    EXPECT_EQ(RemoteConfigManager::Config().ToJson(), fetched.ToJson());
    EXPECT_FALSE(nextRun.Contains("unreadable")) << nextRun.Joined();
    NetManager::OnCallback.Unsubscribe(this);
    world.reset();
  }
}

// Stored text is judged more mildly than a server answer. Missing members, or no data at all, just
// take defaults and leave the text as it is. Only text that cannot be parsed or has a wrong type
// is overwritten with the defaults, with a warning.
TEST_F(RemoteConfigTest, StoredRecords) {
  struct Case {
    const char* name;
    std::string stored;
    int indexShowAds;  // expected after the first read
    bool replacedByDefaults;
  } cases[] = {
      {"full", R"({"code":"a","msg":"b","data":{"indexShowAds":6,"levelStartShowRate":9.5}})", 6, false},
      {"missing members", R"({"data":{"indexShowAds":4}})", 4, false},
      {"no data", R"({"code":"x"})", 1, false},
      {"unparsable", R"({"data":)", 1, true},
      {"wrong type", R"({"data":{"indexShowAds":"4"}})", 1, true},
      {"not JSON at all", "\xff\xfe", 1, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forget comes first so that the next Config() call has to read the text placed in Prefs
    // below. Writing through Prefs directly allows text that SetConfig would not produce.
    RemoteConfigManager::Forget();
    engine::Prefs::SetString("sc_remote_config", c.stored);
    engine::LogCapture log;
    // This first read triggers loading, and with it the warning and any replacement, so it has to
    // precede the two checks that follow.
    EXPECT_EQ(RemoteConfigManager::Config().data.indexShowAds, c.indexShowAds);
    EXPECT_EQ(log.Contains(engine::LogType::Warning, "Stored remote config is unreadable"), c.replacedByDefaults);
    EXPECT_EQ(engine::Prefs::GetString("sc_remote_config"), c.replacedByDefaults ? kDefaultsJson : c.stored);
  }
}

TEST_F(RemoteConfigTest, WritingReplacesAndSavesInDeclarationOrder) {
  RemoteConfigData record;
  record.code = "c";
  record.msg = "m";
  record.data.version_Adr = "3.1.4";
  // 2.5 is exact in binary, so it prints as 2.5 without rounding digits.
  record.data.indexShowRate = 2.5f;
  RemoteConfigManager::SetConfig(record);
  EXPECT_EQ(RemoteConfigManager::Config().data.version_Adr, "3.1.4");
  std::string text = engine::Prefs::GetString("sc_remote_config");
  // rfind with start position 0 can match only at the beginning, so the result 0 means that the
  // text starts with this prefix.
  EXPECT_EQ(text.rfind(R"({"code":"c","msg":"m","data":{"adr_isOpenShowPush":false,)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("indexShowRate":2.5,"version_Adr":"3.1.4","version_IOS":""}})"), std::string::npos) << text;
}

TEST_F(RemoteConfigTest, ViewShowsTheCurrentValuesAtStart) {
  RemoteConfigData record;
  record.data.levelFirstShowAds = 9;
  RemoteConfigManager::SetConfig(record);
  engine::World w;
  auto* view = w.CreateObject("View")->AddComponent<RemoteVaribleView>();
  // The component exists but has not started, so it still shows the default 1 although the manager
  // already holds 9. The first Step makes it take over the current values.
  EXPECT_EQ(view->data.levelFirstShowAds, 1);
  w.Step(0.02f);
  EXPECT_EQ(view->data.levelFirstShowAds, 9);
}

TEST_F(RemoteConfigTest, ReceivedMessageIsNotAnEvent) {
  CSRemoteConfig message;
  // A default nlohmann::json is null, so the message has to initialize this member as an empty
  // object itself.
  EXPECT_TRUE(message.dictData.is_object());
  EXPECT_TRUE(message.dictData.empty());
  engine::LogCapture log;
  EXPECT_EQ(message.GetEvent(), "");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "only received"));
}

}  // namespace
