/*
 * Keeps a downloaded list of sibling apps in three parallel vectors and feeds from it the rotating
 * button icon, the ad cards and the promoted app. Start takes the remote configuration's values at
 * once and begins the list download, and a subscription takes the values again later. Both paths
 * end in ApplyListToPromotion, so the list's icon and name win whichever arrives last. Index i
 * must mean the same app in linkApp, linkIcon and lstNamegames; the vectors are filled and
 * replaced together.
 */
#include "game/services/cc_push_more_games.h"

#include <pugixml.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/redact.h"
#include "engine/net/web_request.h"
#include "engine/platform/device_info.h"
#include "engine/platform/link_opener.h"
#include "engine/platform/settings.h"
#include "engine/prefs/prefs.h"
#include "engine/render/downloaded_sprites.h"
#include "game/publish.h"
#include "game/services/net/net_manager.h"
#include "game/services/net/remote_config.h"

SPANFOLK_REGISTER_COMPONENT(CC_PushMoreGames);

namespace {
// Searches from the start after each removal, so matches formed by the joined ends go too:
// removing "/id" from "a/i/iddb" gives "a/idb", then "ab". `what` must not be empty, as an empty
// string is always found and the loop would not end.
void EraseAll(std::string& s, const std::string& what) {
  for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
}

std::string Trimmed(const char* text) {
  std::string s(text ? text : "");
  const char* ws = " \t\r\n";
  const size_t first = s.find_first_not_of(ws);
  // Text of nothing but whitespace has to leave here: substr with npos as its start throws.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(ws) - first + 1);
}
}  // namespace

void CC_PushMoreGames::Awake() {
  // A copy that is turned away must neither subscribe nor install itself as the promo source.
  if (!Spanfolk::PublishOrLeave(*this, current)) return;
  engine::DontDestroyOnLoad(&gameObject());
  VoloNetWork::NetManager::OnCallback.Subscribe(this, [this] { TakeRemoteValues(); });
  // Holds a Ref instead of a bare pointer, so a call after this object is gone yields no card.
  engine::AdMediation::SetPromoSource([self = engine::Ref<CC_PushMoreGames>(this)]() -> std::optional<engine::PromoCard> {
    return self ? self->NextPromoCard() : std::nullopt;
  });
}

void CC_PushMoreGames::OnDestroy() {
  // The subscribed callback captures a bare `this` and must not outlive the object.
  VoloNetWork::NetManager::OnCallback.Unsubscribe(this);
  // Only the published instance clears the source; a copy being destroyed would otherwise take
  // away the one the live instance installed.
  if (current.get() == this) engine::AdMediation::SetPromoSource(nullptr);
}

// Nothing but a JSON true switches downloads on. A value of another type, such as the string
// "true" or the number 1, counts as off.
bool CC_PushMoreGames::FetchAllowed() {
  const engine::Settings::json v = engine::Settings::Get("fetchMoreGames");
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  // Shared by all calls, because the rotation and the ad cards ask again and again and one warning
  // is enough.
  static bool warned = false;
  if (!warned) engine::LogWarning("Settings: 'fetchMoreGames' must be true or false; nothing is fetched");
  warned = true;
  return false;
}

std::optional<engine::PromoCard> CC_PushMoreGames::NextPromoCard() {
  if (linkApp.empty()) return std::nullopt;
  // The counter keeps running and the remainder wraps it: with three apps the cards go 0, 1, 2, 0.
  // The empty check above also keeps this from dividing by zero.
  const size_t i = nextCard_++ % linkApp.size();
  engine::PromoCard card;
  card.title = lstNamegames[i];
  // With "" as the previous value, a link without an identifier gives an empty package instead of
  // one belonging to another app.
  card.package = PackagePushOf(linkApp[i], "");
  card.link = linkApp[i];
  if (!linkIcon[i].empty() && FetchAllowed()) {
    auto picture = engine::DownloadedSprites::Fetch(linkIcon[i]);
    if (picture->ok()) card.iconSprite = picture->sprite();
  }
  return card;
}

void CC_PushMoreGames::Start() {
  if (current.get() != this) return;
  TakeRemoteValues();
  StartSequence(LoadMoreGames());
}

std::string CC_PushMoreGames::PackagePushOf(const std::string& link, const std::string& previous) {
  // Without a link there is nothing to promote; an old identifier kept would offer (and pay for) it.
  if (link.empty()) return {};
  const size_t at = link.find("?id=");
  // Only an identifier that is the first query parameter is found; for other links the caller's
  // earlier value stands.
  if (at == std::string::npos) return previous;
  // For a link ending in "details?id=com.a.b&hl=en" this takes "?id=com.a.b&hl=en", the cut at "&"
  // leaves "?id=com.a.b", and removing the marker gives "com.a.b".
  std::string package = link.substr(at);
  // Further query parameters or a fragment are not part of the identifier.
  if (size_t end = package.find_first_of("&#"); end != std::string::npos) package.erase(end);
  EraseAll(package, "?id=");
  EraseAll(package, "/id");
  return package;
}

void CC_PushMoreGames::TakeRemoteValues() {
  const DataRemote& d = RemoteConfigManager::Config().data;
  std::string link = d.adr_linkPush;
  if (!link.empty() && !engine::LinkOpener::IsAllowed(link)) {
    // Only web and store links may be opened; without a usable link there is nothing to promote.
    engine::LogWarning("Promoted app link refused (not an http, https or store link): " + engine::LoggableText(link, 200));
    link.clear();
  }
  // An empty link is stored as well, which also empties packagePush below and so ends the
  // promotion.
  linkPush = link;
  isPush = d.adr_isOpenShowPush;
  levelShowFirstPush = d.levelStartShowPush;
  indexShowPush = d.indexShowPush;
  linkIconPush = d.adr_linkIconPush;
  nameGame = d.adr_namePush;
  // Needs the new linkPush and the old packagePush, so it has to run after the link is set.
  packagePush = PackagePushOf(linkPush, packagePush);
  // The icon and name were just overwritten with the remote ones, so the list's values have to be
  // put back on top.
  ApplyListToPromotion();
}

void CC_PushMoreGames::ApplyListToPromotion() {
  // The package must not be empty here: an empty string is found in every link, and the first app
  // of the list would pass as the promoted one.
  if (linkPush.empty() || linkPush.find("http") == std::string::npos || packagePush.empty()) return;
  for (size_t i = 0; i < linkApp.size(); ++i) {
    // Matches the package anywhere in the link, and the first entry that matches wins.
    if (linkApp[i].find(packagePush) == std::string::npos) continue;
    linkIconPush = linkIcon[i];
    nameGame = lstNamegames[i];
    return;
  }
}

std::optional<CC_PushMoreGames::MoreGamesList> CC_PushMoreGames::ParseMoreGames(const std::string& text,
                                                                               const std::string& ownId) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    engine::LogWarning(std::string("More games list is not XML (") + parsed.description() + "); the lists stay empty");
    return std::nullopt;
  }
  const pugi::xpath_node_set apps = doc.select_nodes("/moregames/app");
  if (apps.empty()) {
    engine::Log(" something else!");
    return std::nullopt;
  }
  MoreGamesList list;
  size_t left = 0;
  for (const pugi::xpath_node& app : apps) {
    const pugi::xml_node node = app.node();
    // pugixml gives an empty string for a missing element, so an incomplete entry needs no check
    // of its own here.
    std::string link = Trimmed(node.child("link").text().get());
    std::string icon = Trimmed(node.child("icon").text().get());
    std::string name = Trimmed(node.child("name").text().get());
    if (link.empty() || link.size() > kMaxMemberChars || icon.size() > kMaxMemberChars ||
        name.size() > kMaxMemberChars || list.link.size() == kMaxApps) {
      ++left;
      continue;
    }
    // Skipped without being counted as left out. The test for an empty ownId matters, since an
    // empty string would match every link and drop the whole list.
    if (!ownId.empty() && link.find(ownId) != std::string::npos) continue;  // this app itself
    // The three pushes belong together; an entry may lack an icon or a name, but it still takes a
    // place in each vector.
    list.link.push_back(std::move(link));
    list.icon.push_back(std::move(icon));
    list.name.push_back(std::move(name));
  }
  if (left > 0)
    engine::LogWarning("More games list: " + std::to_string(left) + " of " + std::to_string(apps.size()) +
                       " entries left out (no link, a member over " + std::to_string(kMaxMemberChars) +
                       " characters, or more than " + std::to_string(kMaxApps) + " apps)");
  // Can be a list without entries when every app was skipped, which is not the same as nullopt.
  return list;
}

engine::Sequence CC_PushMoreGames::LoadMoreGames() {
  co_await engine::Wait(1);
  // Set ahead of the download check, so it is known even in runs that fetch nothing;
  // ParseMoreGames later uses it to leave this app out.
  IdGame = engine::DeviceInfo::PackageIdentifier();
  if (!FetchAllowed()) {
    engine::Log("More games list not fetched: fetchMoreGames is off in this run");
    co_return;
  }
  std::string host = engine::Settings::GetString("moreGamesHost");
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (host.empty()) {
    engine::LogWarning("No more-games host configured; the more-games list stays empty");
    co_return;
  }
  // The path begins with a slash, which is why trailing ones were cut from the host.
  auto request = engine::WebRequest::Get(host + kMoreGamesPath);
  request->SetTimeout(kListTimeoutSeconds);
  request->SetMaxResponseBytes(kMaxDocumentBytes);
  request->SendWebRequest();
  co_await request->Done();

  const std::string& text = request->text();
  // A body of exactly "Page not found" counts as a failure even when the request itself reports
  // none.
  if (request->isNetworkError() || request->isHttpError() || text.empty() || text == "Page not found") {
    const std::string why = request->error();
    engine::LogWarning("don't load!" + (why.empty() ? std::string() : " (" + engine::LoggableText(why, 300) + ")"));
    co_return;
  }
  auto list = ParseMoreGames(text, IdGame);
  if (!list) co_return;
  // No wait lies between these moves, so no other sequence sees vectors of different lengths.
  linkApp = std::move(list->link);
  linkIcon = std::move(list->icon);
  lstNamegames = std::move(list->name);
  ApplyListToPromotion();
  // The limit covers the first six entries, not six icons: an entry without an icon uses up a
  // place.
  for (size_t i = 0; i < linkIcon.size() && i < kPrefetchedIcons; ++i)
    if (!linkIcon[i].empty()) engine::DownloadedSprites::Fetch(linkIcon[i]);
}

void CC_PushMoreGames::RandomIconMoregame(engine::Ref<engine::Image> image) {
  // Two rotations side by side would share `count`, `numb` and the button's link.
  StopSequence(rotation_);
  rotation_ = StartSequence(Rotate(image));
}

engine::Sequence CC_PushMoreGames::Rotate(engine::Ref<engine::Image> image) {
  count = 0;
  // Ends once the image is gone, or when `count` has been set below zero during the wait.
  while (count >= 0 && image) {
    // A failed draw costs one turn only; the rotation goes on after the next wait.
    try {
      Draw(image);
    } catch (const std::exception& e) {
      engine::LogWarning(std::string("More games icon not drawn: ") + e.what());
    }
    ++count;
    co_await engine::Wait(kRotationSeconds);
  }
}

void CC_PushMoreGames::Draw(engine::Ref<engine::Image>& image) {
  numb = 0;
  std::string link;
  if (!linkApp.empty()) {
    numb = engine::Random::Range(0, static_cast<int>(linkApp.size()));
    link = linkApp[numb];
  }
  // Also covers the empty list, where numb is 0 and linkIcon has no element 0.
  if (static_cast<size_t>(numb) < linkIcon.size() && !linkIcon[numb].empty()) {
    urlIconMoreGames = linkIcon[numb];
    // The button opens the app whose icon it shows: the link changes when the icon has arrived, and
    // stays with the shown app when it cannot arrive.
    if (image && FetchAllowed()) StartSequence(LoadIcon(urlIconMoreGames, image, link));
    return;
  }
  // An app without an icon has no picture to wait for, so its link takes effect at once.
  if (!link.empty()) urlMoregames = link;
}

void CC_PushMoreGames::GeneralIcon(engine::Ref<engine::Image> image) { StartIcon(urlIconMoreGames, image); }

void CC_PushMoreGames::CreateIconPush(engine::Ref<engine::Image> image) { StartIcon(linkIconPush, image); }

void CC_PushMoreGames::StartIcon(const std::string& url, engine::Ref<engine::Image> image) {
  // With downloads off the image keeps the icon it was drawn with.
  if (url.empty() || !image || !FetchAllowed()) return;
  // Passes no link, so the button keeps its target while only the picture changes.
  StartSequence(LoadIcon(url, image));
}

// The url is taken by value because the sequence outlives the call, and the next draw may change
// the member it came from.
engine::Sequence CC_PushMoreGames::LoadIcon(std::string url, engine::Ref<engine::Image> image, std::string link) {
  auto picture = engine::DownloadedSprites::Fetch(url);
  co_await picture->Done();
  // A failure was logged once by the download; the image keeps what it showed, the button its link.
  if (!picture->ok() || !image) co_return;
  image->sprite = picture->sprite();
  if (!link.empty()) urlMoregames = link;
}

void CC_PushMoreGames::OnClickMoreGame() {
  if (!urlMoregames.empty()) {
    engine::LinkOpener::Open(urlMoregames);
    return;
  }
  // No list and no configured link: the studio's page in the store still shows its other apps.
  engine::LinkOpener::Open(engine::LinkOpener::DeveloperPage());
}

// True also when there is no promoted app, so a caller has one test for "nothing to offer".
bool CC_PushMoreGames::CheckDownloadedGame() const {
  return packagePush.empty() || engine::Prefs::GetInt(keySaveGame + packagePush, 0) == 1;
}

void CC_PushMoreGames::OnDownloadedGame() {
  // Records that the player followed the offer, not that the app was installed. The package is
  // part of the key, for example "pushDownloaded_com.a.b", so a newly promoted app starts
  // unmarked.
  if (!packagePush.empty()) engine::Prefs::SetInt(keySaveGame + packagePush, 1);
  engine::LinkOpener::Open(linkPush);
}
