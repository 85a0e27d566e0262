#pragma once
// Scenes by name from <assets>/Scenes/<name>.json ({"objects": [node...]}, nodes as in templates), and
// the build list <assets>/Scenes/build.json ({"scenes": [names...]}) that gives scene indices.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/time/sequence.h"

namespace engine {

class World;

struct Scene {
  std::string name;
  int buildIndex = -1;
  bool IsValid() const { return !name.empty(); }
};

// A background load: progress reaches 0.9 once the file is read; activation waits for
// allowSceneActivation, then isDone.
struct AsyncOperation {
  float progress = 0;
  bool isDone = false;
  bool allowSceneActivation = true;
  bool failed = false;
};

class SceneManager {
 public:
  explicit SceneManager(World& world);
  ~SceneManager();

  // Switches scene at the end of the current frame.
  void LoadScene(const std::string& name);
  void LoadScene(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  // Switches at once; for start-up and tests. False (and a log line) when the scene cannot be read.
  // Asked for during a switch (from a creation step or a sceneLoaded handler), it waits for the end
  // of the frame instead.
  bool LoadSceneNow(const std::string& name);

  const Scene& activeScene() const { return active_; }
  int sceneCountInBuildSettings();
  const std::vector<std::string>& buildList();
  int BuildIndexOf(const std::string& name);
  // Raised after a scene's objects have been created and woken.
  Event<const Scene&> sceneLoaded{"sceneLoaded"};

  void ProcessPending();

 private:
  bool ReadScene(const std::string& name, nlohmann::json& out);
  void Switch(const std::string& name, const nlohmann::json& doc);

  World& world_;
  Scene active_;
  bool buildListRead_ = false;
  std::vector<std::string> buildList_;
  std::string pending_;
  struct AsyncLoad {
    std::string name;
    std::shared_ptr<AsyncOperation> op;
    nlohmann::json doc;
    bool read = false;
  };
  // Shared so a switch that queues another load cannot move the one it is running.
  std::vector<std::shared_ptr<AsyncLoad>> async_;
  bool switching_ = false;
};

// The current World's scene manager.
SceneManager& Scenes();
WaitAwaiter WaitForOperation(std::shared_ptr<AsyncOperation> op);

}  // namespace engine
