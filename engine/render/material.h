#pragma once
// A material: a named screen effect ("shader") with float parameters that scripts change at run time.
// Read from a data file under Resources:
//
//   { "shader": "Blur", "floats": { "_Size": 0, "_BumpAmt": 0 } }
//
// Each renderer that names a material gets its own instance of it, so ramping one renderer's
// parameters leaves other renderers (and the next scene) as authored.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {

class Material {
 public:
  std::string name;    // resource path it was read from
  std::string shader;  // "Blur" is the one the renderer knows; others draw as plain sprites

  float GetFloat(const std::string& key, float fallback = 0) const;
  // Non-finite values are refused (the old value stays), so a script cannot poison a frame.
  void SetFloat(const std::string& key, float value);
  bool HasFloat(const std::string& key) const { return floats_.count(key) > 0; }

  // Parses the format above; on a fault returns nothing and sets `error` to one line.
  static std::optional<Material> Parse(const nlohmann::json& j, std::string& error);
  // A fresh instance of the material at `path`; the file is parsed once per path and assets root. A
  // missing or malformed file logs one error line and gives null.
  static std::shared_ptr<Material> Instantiate(const std::string& path);
  static void ClearCache();

 private:
  std::map<std::string, float> floats_;
};

}  // namespace engine
