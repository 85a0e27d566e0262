#pragma once
// What the home screens ask of their widgets, in one place: the behaviours hold the widgets' scene
// objects and reach text, images, buttons and canvas groups through these calls. A missing object or
// widget is skipped.
#include <functional>
#include <glm/glm.hpp>
#include <string>

namespace engine {
class Behaviour;
class SceneObject;
}  // namespace engine

namespace Spanfolk::Home::HomeWidgets {

void SetText(engine::SceneObject* text, const std::string& value);
std::string Text(const engine::SceneObject* text);

void SetSprite(engine::SceneObject* image, const std::string& sprite);
std::string Sprite(const engine::SceneObject* image);
void SetColor(engine::SceneObject* image, const glm::vec4& color);
glm::vec4 Color(const engine::SceneObject* image);
// The horizontal fill of an image, 0..1.
void SetFill(engine::SceneObject* image, float amount);
float Fill(const engine::SceneObject* image);
// Fades an image's alpha (a tween owned by the image; scaled time).
void FadeImage(engine::SceneObject* image, float alpha, float seconds);

// A canvas group's alpha, set or faded.
void SetGroupAlpha(engine::SceneObject* group, float alpha);
float GroupAlpha(const engine::SceneObject* group);
void FadeGroup(engine::SceneObject* group, float alpha, float seconds);

// Adds a click handler to the object's button; removed with the owner.
void OnClick(engine::SceneObject* button, engine::Behaviour& owner, std::function<void()> handler);
// Presses the object's button as a tap would (tools and tests).
bool Click(engine::SceneObject* button);

// A rectangle's anchored x, and a linear move of it (replacing any running move).
float AnchoredX(const engine::SceneObject* rect);
void SetAnchoredX(engine::SceneObject* rect, float x);
void MoveAnchoredX(engine::SceneObject* rect, float x, float seconds);
void StopMoves(engine::SceneObject* rect);

void SetToggle(engine::SceneObject* toggle, bool on);
bool Toggle(const engine::SceneObject* toggle);

}  // namespace Spanfolk::Home::HomeWidgets
