/*
 * Turns a JSON resource into a shared read-only record. Load fetches and parses the text, Parse
 * checks its shape and copies the entries, and Load logs whatever reason made the document
 * unusable.
 */
#include "game/cutscene/story_data.h"

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace Spanfolk::Cutscene {

std::optional<StoryData> StoryData::Parse(const nlohmann::json& j, std::string& error) {
  if (!j.is_object() || !j.contains("storyDic") || !j["storyDic"].is_object()) {
    error = "expected an object with a \"storyDic\" object";
    return std::nullopt;
  }
  // An empty "storyDic" is valid and gives an empty record, not a failure.
  StoryData data;
  for (const auto& [key, value] : j["storyDic"].items()) {
    if (!value.is_string()) {
      engine::LogError("Story data: entry \"" + key + "\" is not a string; left out");
      continue;
    }
    data.storyDic[key] = value.get<std::string>();
  }
  return data;
}

std::shared_ptr<const StoryData> StoryData::Load(const std::string& path) {
  const std::optional<std::string> text = engine::Resources::LoadText(path);
  if (!text) {
    engine::LogError("Story data \"" + path + "\" not found");
    return nullptr;
  }
  // With exceptions off, bad text comes back as a discarded value, which is tested before Parse
  // sees it.
  const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  // Stands as the reason unless Parse runs and replaces it with its own.
  std::string error = "not valid JSON";
  std::optional<StoryData> data;
  if (!j.is_discarded()) data = Parse(j, error);
  if (!data) {
    engine::LogError("Story data \"" + path + "\" refused: " + error);
    return nullptr;
  }
  return std::make_shared<const StoryData>(std::move(*data));
}

}  // namespace Spanfolk::Cutscene
