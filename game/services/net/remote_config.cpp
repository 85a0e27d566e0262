/*
 * Turns remote-configuration JSON into a checked record and keeps one such record per process,
 * backed by the preferences store. A fetched answer enters through OnData, is checked by Parse
 * and, if it passes, goes to SetConfig, which replaces the held record and saves it. Readers call
 * Config(), which on first use loads the saved text through the same Parse and falls back to
 * defaults. The held record has no lock, so reads and writes belong on one thread.
 */
#include "game/services/net/remote_config.h"

#include "engine/core/log.h"
#include "engine/net/redact.h"
#include "engine/prefs/prefs.h"

using VoloNetWork::fields::ojson;

std::string RemoteConfigData::ToJson() const { return VoloNetWork::fields::Dump(VoloNetWork::fields::Encode(*this)); }

std::optional<RemoteConfigData> RemoteConfigData::Parse(const std::string& text, bool requireData, std::string* why,
                                                        std::vector<std::string>* ignored) {
  auto fail = [&](std::string reason) -> std::optional<RemoteConfigData> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  // With exceptions off, bad text yields a discarded value, which must be caught before j is used.
  ojson j = ojson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return fail("not valid JSON");
  if (!j.is_object()) return fail("not a JSON object");
  if (requireData) {
    auto it = j.find("data");
    if (it == j.end()) return fail("no 'data' member");
    if (!it->is_object()) return fail("'data' is not an object");
    // A `data` of nothing but unknown names would reset every value to its default.
    bool anyKnown = false;
    // Unknown names are collected before the verdict, so `ignored` can be filled even when the
    // text is then rejected.
    for (auto& [name, value] : it->items()) {
      bool known = false;
      VoloNetWork::fields::ForEach<DataRemote>([&](auto m) { known = known || name == m.name; });
      anyKnown = anyKnown || known;
      if (!known && ignored) ignored->push_back(name);
    }
    if (!anyKnown) return fail("'data' names no known value");
  }
  // Decoding starts from the defaults, so a member absent from a new answer returns to its
  // default, not to the last fetched value.
  RemoteConfigData record;
  try {
    VoloNetWork::fields::DecodeStrict(record, j);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  // The game counts won levels modulo these.
  const std::pair<const char*, double> divisors[] = {{"data.indexShowAds", record.data.indexShowAds},
                                                     {"data.indexShowPush", record.data.indexShowPush},
                                                     {"data.indexShowRate", record.data.indexShowRate}};
  // The negated >= also rejects NaN; 0.5 fails and 1 passes.
  for (auto [name, value] : divisors)
    if (!(value >= 1)) return fail(std::string(name) + " must be at least 1");
  return record;
}

// Empty means not loaded yet in this run, which is what makes Config() go to the store.
std::optional<RemoteConfigData>& RemoteConfigManager::Held() {
  static std::optional<RemoteConfigData> held;
  return held;
}

const RemoteConfigData& RemoteConfigManager::Config() {
  auto& held = Held();
  if (held) return *held;
  if (engine::Prefs::HasKey(REMOTE_CONFIG_KEY)) {
    std::string why;
    // `data` is not required here: a stored "{}" loads as plain defaults instead of being
    // rejected.
    if (auto stored = RemoteConfigData::Parse(engine::Prefs::GetString(REMOTE_CONFIG_KEY), false, &why)) {
      held = std::move(*stored);
      return *held;
    }
    engine::LogWarning("Stored remote config is unreadable (" + why + "); defaults are stored instead");
  }
  // Saving at once also overwrites unreadable text, so the next run does not meet it again.
  held = RemoteConfigData{};
  Save(*held);
  return *held;
}

void RemoteConfigManager::SetConfig(const RemoteConfigData& value) {
  Held() = value;
  Save(value);
}

// Destroys the held record, so a reference obtained from Config() must not be used past this call.
void RemoteConfigManager::Forget() { Held().reset(); }

void RemoteConfigManager::Save(const RemoteConfigData& value) { engine::Prefs::SetString(REMOTE_CONFIG_KEY, value.ToJson()); }

std::string CSRemoteConfig::GetEvent() const {
  engine::LogError("CSRemoteConfig is only received; it has no event name");
  return "";
}

bool CSRemoteConfig::OnData(const std::string& json) {
  std::string why;
  std::vector<std::string> ignored;
  auto parsed = RemoteConfigData::Parse(json, /*requireData=*/true, &why, &ignored);
  if (!parsed) {
    engine::LogWarning("Remote config answer rejected (" + why + "); the stored configuration stays");
    return false;
  }
  if (!ignored.empty()) {
    std::string names;
    for (auto& n : ignored) names += (names.empty() ? "" : ", ") + n;
    engine::LogWarning("Remote config: unknown values ignored: " + engine::LoggableText(names, 500));
  }
  // Reached only after every check, so a rejected answer leaves this message's own record as it
  // was.
  remoteConfigData = std::move(*parsed);
  RemoteConfigManager::SetConfig(remoteConfigData);
  return true;
}
