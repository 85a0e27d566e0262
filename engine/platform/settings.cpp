/*
 * Keeps the settings in one shared State that Load fills from JSON files and then the environment.
 * Readers and setters reach it through Loaded, which runs Load on first use. Each file passes
 * TakeSecrets before anything is merged, so secrets never enter what All returns. Values changed
 * by the setters last only until Reload.
 */
#include "engine/platform/settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/net/redact.h"

namespace engine {

namespace {
using json = nlohmann::json;

struct State {
  bool loaded = false;
  json settings = json::object();
  std::string accessKey;
  std::map<std::string, std::string, std::less<>> apiKeys;
};
State& S() {
  static State s;
  return s;
}

std::optional<json> ReadJsonFile(const std::filesystem::path& file, bool required) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (required) LogError("Settings: " + file.string() + " is missing; using built-in fallbacks");
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // With exceptions off, a parse error (an empty file included) comes back as a discarded value,
  // which the check below turns into no layer.
  json j = json::parse(ss.str(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) {
    // The text may hold secrets: never echo it.
    LogError("Settings: " + file.string() + " is not a JSON object; ignored");
    return std::nullopt;
  }
  return j;
}

// Erases both secret names from the layer whether accepted, refused or malformed; Load relies on
// this to keep them out of Merge. API keys are stored app by app: if one file names apps A and B
// and a later one only B, A keeps its key.
void TakeSecrets(json& layer, const std::string& source, bool allowed) {
  auto take = [&](const char* name, auto&& apply) {
    auto it = layer.find(name);
    if (it == layer.end()) return;
    if (!allowed) {
      LogError("Settings: " + source + " must not hold '" + name +
               "' (secrets come from the environment or an untracked file); ignored");
    } else {
      apply(*it);
    }
    layer.erase(it);
  };
  take("accessKey", [&](const json& v) {
    if (v.is_string()) S().accessKey = v.get<std::string>();
    else LogWarning("Settings: 'accessKey' in " + source + " is not a string; ignored");
  });
  take("apikeys", [&](const json& v) {
    if (!v.is_object()) {
      LogWarning("Settings: 'apikeys' in " + source + " is not an object; ignored");
      return;
    }
    for (auto& [app, key] : v.items()) {
      if (key.is_string()) S().apiKeys[app] = key.get<std::string>();
      else LogWarning("Settings: the API key of '" + app + "' in " + source + " is not a string; ignored");
    }
  });
}

// Replaces whole top-level values, without merging nested objects: {"t": {"a": 1, "b": 2}}
// overlaid with {"t": {"a": 3}} ends as {"t": {"a": 3}}.
void Merge(json& into, const json& layer) {
  for (auto& [k, v] : layer.items()) into[k] = v;
}

// An empty variable counts as unset, so it cannot blank out a value from a file.
const char* Env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v && *v ? v : nullptr;
}

void RegisterAll() {
  RegisterSecret(S().accessKey);
  for (auto& [app, key] : S().apiKeys) RegisterSecret(key);
}

void Load() {
  State& s = S();
  s = State{};
  s.loaded = true;
  const auto root = AssetStore::Root();

  if (auto base = ReadJsonFile(root / "settings.json", true)) {
    TakeSecrets(*base, "settings.json", false);
    Merge(s.settings, *base);
  }
  if (auto local = ReadJsonFile(root / "settings.local.json", false)) {
    TakeSecrets(*local, "settings.local.json", true);
    Merge(s.settings, *local);
  }
  std::filesystem::path secretsFile = root / "secrets.json";
  bool explicitFile = false;
  // The named file takes the place of secrets.json instead of adding to it. Its absence is logged
  // as an error, while a missing default file passes silently.
  if (const char* p = Env("SPANFOLK_SECRETS_FILE")) {
    secretsFile = p;
    explicitFile = true;
  }
  if (auto secrets = ReadJsonFile(secretsFile, explicitFile)) {
    TakeSecrets(*secrets, secretsFile.filename().string(), true);
    if (!secrets->empty()) LogWarning("Settings: " + secretsFile.string() + " holds more than secrets; the rest is ignored");
  }

  // Only settings that a file already defines as strings can be overridden; a variable cannot
  // introduce a new key.
  for (auto& [k, v] : s.settings.items()) {
    if (!v.is_string()) continue;
    if (const char* e = Env("SPANFOLK_" + Settings::UpperSnake(k))) v = e;
  }
  if (const char* e = Env("SPANFOLK_ACCESS_KEY")) s.accessKey = e;
  // Per-app keys for every app the logging tables name.
  for (const char* table : {"gameUris", "gameUrisIOS"}) {
    auto it = s.settings.find(table);
    if (it == s.settings.end() || !it->is_object()) continue;
    for (auto& [app, url] : it->items())
      if (const char* e = Env("SPANFOLK_APIKEY_" + Settings::UpperSnake(app))) s.apiKeys[app] = e;
  }
  RegisterAll();
}

State& Loaded() {
  if (!S().loaded) Load();
  return S();
}
}  // namespace

// The reference shows the live settings: Set and Reload change what it holds, and Reload
// invalidates references to its elements.
const json& Settings::All() { return Loaded().settings; }

json Settings::Get(std::string_view key) {
  const json& all = All();
  auto it = all.find(key);
  return it == all.end() ? json() : *it;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) {
  const json& all = All();
  auto it = all.find(key);
  if (it == all.end()) return std::string(fallback);
  if (!it->is_string()) {
    LogWarning("Settings: '" + std::string(key) + "' is not a string; using the fallback");
    return std::string(fallback);
  }
  return it->get<std::string>();
}

void Settings::Set(const std::string& key, json value) { Loaded().settings[key] = std::move(value); }

void Settings::Reload() { Load(); }

std::string Settings::AccessKey() { return Loaded().accessKey; }

std::string Settings::ApiKey(std::string_view appId) {
  auto& keys = Loaded().apiKeys;
  auto it = keys.find(appId);
  return it == keys.end() ? std::string() : it->second;
}

void Settings::SetAccessKey(std::string key) {
  // Registered first, because the move below gives the value away. Loaded then finishes any first
  // load before the assignment, so that load cannot overwrite the new key.
  RegisterSecret(key);
  Loaded().accessKey = std::move(key);
}

void Settings::SetApiKey(std::string appId, std::string key) {
  RegisterSecret(key);
  Loaded().apiKeys[std::move(appId)] = std::move(key);
}

// A case change adds an underscore only from a lower-case to an upper-case letter: "gameUrisIOS"
// gives GAME_URIS_IOS, but "v2Host" gives V2HOST. Runs of other characters become one underscore
// and vanish at either end: ".a--b." gives A_B.
std::string Settings::UpperSnake(std::string_view key) {
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    if (std::isalnum(c)) {
      if (std::isupper(c) && i > 0 && std::islower(static_cast<unsigned char>(key[i - 1]))) out += '_';
      out += static_cast<char>(std::toupper(c));
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

}  // namespace engine
