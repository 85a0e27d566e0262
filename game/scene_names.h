#pragma once
// Every scene the game loads by name. Loading goes by these constants, never by a bare string, and the
// test checks the shipped ones against the build list, so adding a scene is one entry here plus its
// scene file and its line in the build list.
#include <array>
#include <string_view>

namespace Spanfolk::SceneNames {

inline constexpr char kSplash[] = "Splash";
inline constexpr char kHome[] = "HomeScene";
inline constexpr char kGameplay[] = "GameplayScene";
inline constexpr char kMinigame[] = "MinigameScene";
// One scene per story cut-scene, named by the story; a level's story trigger names one of them.
inline constexpr char kStory1[] = "Story1";
inline constexpr char kStory2[] = "Story2";
inline constexpr char kStory3[] = "Story3";
inline constexpr char kStory4[] = "Story4";
// The developer test scene the home screen's test mode opens; never shipped.
inline constexpr char kGameplayTest[] = "QorinGameplayTest";

struct SceneName {
  std::string_view name;
  bool shipped;  // in this build's build list; the story scenes join it with their scene files
};

inline constexpr std::array kAll = {
    SceneName{kSplash, true},   SceneName{kHome, true},    SceneName{kGameplay, true},
    SceneName{kMinigame, true}, SceneName{kStory1, false}, SceneName{kStory2, false},
    SceneName{kStory3, false},  SceneName{kStory4, false}, SceneName{kGameplayTest, false},
};

}  // namespace Spanfolk::SceneNames
