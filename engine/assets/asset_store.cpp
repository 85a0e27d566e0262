/*
 * Locates the assets folder, reads text resources and turns JSON templates into object trees.
 * AssetStore::Load parses a file and runs a TreeBuilder over it: Build creates objects and
 * components and queues the component fields, and Finish then fills those in, once the objects
 * they may refer to exist. Nested templates and "@" references come back into Load, which caches
 * finished templates and stops templates that include themselves. DumpTree goes the other way and
 * writes a live tree as JSON nodes.
 */
#include "engine/assets/asset_store.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/world.h"

#ifndef SPANFOLK_ASSETS_FROM_BIN
// This path is relative to the executable's folder, and a build can define its own. From
// /opt/game/bin the default leads to a folder under /opt/game/share.
#define SPANFOLK_ASSETS_FROM_BIN "../share/spanfolk-bridges"
#endif

namespace engine {

namespace {
// An empty path means that no override is set.
std::filesystem::path& RootOverride() {
  static std::filesystem::path root;
  return root;
}

// Binary mode leaves the bytes as they are in the file. A file that cannot be opened gives
// nothing, while an empty file gives an empty string.
std::optional<std::string> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A single number sets x and y and keeps the fallback's z; a short list keeps the fallback for the
// rest. With fallback (1, 2, 5), the number 4 gives (4, 4, 5) and the list [3] gives (3, 2, 5).
// Entries after the third are ignored, and other types throw for the caller to report.
glm::vec3 ReadVec3(const json& j, glm::vec3 fallback) {
  if (j.is_number()) {
    const float x = ReadNumber<float>(j);
    return glm::vec3(x, x, fallback.z);
  }
  if (!j.is_array()) throw std::invalid_argument(std::string("expected a number or a list, got ") + j.type_name());
  glm::vec3 v = fallback;
  for (size_t i = 0; i < 3 && i < j.size(); ++i) v[static_cast<int>(i)] = ReadNumber<float>(j[i]);
  return v;
}

Behaviour* FindComponentByName(SceneObject& obj, const std::string& typeName) {
  for (auto& c : obj.components()) {
    const std::string& n = c->typeInfo().name;
    if (n == typeName) return c.get();
    // A short name matches the end of a full name just after a dot, so "Light" finds "Game.Light"
    // but not "Game.SpotLight". The size test comes first because the index of the dot would
    // otherwise wrap below zero. The first component that matches in either way is returned.
    if (n.size() > typeName.size() && n.compare(n.size() - typeName.size(), typeName.size(), typeName) == 0 &&
        n[n.size() - typeName.size() - 1] == '.')
      return c.get();
  }
  return nullptr;
}
}  // namespace

AssetStore::AssetStore(World& world) : world_(world) {}
AssetStore::~AssetStore() = default;

// The sources are tried in order: the override, a non-empty environment variable, the installed
// folder, then the directory compiled in. The first two are read on each call, while the installed
// folder is looked up once per process.
std::filesystem::path AssetStore::Root() {
  if (!RootOverride().empty()) return RootOverride();
  if (const char* env = std::getenv("SPANFOLK_ASSETS"); env && *env) return env;
  // An installed game (<prefix>/bin beside <prefix>/share/spanfolk-bridges, as the install rules lay it
  // out) has its own copy; a build tree reads the checkout's.
  static const std::filesystem::path installed = [] {
    std::error_code ec;
    // The link exists on Linux. Where it cannot be read, the error code is set and the search
    // moves on to the compiled-in directory.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::path();
    const auto dir = (exe.parent_path() / SPANFOLK_ASSETS_FROM_BIN).lexically_normal();
    // The folder counts as an installation just when it holds this scene file, so an unrelated or
    // incomplete folder is passed over.
    return std::filesystem::is_regular_file(dir / "Scenes" / "build.json", ec) ? dir : std::filesystem::path();
  }();
  if (!installed.empty()) return installed;
  return SPANFOLK_ASSET_DIR;
}

// Templates are cached by path alone, so those already loaded are still returned after the root
// changes until ClearCache is called.
void AssetStore::SetRoot(const std::filesystem::path& root) { RootOverride() = root; }

void AssetStore::ClearCache() { cache_.clear(); }

std::optional<std::string> AssetStore::LoadText(const std::string& path) {
  std::filesystem::path base = Root() / "Resources" / path;
  // A path with an extension is read exactly as given, and any dot in the last name counts:
  // "notes.v2" is not tried as "notes.v2.json".
  if (base.has_extension()) return ReadFile(base);
  for (const char* ext : {".json", ".txt", ".xml"}) {
    auto p = base;
    p += ext;
    if (auto text = ReadFile(p)) return text;
  }
  return std::nullopt;
}

SceneObject* AssetStore::Load(const std::string& path) {
  // The stored reference is tested as well as the key, so a template whose object is gone is built
  // again.
  if (auto it = cache_.find(path); it != cache_.end() && it->second) return it->second.get();
  if (path.find("..") != std::string::npos) {
    LogError("Resources: refusing path outside the resources folder: " + path);
    return nullptr;
  }
  // loading_ holds the templates being built further up the call stack. If a includes b and b
  // includes a, the inner request for a ends here instead of recursing without end.
  if (loading_.count(path)) {
    LogError("Resources: template " + path + " includes itself");
    return nullptr;
  }
  auto text = ReadFile(Root() / "Resources" / (path + ".json"));
  if (!text) {
    LogError("Resources: no template at " + path);
    return nullptr;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
  // The document must outlive the builder's Finish, because queued fields point into it.
  json doc = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    LogError("Resources: template " + path + " is not a JSON object");
    return nullptr;
  }
  loading_.insert(path);
  SceneObject* root = nullptr;
  try {
    TreeBuilder builder(world_, path);
    root = builder.Build(doc, nullptr);
    builder.Finish();
  } catch (const std::exception& e) {
    LogError("Resources: template " + path + ": " + e.what());
    if (root) world_.DestroyImmediate(root);
    root = nullptr;
  }
  // This is reached after success and after a caught error alike. A path left in the set would
  // make later loads report that it includes itself.
  loading_.erase(path);
  if (!root) return nullptr;
  world_.MarkAsTemplate(*root, path);
  // Failures are not cached, so a later Load tries the file again and logs again.
  cache_[path] = Ref<SceneObject>(root);
  return root;
}

TreeBuilder::TreeBuilder(World& world, std::string source) : world_(world) {
  ctx_.source = std::move(source);
  // References take the forms "@path" for a template and "#id" or "#id/child/path" for an object
  // in this tree; other text gives null. "#door/hinge/pin" looks up "door" and then finds
  // "hinge/pin" below it. The function captures this builder, so copies of the context must not be
  // used after the builder is gone.
  ctx_.resolve = [this](const std::string& ref) -> SceneObject* {
    if (ref.empty()) return nullptr;
    if (ref[0] == '@') return world_.assets().Load(ref.substr(1));
    if (ref[0] != '#') return nullptr;
    std::string id = ref.substr(1);
    std::string rest;
    if (size_t slash = id.find('/'); slash != std::string::npos) {
      rest = id.substr(slash + 1);
      id = id.substr(0, slash);
    }
    SceneObject* base = nullptr;
    // Ids take priority over the names of root objects. Ids inside an included template are
    // unknown here, because Load builds it with a separate TreeBuilder.
    if (auto it = ids_.find(id); it != ids_.end() && it->second->IsAlive()) base = it->second;
    for (size_t i = 0; !base && i < roots_.size(); ++i)
      if (roots_[i]->IsAlive() && roots_[i]->name() == id) base = roots_[i];
    if (!base) return nullptr;
    if (rest.empty()) return base;
    Transform* t = base->transform().Find(rest);
    return t ? &t->gameObject() : nullptr;
  };
}

SceneObject* TreeBuilder::Build(const json& node, Transform* parent) { return Build(node, parent, 1); }

// The steps run in a fixed order: create or clone the object, apply its header fields, then add
// components, children and "add" nodes, and handle "set" last so that it can target what the
// earlier steps made.
SceneObject* TreeBuilder::Build(const json& node, Transform* parent, int depth) {
  // Objects refused here leave the rest of the file loading; each refusal is one error line.
  const std::string under = parent ? " under '" + parent->gameObject().name() + "'" : std::string();
  if (!node.is_object()) {
    LogError(ctx_.source + ": an object node must be a JSON object, got " + node.type_name() + under);
    return nullptr;
  }
  if (depth > kMaxTreeDepth) {
    if (!tooDeep_)
      LogError(ctx_.source + ": objects nested deeper than " + std::to_string(kMaxTreeDepth) +
               " levels are refused" + under);
    tooDeep_ = true;
    return nullptr;
  }
  // The types are checked before the object is created, so a refusal has nothing to undo.
  for (const char* key : {"name", "template"})
    if (auto v = node.find(key); v != node.end() && !v->is_string()) {
      LogError(ctx_.source + ": an object's \"" + key + "\" must be a string, got " + v->dump(-1).substr(0, 40) +
               "; the object is refused" + under);
      return nullptr;
    }
  SceneObject* obj = nullptr;
  if (auto t = node.find("template"); t != node.end()) {
    SceneObject* source = world_.assets().Load(t->get<std::string>());
    // A template that cannot be loaded is replaced by an object named after its path, so its
    // children and components can still be attached. "name" is read just for nodes without a
    // template.
    if (source) obj = world_.CloneTree(*source, parent, /*asTemplate=*/true);
    else obj = world_.CreateTemplateObject(t->get<std::string>(), parent);
  } else {
    obj = world_.CreateTemplateObject(node.value("name", std::string("New Game Object")), parent);
  }
  auto wrongType = [&](const char* key, const json& v, const char* expected) {
    LogError(ctx_.source + ": '" + obj->name() + "': \"" + key + "\" must be " + expected + ", got " + v.type_name() +
             "; ignored");
  };
  if (auto id = node.find("id"); id != node.end()) {
    if (id->is_string()) ids_[id->get<std::string>()] = obj;
    else wrongType("id", *id, "a string");
  }
  if (!parent) roots_.push_back(obj);
  ApplyOverrides(*obj, node);
  if (auto comps = node.find("components"); comps != node.end()) {
    if (!comps->is_array()) wrongType("components", *comps, "a list");
    else
      for (auto& c : *comps) {
        const auto type = c.is_object() ? c.find("type") : c.end();
        if (!c.is_object() || type == c.end() || !type->is_string()) {
          LogError(ctx_.source + ": '" + obj->name() + "': a component needs a \"type\" string, got " +
                   c.dump(-1).substr(0, 60) + "; refused");
          continue;
        }
        const std::string& typeName = type->get_ref<const std::string&>();
        const TypeInfo* info = TypeRegistry::Find(typeName);
        if (!info) {
          LogError(ctx_.source + ": unknown component type '" + typeName + "' on " + obj->name());
          continue;
        }
        Behaviour* b = obj->AddComponent(*info);
        if (!b) continue;
        ApplyEnabled(*b, c);
        // The fields wait for Finish because they may refer to objects further on in the file. The
        // queue stores a pointer to the JSON, not a copy.
        pending_.push_back({Ref<Behaviour>(b), &c});
      }
  }
  if (auto children = node.find("children"); children != node.end()) {
    if (!children->is_array()) wrongType("children", *children, "a list");
    else
      for (auto& n : *children) Build(n, &obj->transform(), depth + 1);
  }
  if (auto add = node.find("add"); add != node.end()) {
    if (!add->is_object()) wrongType("add", *add, "an object of child paths");
    else
      for (auto& [childPath, nodes] : add->items()) {
        Transform* target =
            childPath.empty() || childPath == "." ? &obj->transform() : obj->transform().Find(childPath);
        if (!target) {
          LogError(ctx_.source + ": add target '" + childPath + "' not found under " + obj->name());
          continue;
        }
        if (!nodes.is_array()) {
          wrongType("add", nodes, "lists of object nodes");
          continue;
        }
        // The depth counts from this node down to the target, so "add" cannot get round the
        // nesting limit. For a node at depth 3 and a target two levels below it, the new objects
        // are at depth 6.
        int targetDepth = depth + 1;
        for (Transform* t = target; t != &obj->transform(); t = t->parent()) ++targetDepth;
        for (auto& n : nodes) Build(n, target, targetDepth);
      }
  }
  if (auto set = node.find("set"); set != node.end()) {
    if (!set->is_object()) wrongType("set", *set, "an object of overrides");
    else
      for (auto& [key, fields] : set->items()) {
        std::string childPath, typeName = key;
        // The last slash separates the child path from the type: "Body/Arm/Light" means the Light
        // component on Body/Arm. A key without a slash addresses this object.
        if (size_t slash = key.rfind('/'); slash != std::string::npos) {
          childPath = key.substr(0, slash);
          typeName = key.substr(slash + 1);
        }
        Transform* target = childPath.empty() ? &obj->transform() : obj->transform().Find(childPath);
        Behaviour* b = target ? FindComponentByName(target->gameObject(), typeName) : nullptr;
        if (!b) {
          LogError(ctx_.source + ": override target '" + key + "' not found under " + obj->name());
          continue;
        }
        ApplyEnabled(*b, fields);
        // These are queued after the node's own component fields, so Finish applies them later and
        // the override wins.
        pending_.push_back({Ref<Behaviour>(b), &fields});
      }
  }
  return obj;
}

void TreeBuilder::ApplyEnabled(Behaviour& b, const json& fields) {
  if (!fields.is_object()) return;  // LoadFields says so
  auto en = fields.find("enabled");
  if (en == fields.end()) return;
  if (en->is_boolean()) b.SetEnabled(en->get<bool>());
  else LogError(ctx_.source + ": '" + b.name() + "' " + b.typeInfo().name + ": \"enabled\" must be true or false");
}

void TreeBuilder::ApplyOverrides(SceneObject& obj, const json& node) {
  // Each header field on its own: a bad one is refused with one line and keeps its value.
  auto field = [&](const char* key, auto&& apply) {
    auto v = node.find(key);
    if (v == node.end()) return;
    try {
      apply(*v);
    } catch (const std::exception& e) {
      LogError(ctx_.source + ": '" + obj.name() + "': \"" + key + "\": " + e.what() + "; ignored");
    }
  };
  Transform& t = obj.transform();
  field("tag", [&](const json& v) {
    if (!v.is_string()) throw std::invalid_argument(std::string("expected a string, got ") + v.type_name());
    obj.SetTag(v.get<std::string>());
  });
  field("layer", [&](const json& v) {
    const int layer = ReadNumber<int>(v);
    if (layer < 0 || layer > 31) throw std::invalid_argument("expected a layer from 0 to 31, got " + v.dump());
    obj.SetLayer(layer);
  });
  field("active", [&](const json& v) { obj.SetActive(ReadNumber<bool>(v)); });
  field("position", [&](const json& v) { t.SetLocalPosition(ReadVec3(v, t.localPosition())); });
  // A plain number turns the object about z and sets x and y to 0. A list may be short and keeps
  // the current angles for the rest.
  field("rotation", [&](const json& v) {
    if (v.is_number()) t.SetLocalEulerAngles({0, 0, ReadNumber<float>(v)});
    else t.SetLocalEulerAngles(ReadVec3(v, t.localEulerAngles()));
  });
  // A plain number scales all three axes, unlike in ReadVec3, where it would leave z as it was.
  field("scale", [&](const json& v) {
    if (v.is_number()) t.SetLocalScale(glm::vec3(ReadNumber<float>(v)));
    else t.SetLocalScale(ReadVec3(v, t.localScale()));
  });
}

void TreeBuilder::Finish() {
  for (auto& p : pending_) {
    // The component may have been destroyed since it was queued, so the reference is tested before
    // use.
    if (!p.component) continue;
    LoadContext ctx = ctx_;
    ctx.source = ctx_.source + " (" + p.component->name() + "/" + p.component->typeInfo().name + ")";
    LoadFields(p.component->typeInfo().fields, p.component.get(), *p.fields, ctx);
  }
  pending_.clear();
}

// Name and position are written for every object, and other header values just when they differ
// from the defaults. Objects that came from templates are written out in full, with no "template"
// or "id" keys.
json DumpTree(const SceneObject& obj) {
  json node = json::object();
  node["name"] = obj.name();
  if (obj.tag() != "Untagged") node["tag"] = obj.tag();
  if (obj.layer() != 0) node["layer"] = obj.layer();
  if (!obj.activeSelf()) node["active"] = false;
  const Transform& t = obj.transform();
  node["position"] = t.localPosition();
  if (t.localEulerAngles() != glm::vec3(0)) node["rotation"] = t.localEulerAngles();
  if (t.localScale() != glm::vec3(1)) node["scale"] = t.localScale();
  DumpContext ctx;
  json comps = json::array();
  for (auto& c : obj.components()) {
    if (!c->IsAlive()) continue;
    json j = DumpFields(c->typeInfo().fields, c.get(), ctx);
    j["type"] = c->typeInfo().name;
    if (!c->enabled()) j["enabled"] = false;
    comps.push_back(std::move(j));
  }
  if (!comps.empty()) node["components"] = std::move(comps);
  json children = json::array();
  for (auto* child : t.children()) children.push_back(DumpTree(child->gameObject()));
  if (!children.empty()) node["children"] = std::move(children);
  return node;
}

SceneObject* Resources::Load(const std::string& path) {
  World* w = World::Current();
  return w ? w->assets().Load(path) : nullptr;
}

// Without a current world this gives nothing, so SkeletonData::Load can read files just while a
// world is current.
std::optional<std::string> Resources::LoadText(const std::string& path) {
  World* w = World::Current();
  return w ? w->assets().LoadText(path) : std::nullopt;
}

}  // namespace engine
