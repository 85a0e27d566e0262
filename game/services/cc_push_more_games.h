#pragma once
// Cross-promotion of the studio's other apps: the more-games list (an XML document fetched once per
// run from the more-games host), the icon rotation of the more-games button, and the one promoted app
// named by the remote configuration, which the end card's panel offers until the player takes it.
//
// The document: <moregames><app><link/><icon/><name/></app>...</moregames>. Entries without a link or
// with a member longer than kMaxMemberChars are left out (one warning counts them), as is the entry
// of this app itself; at most kMaxApps are taken.
//
// Every download of this service (the list and the icons) waits for the setting "fetchMoreGames":
// the game's window switches it on; tests, tools and headless runs leave it off unless they ask, so
// they never leave the machine.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/platform/ad_mediation.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "engine/ui/image.h"

class CC_PushMoreGames : public engine::Behaviour {
 public:
  static inline engine::Ref<CC_PushMoreGames> current;

  static constexpr const char* kMoreGamesPath = "/more_game/files/android.xml";
  static constexpr size_t kMaxDocumentBytes = 256u << 10;
  static constexpr size_t kMaxMemberChars = 2048;
  static constexpr size_t kMaxApps = 100;
  static constexpr float kRotationSeconds = 5;
  static constexpr float kListTimeoutSeconds = 10;
  // Icons fetched as soon as the list arrives, so the ads' cards have a picture when they open.
  static constexpr size_t kPrefetchedIcons = 6;

  std::string IdGame;
  std::vector<std::string> linkApp;
  std::vector<std::string> linkIcon;
  std::vector<std::string> lstNamegames;
  int count = 0;
  int numb = 0;
  std::string urlMoregames;
  std::string urlIconMoreGames;
  std::string linkPush;
  std::string packagePush;
  std::string nameGame;
  bool isPush = false;
  std::string linkIconPush;
  float levelShowFirstPush = 3;
  float indexShowPush = 4;
  std::string keySaveGame = "pushDownloaded_";

  static void Reflect(engine::Fields<CC_PushMoreGames>& f) {
    f.Field("urlMoregames", &CC_PushMoreGames::urlMoregames).Field("urlIconMoreGames", &CC_PushMoreGames::urlIconMoreGames);
  }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void OnClickMoreGame();
  // Starts the icon rotation on `image`, ending the one started before.
  void RandomIconMoregame(engine::Ref<engine::Image> image);
  void GeneralIcon(engine::Ref<engine::Image> image);
  void CreateIconPush(engine::Ref<engine::Image> image);
  bool CheckDownloadedGame() const;
  void OnDownloadedGame();

  // Whether the list and icons may be downloaded in this run (setting "fetchMoreGames", off when absent).
  static bool FetchAllowed();

  // The remote configuration's promotion values, taken again whenever a new configuration arrives.
  void TakeRemoteValues();

  // The next sibling app for an ad's card, in list order; its icon when it has arrived (the download
  // starts here otherwise, for the next card). nullopt without a list.
  std::optional<engine::PromoCard> NextPromoCard();

  // The promoted app's identifier cut out of a store link; `previous` when the link has no "?id=",
  // nothing when there is no link.
  static std::string PackagePushOf(const std::string& link, const std::string& previous);

  struct MoreGamesList {
    std::vector<std::string> link, icon, name;
  };
  // The sibling apps of a more-games document, without the entry whose link names `ownId`; nullopt
  // (with its log line) when the text is not XML or has no app entries.
  static std::optional<MoreGamesList> ParseMoreGames(const std::string& text, const std::string& ownId);

 private:
  engine::Sequence LoadMoreGames();
  engine::Sequence Rotate(engine::Ref<engine::Image> image);
  // Puts the picture at `url` into `image`; with `link`, the button's link changes with it.
  engine::Sequence LoadIcon(std::string url, engine::Ref<engine::Image> image, std::string link = {});
  void StartIcon(const std::string& url, engine::Ref<engine::Image> image);
  void Draw(engine::Ref<engine::Image>& image);
  // The list's icon and name of the promoted app win over the remote ones.
  void ApplyListToPromotion();

  engine::SequenceHandle rotation_;
  size_t nextCard_ = 0;
};
