/*
 * Decides at creation whether a level first opens a story scene. Awake turns down an empty name
 * and the names of the game's own scenes, then loads the story if it is unseen, playStories is on
 * and the build contains it. In the other cases the level simply carries on, and opensStory tells
 * which way it went.
 */
#include "game/gameplay/story_handler.h"

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/net/redact.h"
#include "engine/prefs/prefs.h"
#include "game/scene_names.h"

namespace Spanfolk::Gameplay {

bool StoryHandler::Seen(const std::string& story) { return engine::Prefs::GetInt(story, 0) != 0; }

void StoryHandler::Awake() {
  opensStory_ = false;
  if (storyToPlay.empty()) {
    engine::LogError("StoryHandler on \"" + gameObject().name() + "\": no story named; the level plays without one");
    return;
  }
  const std::string shown = "\"" + engine::LoggableText(storyToPlay, 40) + "\"";
  auto& scenes = engine::Scenes();
  // A story that is the game's own scene would bring the player back here for ever.
  for (const char* own : {SceneNames::kSplash, SceneNames::kHome, SceneNames::kGameplay, SceneNames::kMinigame,
                          SceneNames::kGameplayTest})
    if (storyToPlay == own) {
      engine::LogError("StoryHandler: " + shown + " is not a story scene; the level plays without a story");
      return;
    }
  // Comes before the playStories test, so the flag is stored as 0 even when stories are off.
  if (!engine::Prefs::HasKey(storyToPlay)) engine::Prefs::SetInt(storyToPlay, 0);
  if (Seen(storyToPlay) || !playStories) return;
  if (scenes.BuildIndexOf(storyToPlay) < 0) {
    engine::LogError("StoryHandler: story " + shown + " is not a scene of this build; the level plays without it");
    return;
  }
  opensStory_ = true;
  scenes.LoadScene(storyToPlay);
}

SPANFOLK_REGISTER_COMPONENT(StoryHandler);

}  // namespace Spanfolk::Gameplay
