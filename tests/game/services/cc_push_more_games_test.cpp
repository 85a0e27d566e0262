// Cross-promotion: the promoted app's identifier, the more-games document and what is refused in it,
// the panel's level and counter rule, the 1000-coin reward once per promoted app, and the list and
// icons fetched from a loopback server.
#include "game/services/cc_push_more_games.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/ad_mediation.h"
#include "engine/platform/link_opener.h"
#include "engine/platform/settings.h"
#include "engine/prefs/prefs.h"
#include "engine/render/downloaded_sprites.h"
#include "engine/ui/text.h"
#include "game/home/data_manager.h"
#include "game/services/net/net_manager.h"
#include "game/services/net/remote_config.h"
#include "game/services/push_game_manager.h"
#include "support/loopback_server.h"
#include "test_support.h"

namespace {

using Spanfolk::Home::GameManager::DataManager;
using test_support::LoopbackServer;
using test_support::StepUntil;

// The first tests feed tables to the static parsers and rules, with no world or network. The
// Promotion tests run the service and the end-card panel in a World whose list and icons come from
// a loopback server. Configure stores the remote record, Make builds a World that takes it at
// start, and LoadList waits until the list has been answered. A record changed after Make reaches
// the service when NetManager::OnCallback is raised. Opened links are recorded, so a test can
// compare them.
constexpr const char* kTilePop = "https://play.google.com/store/apps/details?id=com.spanfolk.tilepop";

TEST(PackagePush, CutOutOfTheStoreLink) {
  // Each row holds the link, the identifier held before, and the one wanted. The identifier is
  // what follows "?id=", without a leading "/id" and without anything from "&" on. A link lacking
  // "?id=" keeps the previous identifier, while an empty link clears it.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {kTilePop, "old", "com.spanfolk.tilepop"},
      {"https://apps.example/app/name?id=/id123456", "old", "123456"},
      {"https://play.google.com/store/apps/details?id=com.a.b&hl=en#top", "", "com.a.b"},
      {"https://play.google.com/store/apps/developer", "com.kept", "com.kept"},  // no "?id=": kept
      {"", "com.kept", ""},  // no link: nothing is promoted
  };
  for (auto [link, previous, want] : cases) EXPECT_EQ(CC_PushMoreGames::PackagePushOf(link, previous), want) << link;
}

TEST(MoreGamesDocument, SiblingsInOrderWithoutThisAppAndWithoutBrokenEntries) {
  // One character over the limit, so this name alone makes its entry fail.
  const std::string huge(CC_PushMoreGames::kMaxMemberChars + 1, 'n');
  const std::string doc = R"(<?xml version="1.0"?><moregames>
    <app><link> https://store/details?id=com.spanfolk.tilepop </link><icon>https://cdn/tile.png</icon><name>Tile Pop</name></app>
    <app><link>https://store/details?id=com.spanfolk.bridges</link><icon>https://cdn/self.png</icon><name>Us</name></app>
    <app><icon>https://cdn/nolink.png</icon><name>No link</name></app>
    <app><link>https://store/details?id=com.spanfolk.huge</link><icon>x</icon><name>)" + huge + R"(</name></app>
    <app><link>https://store/details?id=com.spanfolk.farmstead</link><name>Farmstead</name></app>
  </moregames>)";
  engine::LogCapture log;
  auto list = CC_PushMoreGames::ParseMoreGames(doc, "com.spanfolk.bridges");
  ASSERT_TRUE(list.has_value());
  // The three vectors run in parallel, so index 1 is Farmstead in each of them. That is why its
  // missing icon is kept as an empty string and not skipped. The spaces around the first link are
  // trimmed.
  EXPECT_EQ(list->link, (std::vector<std::string>{"https://store/details?id=com.spanfolk.tilepop",
                                                  "https://store/details?id=com.spanfolk.farmstead"}));
  EXPECT_EQ(list->icon, (std::vector<std::string>{"https://cdn/tile.png", ""}));
  EXPECT_EQ(list->name, (std::vector<std::string>{"Tile Pop", "Farmstead"}));
  EXPECT_EQ(log.entries().size(), 1u) << log.Joined();
  // The two are the entry without a link and the one with the oversized name. This app's own entry
  // is dropped as well, but does not count as broken; it is still one of the 5.
  EXPECT_TRUE(log.Contains("2 of 5 entries left out"));
}

TEST(MoreGamesDocument, NotXmlOrNoAppsGivesNoListAndOneLine) {
  // Two kinds of failure with different messages: text that does not parse, including a document
  // cut off in the middle, and well-formed XML that has no app under a moregames root. The last
  // row does contain an app, but under another root.
  const std::pair<const char*, const char*> cases[] = {
      {"{\"apps\": []}", "not XML"},
      {"<moregames><app><link>x</link>", "not XML"},
      {"<moregames></moregames>", " something else!"},
      {"<other><app><link>x</link></app></other>", " something else!"},
  };
  for (auto [text, line] : cases) {
    engine::LogCapture log;
    EXPECT_FALSE(CC_PushMoreGames::ParseMoreGames(text, "com.spanfolk.bridges").has_value()) << text;
    ASSERT_EQ(log.entries().size(), 1u) << text;
    EXPECT_NE(log.entries()[0].message.find(line), std::string::npos) << log.entries()[0].message;
  }
}

TEST(PushPanelRule, FirstLevelAlwaysLaterOnlyOnMultiplesOfTheStep) {
  struct Case {
    int level, index;
    float start, step;
    bool allowed;
  };
  // Above the start level the counter must be a whole multiple of the step: 8 passes with step 4,
  // 3 does not. The step is a float and its fraction counts: 6 divided by 2.5 is 2.4, so the last
  // row is refused, though 6 would pass with a step of 2 or 3.
  const Case cases[] = {
      {2, 3, 2, 4, true},   // the first promotion level, whatever the counter
      {2, 0, 2, 4, true},  {3, 4, 2, 4, true},  {3, 3, 2, 4, false}, {9, 8, 2, 4, true},
      {1, 0, 2, 4, false},  // before the first level
      {5, 0, 3, 1, true},  {5, 7, 3, 1, true},  {7, 6, 3, 2.5f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PushGameManager::LevelAllows(c.level, c.index, c.start, c.step), c.allowed)
        << "level " << c.level << " index " << c.index << " start " << c.start << " step " << c.step;
}

class Promotion : public ::testing::Test {
 protected:
  // The server is a member and already running here, so its address can serve as the list's host.
  // The identifier set here is this app's own, which the service leaves out of the list. These
  // settings must be in place before Make, because the service starts there.
  Promotion() {
    engine::Settings::Reload();
    engine::Settings::Set("packageIdentifier", "com.spanfolk.bridges");
    engine::Settings::Set("moreGamesHost", server.Url(""));
    engine::Settings::Set("fetchMoreGames", true);
    engine::LinkOpener::SetRecording(true);
    engine::LinkOpener::ClearRecorded();
    VoloNetWork::NetManager::OnCallback.Clear();
    RemoteConfigManager::Forget();
  }
  ~Promotion() override {
    // The World goes first, while the settings, the server and the event its service listens to
    // are still there.
    world.reset();
    engine::LinkOpener::ClearRecorded();
    VoloNetWork::NetManager::OnCallback.Clear();
    RemoteConfigManager::Forget();
    engine::Settings::Reload();
  }

  static void Configure(const std::string& link, bool on = true, const std::string& name = "Remote Name") {
    // Works on a copy of the current record and changes just the promotion fields. The icon link
    // is emptied, so an icon seen later can only have come from the list.
    RemoteConfigData c = RemoteConfigManager::Config();
    c.data.adr_linkPush = link;
    c.data.adr_isOpenShowPush = on;
    c.data.adr_namePush = name;
    c.data.adr_linkIconPush = "";
    RemoteConfigManager::SetConfig(c);
  }
  // A World with the service and an end-card panel (no end card: the reward is stored directly).
  void Make() {
    // The old World has to be gone before the new one is built. The assignment below would
    // otherwise create the second while the first was still alive.
    world.reset();
    world = std::make_unique<engine::World>();
    promo = world->CreateObject("Promo")->AddComponent<CC_PushMoreGames>();
    auto* card = world->CreateObject("Card");
    panel = card->AddComponent<PushGameManager>();
    auto* main = world->CreateObject("Main");
    // Starts hidden, so a test can tell from activeSelf that ShowPushGame opened it.
    main->SetActive(false);
    panel->mainPanel = main;
    panel->text_pushGameTitle = world->CreateObject("Title")->AddComponent<engine::Text>();
    panel->text_noThanks = world->CreateObject("NoThanks")->AddComponent<engine::Text>();
    panel->img_pushGameIcon = world->CreateObject("Icon")->AddComponent<engine::Image>();
    world->Step(1.0f / 60);  // start: the remote values are taken
  }
  // Runs until the list's request has been answered and taken.
  void LoadList() {
    // The server outlives each World and keeps its request log, so a test that calls Make several
    // times must wait for one request more than before, not for the first.
    const size_t before = server.RequestsTo(CC_PushMoreGames::kMoreGamesPath).size();
    ASSERT_TRUE(StepUntil(*world, [&] { return server.RequestsTo(CC_PushMoreGames::kMoreGamesPath).size() > before; }));
    world->Step(1.0f / 60);
    // No running sequence means the answer has been taken. This works only before
    // RandomIconMoregame is called, since its rotation keeps a sequence running.
    ASSERT_TRUE(StepUntil(*world, [&] { return world->runningSequenceCount() == 0; }));
  }

  test_support::TempDataFolder data;
  LoopbackServer server{std::chrono::milliseconds(2000)};
  std::unique_ptr<engine::World> world;
  CC_PushMoreGames* promo = nullptr;
  PushGameManager* panel = nullptr;
};

TEST_F(Promotion, TakingTheOfferPaysOnceOpensTheStoreAndIsRemembered) {
  Configure(kTilePop, true, "Tile Pop");
  Make();
  EXPECT_EQ(promo->packagePush, "com.spanfolk.tilepop");
  DataManager::SetCoin(100);
  DataManager::SetPushGameIndex(3);
  ASSERT_TRUE(panel->CanShowPushGame(2));
  panel->ShowPushGame(2);
  EXPECT_TRUE(panel->mainPanel->activeSelf());
  EXPECT_EQ(panel->text_pushGameTitle->GetText(), "Tile Pop");
  EXPECT_FLOAT_EQ(panel->text_noThanks->color().a, 0);  // fades in
  // Showing the offer sets the counter back from 3 to 0.
  EXPECT_EQ(DataManager::PushGameIndex(), 0);

  panel->OnDownloadClick();
  panel->OnDownloadClick();  // a second press (the same frame) pays nothing
  EXPECT_FALSE(panel->mainPanel->activeSelf());
  // 100 coins plus a single reward of 1000, in spite of the two presses.
  EXPECT_EQ(DataManager::Coin(), 1100);
  // The mark carries the promoted app's identifier, so it blocks this app's offer and leaves a
  // later app's open.
  EXPECT_EQ(engine::Prefs::GetInt("pushDownloaded_com.spanfolk.tilepop"), 1);
  EXPECT_EQ(engine::LinkOpener::Recorded(), std::vector<std::string>{kTilePop});
  EXPECT_TRUE(promo->CheckDownloadedGame());
  EXPECT_FALSE(panel->CanShowPushGame(2));

  // A new promoted app in a fresh configuration is a new offer.
  Configure("https://play.google.com/store/apps/details?id=com.spanfolk.carrush");
  // Makes the running service read the new record, as an answer from the network would.
  VoloNetWork::NetManager::OnCallback.Raise();
  EXPECT_EQ(promo->packagePush, "com.spanfolk.carrush");
  EXPECT_TRUE(panel->CanShowPushGame(2));
}

// The panel's title is an outside name: a long one shows in its first characters, cut at a whole
// character.
TEST_F(Promotion, ALongNameIsShortenedOnThePanel) {
  const std::string forty(PushGameManager::kMaxTitleChars, 'n');
  // The limit is counted in bytes: these 39 characters take 42 bytes and are shortened, while 40
  // plain letters fit. With three bytes kept for the dots, 37 remain, and the 37th is the first
  // half of a two-byte character, so the cut moves back to 36.
  const std::string umlauts = std::string(36, 'a') + "\xC3\xA4\xC3\xA4\xC3\xA4";  // 42 bytes, 39 characters
  const std::pair<std::string, std::string> cases[] = {
      {"Tile Pop", "Tile Pop"},
      {forty, forty},
      {std::string(5000, 'x'), std::string(PushGameManager::kMaxTitleChars - 3, 'x') + "..."},
      {umlauts, std::string(36, 'a') + "..."},
  };
  for (const auto& [name, shown] : cases) {
    Configure(kTilePop, true, name);
    // A new World for each name, so the title cannot be left over from the previous case.
    Make();
    DataManager::SetPushGameIndex(0);
    panel->ShowPushGame(2);
    ASSERT_TRUE(panel->mainPanel->activeSelf());
    EXPECT_EQ(panel->text_pushGameTitle->GetText(), shown) << name.substr(0, 50);
  }
}

TEST_F(Promotion, SwitchedOffOrWithoutAStoreLinkNothingIsOffered) {
  // The link is good here, so the switch alone holds the offer back.
  Configure(kTilePop, false);
  Make();
  EXPECT_FALSE(panel->CanShowPushGame(2));
  Configure("");  // no link: nothing to take, so counted as taken
  VoloNetWork::NetManager::OnCallback.Raise();
  EXPECT_FALSE(panel->CanShowPushGame(2));
}

TEST_F(Promotion, LinksThatAreNotWebOrStoreLinksAreRefusedAndLogged) {
  // Both links contain "?id=", so an identifier could be cut out of them; they have to be refused
  // for their scheme.
  for (const char* bad : {"file:///etc/passwd?id=com.evil", "javascript:alert(1)//?id=com.evil"}) {
    // A good link is taken first, to show that a refused one clears the link and identifier
    // instead of leaving the old offer standing.
    Configure(kTilePop);
    Make();
    ASSERT_EQ(promo->packagePush, "com.spanfolk.tilepop");
    engine::LogCapture log;
    Configure(bad);
    VoloNetWork::NetManager::OnCallback.Raise();
    EXPECT_EQ(log.Count("Promoted app link refused"), 1u) << bad;
    EXPECT_EQ(promo->linkPush, "") << bad;
    EXPECT_EQ(promo->packagePush, "") << bad;
    EXPECT_FALSE(panel->CanShowPushGame(2)) << bad;
    promo->OnDownloadedGame();
    EXPECT_TRUE(engine::LinkOpener::Recorded().empty()) << bad;
  }
}

TEST_F(Promotion, TheListAndItsIconsComeFromTheMoreGamesHost) {
  const std::string icon = server.Url("/icons/tile.svg");
  server.SetReply(CC_PushMoreGames::kMoreGamesPath, LoopbackServer::Reply::Ok,
                  "<moregames><app><link>" + std::string(kTilePop) + "</link><icon>" + icon +
                      "</icon><name>Tile Pop</name></app>"
                      "<app><link>https://store/details?id=com.spanfolk.bridges</link><icon>x</icon><name>Us</name></app>"
                      "</moregames>");
  // The reply is set for the folder and serves the icon's full path below it.
  server.SetReply("/icons/", LoopbackServer::Reply::Ok,
                  R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128"><rect width="128" height="128" fill="#0a0"/></svg>)");
  Configure(kTilePop, true, "Remote Name");
  Make();
  LoadList();
  EXPECT_EQ(promo->IdGame, "com.spanfolk.bridges");
  // With this app's own entry left out, one app remains, so the random draws below have a known
  // result.
  EXPECT_EQ(promo->linkApp, std::vector<std::string>{kTilePop});
  // The list's name and icon win over the remote ones.
  EXPECT_EQ(promo->nameGame, "Tile Pop");
  EXPECT_EQ(promo->linkIconPush, icon);

  // The button's rotation draws from the list, loads the icon and opens the drawn app.
  auto* button = world->CreateObject("Button")->AddComponent<engine::Image>();
  button->sprite = "Sprites/UI/PromoIcon";
  promo->RandomIconMoregame(button);
  EXPECT_EQ(promo->count, 1);  // the first draw at once, the next after 5 s of game time
  // 290 frames are about 4.83 s, just short of the 5 s between draws; the 20 frames after them
  // bring it to about 5.17 s.
  for (int i = 0; i < 290; ++i) world->Step(1.0f / 60);
  EXPECT_EQ(promo->count, 1);
  for (int i = 0; i < 20; ++i) world->Step(1.0f / 60);
  EXPECT_EQ(promo->count, 2);
  ASSERT_TRUE(StepUntil(*world, [&] { return engine::DownloadedSprites::IsDownloadedName(button->sprite); }));
  EXPECT_EQ(promo->urlMoregames, kTilePop);
  promo->OnClickMoreGame();
  EXPECT_EQ(engine::LinkOpener::Recorded(), std::vector<std::string>{kTilePop});
  // One request, although the icon was wanted by the list's arrival and by two draws.
  EXPECT_EQ(server.RequestsTo("/icons/tile.svg").size(), 1u);

  // The ads show the same list: name, identifier, link and the icon that arrived.
  auto card = engine::AdMediation::Promo();
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->title, "Tile Pop");
  EXPECT_EQ(card->package, "com.spanfolk.tilepop");
  EXPECT_EQ(card->link, kTilePop);
  EXPECT_EQ(card->iconSprite, button->sprite);
  // Destroying the World must also withdraw the card from the ad layer, which is reached
  // statically and would otherwise go on offering it.
  world.reset();
  EXPECT_FALSE(engine::AdMediation::Promo().has_value());  // the service is gone with its World
}

// The button never shows one app and opens another: its link changes when the drawn app's icon is on
// it, and not at all when the icon cannot come (a failed download, downloads switched off).
TEST_F(Promotion, TheButtonsLinkChangesWithTheIconItShows) {
  const std::string configured = "https://play.google.com/store/apps/dev?id=Spanfolk";
  struct Case {
    const char* what;
    LoopbackServer::Reply reply;
    bool fetch;
    bool changes;
  } cases[] = {{"icon arrives", LoopbackServer::Reply::Ok, true, true},
               {"icon refused by the server", LoopbackServer::Reply::ServerError, true, false},
               {"icon not an image", LoopbackServer::Reply::Garbage, true, false},
               {"downloads off", LoopbackServer::Reply::Ok, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an icon address of its own, or an icon downloaded in an earlier case could
    // be used again. The first and last cases have the same reply, so the letter tells them apart.
    const std::string icon = server.Url(std::string("/icons/") + (c.fetch ? "a" : "b") + std::to_string(int(c.reply)) + ".svg");
    server.SetReply(CC_PushMoreGames::kMoreGamesPath, LoopbackServer::Reply::Ok,
                    "<moregames><app><link>" + std::string(kTilePop) + "</link><icon>" + icon +
                        "</icon><name>Tile Pop</name></app></moregames>");
    server.SetReply("/icons/", c.reply,
                    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="8" height="8"/></svg>)");
    // Switched on again for each case, because the list itself must load before downloads are
    // turned off for the draw.
    engine::Settings::Set("fetchMoreGames", true);
    Make();
    LoadList();
    ASSERT_EQ(promo->linkApp.size(), 1u);
    // The list's arrival prefetches its icons while downloads are on; wait for that request so the
    // count below does not depend on how fast the worker is.
    const std::string iconPath = icon.substr(icon.find("/icons/"));
    ASSERT_TRUE(StepUntil(*world, [&] { return !server.RequestsTo(iconPath).empty(); }));
    engine::Settings::Set("fetchMoreGames", c.fetch);
    // Stands for the button's link before any draw, so that a change can be seen.
    promo->urlMoregames = configured;
    auto* button = world->CreateObject("Button")->AddComponent<engine::Image>();
    button->sprite = "Sprites/UI/PromoIcon";
    promo->RandomIconMoregame(button);
    EXPECT_EQ(promo->urlIconMoreGames, icon);
    EXPECT_EQ(promo->urlMoregames, configured) << "not before the icon is shown";
    // Up to one sequence may remain, since the rotation does not end; waiting for zero, as
    // LoadList does, would never succeed here.
    ASSERT_TRUE(StepUntil(*world, [&] { return world->runningSequenceCount() <= 1; }));  // the rotation only
    EXPECT_EQ(engine::DownloadedSprites::IsDownloadedName(button->sprite), c.changes) << button->sprite;
    EXPECT_EQ(promo->urlMoregames, c.changes ? std::string(kTilePop) : configured);
    EXPECT_EQ(server.RequestsTo(iconPath).size(), 1u) << "the prefetch only: an icon is fetched once, and not at all once downloads are off";
  }
}

TEST_F(Promotion, AListThatIsNotThereLeavesTheButtonItsOwnLink) {
  // Four ways to get no list: text that is not XML, an empty body, a server error and an oversized
  // answer. They must all end the same way, with one log line and an empty list.
  const std::pair<LoopbackServer::Reply, const char*> cases[] = {
      {LoopbackServer::Reply::Ok, "Page not found"}, {LoopbackServer::Reply::Ok, ""},
      {LoopbackServer::Reply::ServerError, "oops"}, {LoopbackServer::Reply::Huge, ""}};
  for (auto [reply, body] : cases) {
    server.SetReply(CC_PushMoreGames::kMoreGamesPath, reply, body);
    engine::LogCapture log;
    Make();
    // Set after Make, because every case has a new service.
    promo->urlMoregames = "https://play.google.com/store/apps/dev?id=Spanfolk";
    LoadList();
    EXPECT_EQ(log.Count("don't load!"), 1u) << body;
    EXPECT_TRUE(promo->linkApp.empty());
    auto* button = world->CreateObject("Button")->AddComponent<engine::Image>();
    button->sprite = "Sprites/UI/PromoIcon";
    promo->RandomIconMoregame(button);
    world->Step(1.0f / 60);
    // With no list there is nothing to draw, so the button keeps the sprite it was given.
    EXPECT_EQ(button->sprite, "Sprites/UI/PromoIcon");
    // Links recorded in an earlier case would otherwise be part of the comparison below.
    engine::LinkOpener::ClearRecorded();
    promo->OnClickMoreGame();
    EXPECT_EQ(engine::LinkOpener::Recorded(), std::vector<std::string>{"https://play.google.com/store/apps/dev?id=Spanfolk"});
  }
}

}  // namespace
