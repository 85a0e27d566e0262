/*
 * Loads scenes from JSON files and replaces the World's scene objects with the ones they describe.
 * LoadScene and LoadSceneAsync only queue a request; ProcessPending carries it out, asynchronous
 * loads first and then the plain one. LoadSceneNow goes straight to Switch unless a switch is
 * already running, when it queues too. pending_ holds a single name, so a later request replaces
 * an earlier one, while async_ keeps each load until it is done.
 */
#include "engine/assets/scene_manager.h"

#include <fstream>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

SceneManager::SceneManager(World& world) : world_(world) {}
SceneManager::~SceneManager() = default;

// Reads the list once, on first use. The flag is set before the file is opened, so a missing or
// malformed file leaves the list empty and is not tried again; only the malformed one is logged.
const std::vector<std::string>& SceneManager::buildList() {
  if (!buildListRead_) {
    buildListRead_ = true;
    std::ifstream in(AssetStore::Root() / "Scenes" / "build.json");
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
      if (doc.is_object() && doc.contains("scenes") && doc["scenes"].is_array()) {
        for (auto& s : doc["scenes"])
          if (s.is_string()) buildList_.push_back(s.get<std::string>());
      } else {
        LogError("Scenes/build.json is not a {\"scenes\": [...]} object");
      }
    }
  }
  return buildList_;
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(buildList().size()); }

int SceneManager::BuildIndexOf(const std::string& name) {
  const auto& list = buildList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return static_cast<int>(i);
  return -1;
}

bool SceneManager::ReadScene(const std::string& name, nlohmann::json& out) {
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
    LogError("Scene '" + name + "' couldn't be loaded: not a scene name");
    return false;
  }
  std::ifstream in(AssetStore::Root() / "Scenes" / (name + ".json"));
  if (!in) {
    LogError("Scene '" + name + "' couldn't be loaded because it has no scene file");
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  out = nlohmann::json::parse(ss.str(), nullptr, false);
  if (out.is_discarded() || !out.is_object()) {
    LogError("Scene '" + name + "' couldn't be loaded: the file is not a JSON object");
    return false;
  }
  return true;
}

void SceneManager::LoadScene(const std::string& name) { pending_ = name; }

void SceneManager::LoadScene(int buildIndex) {
  const auto& list = buildList();
  // A rejected index leaves an earlier request in place. With three scenes in the list, 2 is
  // accepted and 3 is logged.
  if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
    LogError("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: not in the build list");
    return;
  }
  pending_ = list[static_cast<size_t>(buildIndex)];
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  async_.push_back(std::make_shared<AsyncLoad>(AsyncLoad{name, op, {}, false}));
  return op;
}

bool SceneManager::LoadSceneNow(const std::string& name) {
  nlohmann::json doc;
  if (!ReadScene(name, doc)) return false;
  // The file is read before this check, so an unreadable scene returns false even during a switch;
  // a readable one is read again when the queued request runs.
  if (switching_) {
    pending_ = name;
    return true;
  }
  Switch(name, doc);
  return true;
}

// The new active_ is set before any object goes live, so code woken by the activation or by
// sceneLoaded already sees the new scene. The guard clears switching_ on every way out, after
// sceneLoaded has been raised.
void SceneManager::Switch(const std::string& name, const nlohmann::json& doc) {
  struct Switching {
    bool& flag;
    explicit Switching(bool& f) : flag(f) { flag = true; }
    ~Switching() { flag = false; }
  } switching(switching_);
  world_.DestroySceneObjects();
  active_ = Scene{name, BuildIndexOf(name)};
  world_.ResetSceneTime();
  TreeBuilder builder(world_, "Scenes/" + name);
  std::vector<Ref<SceneObject>> roots;
  if (auto it = doc.find("objects"); it != doc.end() && it->is_array()) {
    for (auto& node : *it)
      if (SceneObject* o = builder.Build(node, nullptr)) roots.emplace_back(o);
  } else if (it != doc.end()) {
    LogError("Scene '" + name + "': \"objects\" must be a list of object nodes, got " + it->type_name());
  }
  // Field values wait until all roots are built, so a reference can name a node that comes later
  // in the file.
  builder.Finish();
  // Now live: the builder made everything inert.
  std::vector<SceneObject*> live;
  for (auto& r : roots)
    if (r) live.push_back(r.get());
  for (auto* r : live) world_.MakeLive(*r);
  world_.ActivateTrees(live, /*byExecutionOrder=*/true);
  sceneLoaded.Raise(active_);
}

void SceneManager::ProcessPending() {
  // Loads asked for by the switches below (creation steps, sceneLoaded handlers) wait for the next
  // frames; the snapshot keeps each entry alive while its switch runs.
  const auto loads = async_;
  for (auto& a : loads) {
    if (a->op->isDone) continue;
    if (!a->read) {
      a->read = true;
      if (!ReadScene(a->name, a->doc)) {
        a->op->failed = true;
        a->op->isDone = true;
        a->op->progress = 1;
        continue;
      }
      a->op->progress = 0.9f;
      continue;  // activation no earlier than the next frame
    }
    // A waiting plain request goes first: the asynchronous load keeps its parsed document and
    // switches in a later call.
    if (a->op->allowSceneActivation && pending_.empty()) {
      nlohmann::json doc = std::move(a->doc);
      Switch(a->name, doc);
      a->op->progress = 1;
      a->op->isDone = true;
    }
  }
  std::erase_if(async_, [](const std::shared_ptr<AsyncLoad>& a) { return a->op->isDone; });
  if (!pending_.empty()) {
    std::string name;
    // Emptied before the load, so a request made during the switch stays queued for the next call.
    name.swap(pending_);
    LoadSceneNow(name);
  }
}

SceneManager& Scenes() { return World::Current()->scenes(); }

WaitAwaiter WaitForOperation(std::shared_ptr<AsyncOperation> op) {
  return WaitUntil([op] { return !op || op->isDone; });
}

}  // namespace engine
