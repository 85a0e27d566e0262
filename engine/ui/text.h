#pragma once
// A label over its RectTransform: white glyphs with a dark outline (the game's one font, DejaVu Sans
// Bold, unless `font` names another fontconfig family), tinted by `color`, rendered by SDL2_ttf at the
// on-screen pixel size and cached per string and size. Lines break at '\n' and, with
// `horizontalOverflow` Wrap, at spaces to fit the width; `resizeTextForBestFit` shrinks the size (down to
// `resizeTextMinSize`) until the text fits the rectangle.
//
//   auto* t = obj->AddComponent<engine::Text>();
//   t->text = "LEVEL 3"; t->fontSize = 48; t->alignment = engine::TextAnchor::MiddleCenter;
// Template fields: Graphic's (raycastTarget defaults to false for text), "text", "font", "fontStyle",
// "fontSize", "alignment" ("UpperLeft" ... "LowerRight"), "horizontalOverflow" ("Wrap" | "Overflow"),
// "lineSpacing", "resizeTextForBestFit", "resizeTextMinSize", "resizeTextMaxSize".
#include <string>
#include <vector>

#include "engine/ui/enum_field.h"
#include "engine/ui/graphic.h"

namespace engine {

class FontCache;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
SPANFOLK_ENUM_FIELD(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
                    "LowerLeft", "LowerCenter", "LowerRight");
enum class HorizontalWrapMode { Wrap, Overflow };
SPANFOLK_ENUM_FIELD(HorizontalWrapMode, "Wrap", "Overflow");

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  std::string font;               // fontconfig family; empty: the game's font
  std::string fontStyle = "Bold";
  int fontSize = 28;              // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  float lineSpacing = 1;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  const std::string& GetText() const { return text; }
  void SetText(std::string s) { text = std::move(s); }

  // Lines as drawn for a rectangle `width` units wide at `size` units per em and `pixelsPerUnit`.
  struct Layout {
    std::vector<std::string> lines;
    std::vector<glm::vec2> sizes;  // units
    glm::vec2 total{0};            // units
    int size = 0;                  // the font size used (after best fit)
  };
  Layout LayOut(FontCache& fonts, float pixelsPerUnit) const;
  // Unwrapped size of the text at fontSize, in canvas units (1 unit = 1 pixel); (0, 0) without a font.
  glm::vec2 preferredSize() const;

  void Draw(UiPainter& painter, float alpha) override;

 private:
  Layout LayOutUncached(FontCache& fonts, float pixelsPerUnit, glm::vec2 box) const;
  // The last layout and what it was made from: text is laid out again only when one of these changes.
  struct LayoutKey {
    std::string text, font, style;
    int fontSize = 0, minSize = 0, maxSize = 0;
    bool wrap = false, bestFit = false;
    float lineSpacing = 0, ppu = 0;
    glm::vec2 box{0};
    const FontCache* fonts = nullptr;
    bool operator==(const LayoutKey&) const = default;
  };
  mutable LayoutKey cachedKey_;
  mutable Layout cached_;
  mutable bool hasCache_ = false;

 public:
  static void Reflect(Fields<Text>& f) {
    ReflectGraphic(f);
    f.Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontStyle", &Text::fontStyle)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("resizeTextForBestFit", &Text::resizeTextForBestFit)
        .Field("resizeTextMinSize", &Text::resizeTextMinSize)
        .Field("resizeTextMaxSize", &Text::resizeTextMaxSize);
  }
};

}  // namespace engine
