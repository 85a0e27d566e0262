#pragma once
// Skeleton data: the bones and parts of a character and its named animations, read from a JSON file
// under Resources (beside the character's template).
//
//   { "bones": [ { "name": "root" },
//                { "name": "body", "parent": "root", "position": [0, 0.6], "length": 0.5,
//                  "part": { "sprite": "Sprites/HeroBody", "size": [0.6, 0.7], "pivot": [0.5, 0.8] } } ],
//     "drawOrder": ["legL", "body", "head"],
//     "animations": {
//       "walk": { "duration": 0.8,
//                 "events": [ { "name": "step", "time": 0.4 } ],
//                 "bones": { "legL": [ { "time": 0, "rotation": 20 }, { "time": 0.4, "rotation": -20 } ] } } } }
//
// A bone key sets any of "position" [x, y], "rotation" (degrees) and "scale" [x, y] relative to the
// bone's set-up pose; values between keys are interpolated linearly. A key may also set "sprite": the
// part shows that sprite from the key's time until the next such key (a face, for instance). Events
// may carry "int", "float" and "string" values.
//
// A part is drawn in its bone's frame: its "pivot" (a fraction of its box from the top-left corner,
// default [0.5, 1], the bottom centre) sits on the bone's origin, and the box is turned by the part's
// "rotation" (degrees, default 0) from the bone. Parts are drawn back to front in "drawOrder" (bone
// names); bones it leaves out follow in file order.
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct BoneData {
  std::string name;
  int parent = -1;  // index into SkeletonData::bones; -1 for the root
  glm::vec2 position{0};
  float rotation = 0;  // degrees
  glm::vec2 scale{1};
  float length = 0;
  std::string partSprite;  // drawn attached to the bone; empty: nothing drawn
  glm::vec2 partSize{0};
  glm::vec2 partPivot{0.5f, 1};
  float partRotation = 0;
};

struct EventData {
  std::string name;
  float time = 0;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

struct BoneKey {
  float time = 0;
  std::optional<glm::vec2> position;
  std::optional<float> rotation;
  std::optional<glm::vec2> scale;
  std::optional<std::string> sprite;
};

struct AnimationData {
  std::string name;
  float duration = 0;
  std::vector<EventData> events;  // sorted by time
  std::map<std::string, std::vector<BoneKey>> bones;  // keys sorted by time
};

// A bone's pose relative to its parent.
struct BonePose {
  glm::vec2 position{0};
  float rotation = 0;
  glm::vec2 scale{1};
};

struct SkeletonData {
  std::vector<BoneData> bones;
  std::map<std::string, AnimationData> animations;
  std::vector<int> drawOrder;  // every bone index once, back to front

  const AnimationData* FindAnimation(const std::string& name) const;
  int FindBone(const std::string& name) const;
  // The bone's local pose at `time` into `animation` (set-up pose when not animated).
  BonePose Pose(const AnimationData* animation, int bone, float time) const;
  // The sprite the bone's part shows at `time`: the last sprite key at or before it, else the part's own.
  const std::string& PartSprite(const AnimationData* animation, int bone, float time) const;

  // Parses the file format above; on a fault returns nothing and sets `error` to one line.
  static std::optional<SkeletonData> Parse(const nlohmann::json& j, std::string& error);
  // By resource path ("Character/HeroAnimation"), parsed once per path and assets root. A missing or
  // malformed file logs one error line and gives null.
  static std::shared_ptr<const SkeletonData> Load(const std::string& path);
  static void ClearCache();
};

}  // namespace engine
