/*
 * Loads materials from JSON and hands out independent copies. Instantiate looks in a process-wide
 * cache, reads and parses the file on a miss, and copies the cached prototype for the caller; a
 * cached empty optional stands for a file that failed.
 */
#include "engine/render/material.h"

#include <cmath>
#include <unordered_map>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace engine {

namespace {
std::unordered_map<std::string, std::optional<Material>>& Cache() {
  static std::unordered_map<std::string, std::optional<Material>> cache;
  return cache;
}
}  // namespace

float Material::GetFloat(const std::string& key, float fallback) const {
  auto it = floats_.find(key);
  return it == floats_.end() ? fallback : it->second;
}

void Material::SetFloat(const std::string& key, float value) {
  if (!std::isfinite(value)) {
    LogError("Material \"" + name + "\": refusing a non-finite " + key);
    return;
  }
  floats_[key] = value;
}

// The first fault abandons the whole material, so a caller gets every listed float or none. Both
// keys may be absent, and unknown keys are ignored.
std::optional<Material> Material::Parse(const nlohmann::json& j, std::string& error) {
  if (!j.is_object()) {
    error = "a material is an object";
    return std::nullopt;
  }
  Material m;
  if (j.contains("shader")) {
    if (!j["shader"].is_string()) {
      error = "\"shader\" must be a name";
      return std::nullopt;
    }
    m.shader = j["shader"].get<std::string>();
  }
  if (j.contains("floats")) {
    if (!j["floats"].is_object()) {
      error = "\"floats\" must be an object of numbers";
      return std::nullopt;
    }
    for (const auto& [key, value] : j["floats"].items()) {
      if (!value.is_number() || !std::isfinite(value.get<double>())) {
        error = "float \"" + key + "\" must be a finite number";
        return std::nullopt;
      }
      m.floats_[key] = value.get<float>();
    }
  }
  return m;
}

std::shared_ptr<Material> Material::Instantiate(const std::string& path) {
  // The root is part of the key, so the same path under another assets root is loaded separately.
  const std::string key = AssetStore::Root().string() + "|" + path;
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it == cache.end()) {
    std::optional<Material> parsed;
    std::optional<std::string> text;
    // Any ".." is refused, even inside a file name, before the loader sees the path.
    if (path.find("..") != std::string::npos) {
      LogError("Material: refusing path outside the resources folder: " + path);
    } else if (!(text = Resources::LoadText(path))) {
      LogError("Material \"" + path + "\" not found");
    } else {
      // With exceptions turned off, malformed text yields a discarded value instead of throwing.
      const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
      std::string error;
      if (j.is_discarded()) error = "not valid JSON";
      else parsed = Parse(j, error);
      if (parsed) parsed->name = path;
      else LogError("Material \"" + path + "\" refused: " + error);
    }
    // A refused file is remembered too, so it logs once.
    it = cache.emplace(key, std::move(parsed)).first;
  }
  return it->second ? std::make_shared<Material>(*it->second) : nullptr;
}

// Instances already handed out are copies and keep their values; the next Instantiate reads the
// file again, and a bad one logs again.
void Material::ClearCache() { Cache().clear(); }

}  // namespace engine
