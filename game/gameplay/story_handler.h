#pragma once
// The story trigger a level template may carry: at its creation an unseen story (its flag in the
// preferences store, keyed by the story's scene name, reads 0) opens the story's scene, which marks
// itself seen at its end and comes back to "GameplayScene", where the level then plays.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay {

class StoryHandler : public engine::Behaviour {
 public:
  // Off, unseen stories are not opened and the level plays at once (the headless player's default).
  static inline bool playStories = true;

  std::string storyToPlay;

  void Awake() override;

  // Whether the story has been seen (a missing flag reads as not seen).
  static bool Seen(const std::string& story);
  // Whether this trigger asked for its story's scene.
  bool opensStory() const { return opensStory_; }

  static void Reflect(engine::Fields<StoryHandler>& f) { f.Field("storyToPlay", &StoryHandler::storyToPlay); }

 private:
  bool opensStory_ = false;
};

}  // namespace Spanfolk::Gameplay
