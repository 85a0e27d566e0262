#pragma once
// Colours written as text in templates and remote settings.
#include <glm/vec4.hpp>
#include <string>

namespace engine {

// An HTML colour: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a basic colour name ("red", "white", ...).
// False, and `out` untouched, for anything else.
bool ParseHtmlColor(const std::string& text, glm::vec4& out);

}  // namespace engine
