/*
 * Reads skeletons from JSON, keeps them in a cache, and computes a bone's pose or sprite at a
 * given time. Load fetches the text and hands it to Parse, which accepts the whole file or refuses
 * it at the first fault. Parse reads bones first, then the draw order, then animations, because
 * the later sections look up bone names. Pose and PartSprite depend on the key order that Parse
 * sets up, and AnimationState depends on the event order. Loaded data is shared as const, so one
 * copy can serve many characters.
 */
#include "engine/anim/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace engine {

namespace {

using nlohmann::json;

// Besides the wrong type or length, this refuses numbers that do not fit a float: 1e300 becomes
// infinity and fails the finite check. The output may already be overwritten when it returns
// false.
bool ReadVec2(const json& j, glm::vec2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

bool ReadFloat(const json& j, float& out) {
  if (!j.is_number()) return false;
  out = j.get<float>();
  return std::isfinite(out);
}

// Keys join the assets root and the resource path. A null value is a valid entry and marks a file
// that was refused.
std::unordered_map<std::string, std::shared_ptr<const SkeletonData>>& Cache() {
  static std::unordered_map<std::string, std::shared_ptr<const SkeletonData>> cache;
  return cache;
}

}  // namespace

const AnimationData* SkeletonData::FindAnimation(const std::string& name) const {
  auto it = animations.find(name);
  return it == animations.end() ? nullptr : &it->second;
}

// Parse also calls this while the list is still growing, so there it finds just the bones read so
// far. The duplicate and parent checks rely on that.
int SkeletonData::FindBone(const std::string& name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

BonePose SkeletonData::Pose(const AnimationData* animation, int bone, float time) const {
  BonePose pose;
  if (bone < 0 || bone >= static_cast<int>(bones.size())) return pose;
  const BoneData& b = bones[static_cast<size_t>(bone)];
  pose = {b.position, b.rotation, b.scale};
  if (!animation) return pose;
  auto it = animation->bones.find(b.name);
  if (it == animation->bones.end()) return pose;
  const auto& keys = it->second;
  // Each channel interpolates between the keys that set it.
  auto channel = [&](auto member, auto base, auto combine) {
    const BoneKey* before = nullptr;
    const BoneKey* after = nullptr;
    // This finds the last key at or before the time and the first one after it, skipping keys that
    // do not set this channel. Rotation keys at 0 and 0.4 therefore interpolate straight past a
    // key at 0.2 that sets position alone.
    for (const BoneKey& k : keys) {
      if (!(k.*member)) continue;
      if (k.time <= time) before = &k;
      else if (!after) after = &k;
    }
    if (!before && !after) return base;
    // Before the first key its value is held, and after the last key that one is held. Nothing
    // blends from the last key back to the first, so a smooth loop needs matching keys at both
    // ends.
    if (!before) return combine(base, *(after->*member));
    if (!after || after->time <= before->time) return combine(base, *(before->*member));
    // With rotation 20 at time 0 and -20 at 0.4, time 0.1 gives t = 0.25 and a value of 10. Angles
    // are blended as plain numbers, so 350 to 10 turns back through 180 and not the short way.
    float t = (time - before->time) / (after->time - before->time);
    auto v = *(before->*member) + (*(after->*member) - *(before->*member)) * t;
    return combine(base, v);
  };
  // Offsets and angles are added to the set-up pose while scales multiply it: a set-up rotation of
  // 15 with a key of 10 gives 25, and a set-up scale of 2 with a key of 1.5 gives 3.
  pose.position = channel(&BoneKey::position, pose.position, [](glm::vec2 a, glm::vec2 d) { return a + d; });
  pose.rotation = channel(&BoneKey::rotation, pose.rotation, [](float a, float d) { return a + d; });
  pose.scale = channel(&BoneKey::scale, pose.scale, [](glm::vec2 a, glm::vec2 s) { return a * s; });
  return pose;
}

const std::string& SkeletonData::PartSprite(const AnimationData* animation, int bone, float time) const {
  static const std::string kNone;
  if (bone < 0 || bone >= static_cast<int>(bones.size())) return kNone;
  const BoneData& b = bones[static_cast<size_t>(bone)];
  if (animation) {
    if (auto it = animation->bones.find(b.name); it != animation->bones.end()) {
      const std::string* shown = nullptr;
      // Sprites switch without blending. Keys are in time order, so the last match is the one in
      // force.
      for (const BoneKey& k : it->second)
        if (k.sprite && k.time <= time) shown = &*k.sprite;
      if (shown) return *shown;
    }
  }
  return b.partSprite;
}

std::optional<SkeletonData> SkeletonData::Parse(const json& j, std::string& error) {
  SkeletonData data;
  if (!j.is_object() || !j.contains("bones") || !j["bones"].is_array() || !j.contains("animations") ||
      !j["animations"].is_object()) {
    error = "a skeleton needs a \"bones\" list and an \"animations\" object";
    return std::nullopt;
  }
  for (const json& jb : j["bones"]) {
    BoneData b;
    if (!jb.is_object() || !jb.contains("name") || !jb["name"].is_string()) {
      error = "a bone without a name: " + jb.dump();
      return std::nullopt;
    }
    b.name = jb["name"].get<std::string>();
    if (data.FindBone(b.name) >= 0) {
      error = "bone \"" + b.name + "\" appears twice";
      return std::nullopt;
    }
    if (jb.contains("parent")) {
      // The current bone is not in the list yet, so it cannot be its own parent, and cycles are
      // impossible. BoneWorldPoses needs this order to find a parent's matrix already computed. A
      // bone without "parent" keeps -1, and several such bones are accepted.
      b.parent = jb["parent"].is_string() ? data.FindBone(jb["parent"].get<std::string>()) : -1;
      if (b.parent < 0) {
        error = "bone \"" + b.name + "\" names a parent that is not listed before it: " + jb["parent"].dump();
        return std::nullopt;
      }
    }
    // Absent values keep their defaults; a value that is present but malformed refuses the whole
    // file.
    if ((jb.contains("position") && !ReadVec2(jb["position"], b.position)) ||
        (jb.contains("rotation") && !ReadFloat(jb["rotation"], b.rotation)) ||
        (jb.contains("scale") && !ReadVec2(jb["scale"], b.scale)) ||
        (jb.contains("length") && !ReadFloat(jb["length"], b.length))) {
      error = "bone \"" + b.name + "\" has a malformed position, rotation, scale or length";
      return std::nullopt;
    }
    if (jb.contains("part")) {
      const json& p = jb["part"];
      if (!p.is_object() || !p.contains("sprite") || !p["sprite"].is_string() ||
          (p.contains("size") && !ReadVec2(p["size"], b.partSize)) ||
          (p.contains("pivot") && !ReadVec2(p["pivot"], b.partPivot)) ||
          (p.contains("rotation") && !ReadFloat(p["rotation"], b.partRotation))) {
        error = "bone \"" + b.name + "\" has a malformed part";
        return std::nullopt;
      }
      b.partSprite = p["sprite"].get<std::string>();
    }
    data.bones.push_back(std::move(b));
  }
  if (j.contains("drawOrder")) {
    if (!j["drawOrder"].is_array()) {
      error = "\"drawOrder\" must be a list of bone names";
      return std::nullopt;
    }
    for (const json& jn : j["drawOrder"]) {
      const int bone = jn.is_string() ? data.FindBone(jn.get<std::string>()) : -1;
      if (bone < 0 || std::find(data.drawOrder.begin(), data.drawOrder.end(), bone) != data.drawOrder.end()) {
        error = "\"drawOrder\" names an unknown or repeated bone: " + jn.dump();
        return std::nullopt;
      }
      data.drawOrder.push_back(bone);
    }
  }
  // Bones left out of the list are appended by index. With four bones and a list that gives 2 and
  // 1, the final order is 2, 1, 0, 3.
  for (int i = 0; i < static_cast<int>(data.bones.size()); ++i)
    if (std::find(data.drawOrder.begin(), data.drawOrder.end(), i) == data.drawOrder.end()) data.drawOrder.push_back(i);
  for (auto& [name, ja] : j["animations"].items()) {
    AnimationData a;
    a.name = name;
    if (!ja.is_object() || !ja.contains("duration") || !ReadFloat(ja["duration"], a.duration) || a.duration < 0) {
      error = "animation \"" + name + "\" needs a duration of 0 or more seconds";
      return std::nullopt;
    }
    if (ja.contains("events")) {
      if (!ja["events"].is_array()) {
        error = "animation \"" + name + "\": \"events\" must be a list";
        return std::nullopt;
      }
      for (const json& je : ja["events"]) {
        EventData e;
        // An event exactly at the duration is accepted, since playback includes the end of the
        // animation. One beyond it could not be reached and is refused.
        if (!je.is_object() || !je.contains("name") || !je["name"].is_string() || !je.contains("time") ||
            !ReadFloat(je["time"], e.time) || e.time < 0 || e.time > a.duration) {
          error = "animation \"" + name + "\": an event needs a name and a time within the duration: " + je.dump();
          return std::nullopt;
        }
        e.name = je["name"].get<std::string>();
        // A payload of the wrong type does not refuse the file, unlike a bad name or time.
        if (je.contains("int") && je["int"].is_number_integer()) e.intValue = je["int"].get<int>();
        if (je.contains("float")) ReadFloat(je["float"], e.floatValue);
        if (je.contains("string") && je["string"].is_string()) e.stringValue = je["string"].get<std::string>();
        a.events.push_back(std::move(e));
      }
      // Playback stops scanning at the first event past its range, so the order matters. The
      // stable sort keeps events at the same time in file order.
      std::stable_sort(a.events.begin(), a.events.end(),
                       [](const EventData& x, const EventData& y) { return x.time < y.time; });
    }
    if (ja.contains("bones")) {
      if (!ja["bones"].is_object()) {
        error = "animation \"" + name + "\": \"bones\" must map bone names to key lists";
        return std::nullopt;
      }
      for (auto& [bone, jkeys] : ja["bones"].items()) {
        if (data.FindBone(bone) < 0 || !jkeys.is_array()) {
          error = "animation \"" + name + "\" keys unknown bone \"" + bone + "\" or has no key list";
          return std::nullopt;
        }
        std::vector<BoneKey> keys;
        // Key times are not limited to the duration as event times are. A key past the end still
        // shapes the motion leading up to it.
        for (const json& jk : jkeys) {
          BoneKey k;
          glm::vec2 v;
          float f;
          if (!jk.is_object() || !jk.contains("time") || !ReadFloat(jk["time"], k.time)) {
            error = "animation \"" + name + "\", bone \"" + bone + "\": a key needs a time";
            return std::nullopt;
          }
          if (jk.contains("position")) {
            if (!ReadVec2(jk["position"], v)) { error = "animation \"" + name + "\": malformed key position"; return std::nullopt; }
            k.position = v;
          }
          if (jk.contains("rotation")) {
            if (!ReadFloat(jk["rotation"], f)) { error = "animation \"" + name + "\": malformed key rotation"; return std::nullopt; }
            k.rotation = f;
          }
          if (jk.contains("scale")) {
            if (!ReadVec2(jk["scale"], v)) { error = "animation \"" + name + "\": malformed key scale"; return std::nullopt; }
            k.scale = v;
          }
          if (jk.contains("sprite")) {
            if (!jk["sprite"].is_string()) { error = "animation \"" + name + "\": a key's sprite must be a path"; return std::nullopt; }
            k.sprite = jk["sprite"].get<std::string>();
          }
          keys.push_back(k);
        }
        // Two keys at the same time make a jump, and the stable sort keeps their file order. With
        // values 10 and then 50 at 0.4, the motion heads for 10 until 0.4 and shows 50 from there
        // on.
        std::stable_sort(keys.begin(), keys.end(), [](const BoneKey& x, const BoneKey& y) { return x.time < y.time; });
        a.bones[bone] = std::move(keys);
      }
    }
    data.animations[name] = std::move(a);
  }
  return data;
}

std::shared_ptr<const SkeletonData> SkeletonData::Load(const std::string& path) {
  const std::string key = AssetStore::Root().string() + "|" + path;
  auto& cache = Cache();
  // A remembered refusal also returns here, as null and without another log line.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<const SkeletonData> result;
  std::optional<std::string> text;
  if (path.find("..") != std::string::npos) LogError("Skeleton data: refusing path outside the resources folder: " + path);
  else if (!(text = Resources::LoadText(path))) {
    LogError("Skeleton data \"" + path + "\" not found");
  } else if (text) {
    json j = json::parse(*text, nullptr, false);
    std::string error;
    std::optional<SkeletonData> data;
    if (j.is_discarded()) error = "not valid JSON";
    else data = Parse(j, error);
    if (data) result = std::make_shared<const SkeletonData>(std::move(*data));
    else LogError("Skeleton data \"" + path + "\" refused: " + error);
  }
  // A refused file is remembered too, so it logs once.
  cache[key] = result;
  return result;
}

// Skeletons already handed out stay alive through their shared pointers. The next Load of a path
// reads its file again, even if it was refused before.
void SkeletonData::ClearCache() { Cache().clear(); }

}  // namespace engine
