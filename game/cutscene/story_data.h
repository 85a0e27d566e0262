#pragma once
// The stories by name with a line about each, kept beside the story trigger for tools and editors;
// the game itself reads no entry. File under Resources: { "storyDic": { "Story1": "..." } }.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Spanfolk::Cutscene {

using StoryDic = std::map<std::string, std::string>;

class StoryData {
 public:
  StoryDic storyDic;

  // Entries that are not strings are left out, each with one log line; a document that is not an
  // object with a "storyDic" object gives nothing and `error`.
  static std::optional<StoryData> Parse(const nlohmann::json& j, std::string& error);
  // By resource path; a missing or malformed file logs one line and gives null.
  static std::shared_ptr<const StoryData> Load(const std::string& path);
};

}  // namespace Spanfolk::Cutscene
