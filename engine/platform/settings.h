#pragma once
// Settings of the build, read once in layers, later ones winning:
//   <assets>/settings.json          committed: package identifier, hosts, logging URLs, SDK key, ids
//   <assets>/settings.local.json    untracked: a developer's own overrides, secrets allowed
//   secrets file                    untracked: $SPANFOLK_SECRETS_FILE or <assets>/secrets.json
//   environment                     SPANFOLK_<KEY> for each top-level string setting (remoteApiHost →
//                                   SPANFOLK_REMOTE_API_HOST), SPANFOLK_ACCESS_KEY, and
//                                   SPANFOLK_APIKEY_<APP> (app id upper-cased, other characters → '_')
// Secrets (the access key and the per-app API keys) are refused from settings.json, never logged,
// and registered with engine::Redact so no log line can show them.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

class Settings {
 public:
  using json = nlohmann::json;

  // The merged settings without secrets; loaded on first use.
  static const json& All();
  static json Get(std::string_view key);  // null when absent
  // A string setting; `fallback` when absent or not a string (the latter with a warning).
  static std::string GetString(std::string_view key, std::string_view fallback = "");
  // Replaces one setting in memory (tools and tests).
  static void Set(const std::string& key, json value);
  // Reads every layer again.
  static void Reload();

  // ---- secrets ----
  static std::string AccessKey();
  static std::string ApiKey(std::string_view appId);  // "" when none is configured
  static void SetAccessKey(std::string key);
  static void SetApiKey(std::string appId, std::string key);

  // The upper snake form used in environment names: "remoteApiHost" → "REMOTE_API_HOST",
  // "com.spanfolk.bridges" → "COM_SPANFOLK_BRIDGES".
  static std::string UpperSnake(std::string_view key);
};

}  // namespace engine
