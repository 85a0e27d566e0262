#pragma once
// A sprite (or, without one, a flat colour) drawn over its RectTransform.
//   preserveAspect: the sprite keeps its own aspect inside the rectangle, placed by the pivot
//   SetNativeSize(): the rectangle takes the sprite's own size (128 units per world unit of art)
//   type Filled + fillMethod Horizontal: only `fillAmount` (0..1) of the width is drawn, from the
//   left (fillOrigin 0) or the right (fillOrigin 1) — loading bars, count-downs
//   type Sliced with a `border` (left, bottom, right, top in the sprite's own units, as SetNativeSize
//   counts them): the corners keep their size and the edges and middle stretch — panels and pills of
//   any shape. Without a border, Sliced (and Tiled) stretch the (vector) art like Simple.
//
//   auto* img = obj->AddComponent<engine::Image>();
//   img->sprite = "Sprites/UI/ButtonRound";
//   img->SetColor({0.3f, 0.8f, 0.3f, 1});   // the grey art is tinted
// Template fields: Graphic's, "sprite", "imageType" ("Simple" | "Sliced" | "Tiled" | "Filled"),
// "preserveAspect", "fillMethod" ("Horizontal" | "Vertical"), "fillOrigin", "fillAmount", "border" ([l, b, r, t]).
#include <string>

#include "engine/render/sprite_renderer.h"
#include "engine/ui/enum_field.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class ImageType { Simple, Sliced, Tiled, Filled };
SPANFOLK_ENUM_FIELD(ImageType, "Simple", "Sliced", "Tiled", "Filled");
enum class FillMethod { Horizontal, Vertical };
SPANFOLK_ENUM_FIELD(FillMethod, "Horizontal", "Vertical");

class Image : public Graphic {
 public:
  using Type = ImageType;
  static constexpr float kUnitsPerWorldUnit = 128;

  Sprite sprite;
  ImageType type = ImageType::Simple;
  bool preserveAspect = false;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top
  float fillAmount = 1;
  glm::vec4 border{0};  // Sliced: left, bottom, right, top

  void SetFillAmount(float v);
  // The sprite's own size in canvas units; (0, 0) without a readable sprite.
  glm::vec2 NativeSize() const;
  void SetNativeSize();
  // The part of the local rectangle the sprite covers (after preserveAspect and fill).
  struct Drawn {
    glm::vec2 min{0}, max{0};     // local
    glm::vec2 uv0{0}, uv1{1, 1};  // texture, v down
  };
  Drawn DrawnArea() const;

  void Draw(UiPainter& painter, float alpha) override;

  static void Reflect(Fields<Image>& f) {
    ReflectGraphic(f);
    f.Field("sprite", &Image::sprite)
        .Field("imageType", &Image::type)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Field("border", &Image::border);
  }

 private:
  // Nine quads: corners at their own size, edges and middle stretched. False when it does not apply.
  bool DrawSliced(UiPainter& painter, glm::vec4 color);
};

}  // namespace engine
