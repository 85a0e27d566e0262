#pragma once
// Templates and data files by resource path under <assets>/Resources, e.g. "Level/Level12".
//
// Template file format (JSON), one object node:
//   { "name": "Stage", "id": "s1", "tag": "Untagged", "layer": 8, "active": true,
//     "position": [x, y(, z)], "rotation": zDegrees | [x, y, z], "scale": s | [x, y(, z)],
//     "components": [ { "type": "Spanfolk.Gameplay.GridDrawer", "enabled": true, "width": 6 } ],
//     "children": [ node... ],
//     "template": "Point",                       (this node is a copy of another template...)
//     "set": { "Child/Path/TypeName": { fields } },  (...with field overrides on it or its children)
//     "add": { "Child/Path": [ node... ] } }         (...and extra children)
// References in fields: "#id" (a node of the same file, optionally "#id/Child/Path"), "#Root/Child/Path"
// (by names from a root node of the file, as DumpTree writes them) or "@Path" (a template).
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"

namespace engine {

class World;
class SceneObject;
class Transform;
class Behaviour;

class AssetStore {
 public:
  explicit AssetStore(World& world);
  ~AssetStore();

  // Root of the assets folder: $SPANFOLK_ASSETS, else an installed copy beside the executable
  // (<prefix>/share/spanfolk-bridges for <prefix>/bin/spanfolk-bridges), else the checkout's assets.
  static std::filesystem::path Root();
  static void SetRoot(const std::filesystem::path& root);

  // A template by resource path; cached. Missing or malformed: an error log line and nullptr.
  SceneObject* Load(const std::string& path);
  // A data file under Resources (".json" or ".txt" appended when the path has no extension).
  std::optional<std::string> LoadText(const std::string& path);
  void ClearCache();

 private:
  World& world_;
  std::unordered_map<std::string, Ref<SceneObject>> cache_;
  std::set<std::string> loading_;
};

// Objects of one template or scene file nest at most this deep; deeper ones are refused.
inline constexpr int kMaxTreeDepth = 64;

// Builds object trees from template or scene JSON. Everything is built inert (as templates); the
// caller decides whether the result becomes live. Data of the wrong shape never throws: a bad field
// keeps its default, a bad object or component is left out, each with one error line.
class TreeBuilder {
 public:
  TreeBuilder(World& world, std::string source);
  SceneObject* Build(const json& node, Transform* parent);
  // Applies the collected field values once every object of the file exists.
  void Finish();

 private:
  SceneObject* Build(const json& node, Transform* parent, int depth);
  void ApplyOverrides(SceneObject& obj, const json& node);
  void ApplyEnabled(Behaviour& b, const json& fields);
  World& world_;
  bool tooDeep_ = false;
  LoadContext ctx_;
  std::unordered_map<std::string, SceneObject*> ids_;
  std::vector<SceneObject*> roots_;
  struct Pending {
    Ref<Behaviour> component;
    const json* fields;
  };
  std::vector<Pending> pending_;
};

// Dumps a live or template tree in the template format above (references as "#Path/To/Object" or
// "@Template"), for tests and debugging; building the dump gives back the same fields.
json DumpTree(const SceneObject& root);

// The static facade behaviours use.
struct Resources {
  static SceneObject* Load(const std::string& path);
  static std::optional<std::string> LoadText(const std::string& path);
};

}  // namespace engine
