#pragma once
// The service facade game code calls: interstitial pacing, rewarded videos, the banner, the rating
// store page and the maker's links. One per run; a later copy removes itself at creation.
#include <functional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"

class CC_Interface : public engine::Behaviour {
 public:
  static inline engine::Ref<CC_Interface> current;

  std::string linkPush;

  void Awake() override;
  void Start() override;

  void ShowInterAds(const std::string& where, int level, bool isConfigRemote);
  // `callback` runs only after a video watched to its reward; `where` and `level` are the caller's.
  void ShowRewardAds(std::function<void()> callback, const std::string& where, int level);
  // 1 top, anything else bottom.
  void LoadBanner(int position);
  void ShowBanner(const std::string& where = "", int level = 0);
  void DestroyBanner();

  void OpenUpdate();
  void OpenMoreGame();
  void OnOpenGamePush();
  void JoinGroup();
  void RateInApp();
  void ShowReviewInApp();

  // The counter gate: counter c, remote step k and first level f. A step below 1 counts as 1.
  static bool CounterAllows(int c, int k, int f, int level);
  // The maker's store page, and the community group's app link and web page (settings "developerId",
  // "groupId", "groupAppLink", "groupWebPage").
  static std::string DeveloperPage();
  static std::string GroupAppLink();
  static std::string GroupWebPage();

  static void Reflect(engine::Fields<CC_Interface>& f) { f.Field("linkPush", &CC_Interface::linkPush); }

 private:
  engine::Sequence OpenStorePage();
};
