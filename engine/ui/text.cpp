/*
 * Turns a string into positioned glyph quads inside a RectTransform. Draw picks a font cache and
 * the pixel density, asks LayOut for lines and sizes, then places each line by alignment and hands
 * its texture to the painter. LayOut remembers one result and rebuilds it through LayOutUncached,
 * which splits, wraps and, for best fit, tries sizes. Fonts are measured in pixels while layouts
 * are kept in canvas units, so values are divided by ppu on the way out. preferredSize takes a
 * separate route that needs no renderer.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_painter.h"

namespace engine {

namespace {
constexpr int kMaxLines = 64;
constexpr int kMaxFontSize = 256;

// Starts with one line, so an empty string still yields one empty line and "a\n" yields "a" and
// "". Text after the 64th line is dropped.
std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == '\n') {
      if (out.size() >= kMaxLines) break;
      out.emplace_back();
    } else if (c != '\r') {
      out.back() += c;
    }
  }
  return out;
}

// Greedy word wrap of one paragraph to `maxPixels`; a word wider than the line stays whole.
void Wrap(FontCache& fonts, const std::string& para, int px, float maxPixels, std::vector<std::string>& out) {
  if (para.empty() || fonts.Measure(para, px).x <= maxPixels) {
    out.push_back(para);
    return;
  }
  std::string line;
  size_t i = 0;
  // The bound includes para.size() so that a trailing space yields one last empty word and stays
  // on the line; i then becomes size + 1 and the loop ends.
  while (i <= para.size()) {
    size_t j = para.find(' ', i);
    if (j == std::string::npos) j = para.size();
    const std::string word = para.substr(i, j - i);
    const std::string candidate = line.empty() ? word : line + " " + word;
    // The empty-line test lets an overwide word through, since breaking before it would only emit
    // a blank line.
    if (!line.empty() && fonts.Measure(candidate, px).x > maxPixels) {
      out.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    i = j + 1;
    // The count covers the paragraphs already in `out`. Stopping here drops the pending line and
    // the rest of the paragraph.
    if (out.size() >= kMaxLines) return;
  }
  out.push_back(line);
}

// Caches built without a renderer, one per family and style, kept until the program ends; the
// returned reference stays valid because each cache is held by pointer.
FontCache& MeasureFonts(const std::string& family, const std::string& style) {
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<FontCache>> caches;
  auto& slot = caches[{family, style}];
  if (!slot) slot = std::make_unique<FontCache>(nullptr, family, style);
  return *slot;
}

FontCache& FontsFor(const Text& t, Renderer* r) {
  const std::string family = t.font.empty() ? "DejaVu Sans" : t.font;
  if (!r) return MeasureFonts(family, t.fontStyle);
  if (t.font.empty() && t.fontStyle == "Bold") return r->fonts();
  return r->fonts(family, t.fontStyle);
}
}  // namespace

Text::Layout Text::LayOut(FontCache& fonts, float ppu) const {
  Layout out;
  const RectTransform* rt = rectTransform();
  const glm::vec2 box = rt ? rt->rect().size : glm::vec2(0);
  // Written as !(ppu > 0) so that NaN is rejected too. The empty layout makes Draw stop, and
  // nothing gets divided by a zero scale.
  if (!(ppu > 0) || !std::isfinite(ppu)) return out;
  // Holds what the line breaks and sizes depend on; a new field that affects them must join the
  // key or stale layouts are returned. Alignment is left out because only Draw applies it.
  const LayoutKey key{text, font, fontStyle, fontSize, resizeTextMinSize, resizeTextMaxSize,
                      horizontalOverflow == HorizontalWrapMode::Wrap, resizeTextForBestFit, lineSpacing, ppu, box, &fonts};
  if (hasCache_ && key == cachedKey_) return cached_;
  out = LayOutUncached(fonts, ppu, box);
  cachedKey_ = key;
  cached_ = out;
  hasCache_ = true;
  return out;
}

Text::Layout Text::LayOutUncached(FontCache& fonts, float ppu, glm::vec2 box) const {
  auto build = [&](int size) {
    Layout l;
    l.size = size;
    // Size 28 at ppu 1.5 gives 42 pixels. Draw repeats this formula on the chosen size, and the
    // two must agree or the drawn glyphs differ from the measured ones.
    const int px = std::clamp(static_cast<int>(std::lround(size * ppu)), 1, 256);
    std::vector<std::string> lines;
    for (const std::string& para : SplitLines(text)) {
      if (horizontalOverflow == HorizontalWrapMode::Wrap && box.x > 0) Wrap(fonts, para, px, box.x * ppu, lines);
      else lines.push_back(para);
    }
    // Measured once from a fixed sample, so lines have equal height whatever their letters, blank
    // ones included. The 0.1 floor keeps a zero or negative spacing from stacking or reversing
    // them.
    const float lineHeight = fonts.Measure("Ag", px).y / ppu * std::max(0.1f, lineSpacing);
    for (auto& line : lines) {
      const glm::ivec2 m = fonts.Measure(line, px);
      l.sizes.push_back({m.x / ppu, lineHeight});
      l.total.x = std::max(l.total.x, m.x / ppu);
      l.total.y += lineHeight;
    }
    l.lines = std::move(lines);
    return l;
  };
  if (!resizeTextForBestFit) return build(fontSize);
  // Largest size that fits, searched downward (sizes are small integers).
  // Sizes past the largest glyph size drawn are pointless; the cap also bounds the search.
  const int hi = std::clamp(resizeTextMaxSize, 1, kMaxFontSize), lo = std::clamp(resizeTextMinSize, 1, hi);
  for (int s = hi; s > lo; --s) {
    Layout l = build(s);
    if (l.total.x <= box.x + 0.01f && l.total.y <= box.y + 0.01f) return l;
  }
  // The smallest size is returned without a fit test, so very long text may still overflow.
  return build(lo);
}

glm::vec2 Text::preferredSize() const {
  FontCache& fonts = FontsFor(*this, nullptr);
  glm::vec2 total(0);
  const int px = std::clamp(fontSize, 1, 256);
  for (const std::string& line : SplitLines(text)) {
    // A blank line is measured as a space, so its width is that of one space.
    const glm::ivec2 m = fonts.Measure(line.empty() ? " " : line, px);
    total.x = std::max(total.x, static_cast<float>(m.x));
    total.y += static_cast<float>(fonts.Measure("Ag", px).y) * std::max(0.1f, lineSpacing);
  }
  return total;
}

void Text::Draw(UiPainter& painter, float alpha) {
  glm::vec4 c = DrawColor(alpha);
  const RectTransform* rt = rectTransform();
  if (c.a <= 0 || text.empty() || !rt) return;
  FontCache& fonts = FontsFor(*this, &painter.renderer());
  const float ppu = painter.PixelsPerUnit(transform());
  const Layout l = LayOut(fonts, ppu);
  if (l.lines.empty()) return;
  const UiRect r = rt->rect();
  const int a = static_cast<int>(alignment);
  // Relies on the enumerators running row by row: MiddleRight is 5, giving column 2 and row 1.
  const int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  // Local y points up, so lines are stacked downward from `top`. Text taller than the box spills
  // down, both ways or up, according to the row.
  float top = r.max().y;
  if (row == 1) top = r.center().y + l.total.y * 0.5f;
  else if (row == 2) top = r.min.y + l.total.y;
  const int px = std::clamp(static_cast<int>(std::lround(l.size * ppu)), 1, 256);
  // No turn anywhere above: local x maps to target x and local y to target -y.
  const glm::vec2 ex = painter.WorldToTarget(transform().TransformPoint({1, 0, 0})) -
                       painter.WorldToTarget(transform().TransformPoint({0, 0, 0}));
  const bool upright = std::abs(ex.y) < 1e-4f * std::max(1.0f, std::abs(ex.x)) && ex.x > 0;
  for (size_t i = 0; i < l.lines.size(); ++i) {
    const glm::vec2 sz = l.sizes[i];
    const float lineTop = top - sz.y * static_cast<float>(i);
    // Skipped only after its slot is counted: `i` still advances, so a blank line leaves a gap.
    if (l.lines[i].empty()) continue;
    int w = 0, h = 0;
    SDL_Texture* tex = fonts.Text(l.lines[i], px, &w, &h);
    if (!tex) continue;
    const glm::vec2 size(w / ppu, h / ppu);
    float left = r.min.x;
    if (col == 1) left = r.center().x - size.x * 0.5f;
    else if (col == 2) left = r.max().x - size.x;
    const float lineMid = lineTop - sz.y * 0.5f;
    glm::vec2 lo(left, lineMid - size.y * 0.5f);
    if (upright) {
      // On whole target pixels the glyphs copy 1:1 instead of being filtered across two pixels.
      const glm::vec2 at = painter.WorldToTarget(transform().TransformPoint({lo.x, lo.y + size.y, 0}));
      // The shift is in target pixels with y down, hence the sign change. A corner at (10.4, 20.7)
      // rounds to (10, 21); at ppu 2 the quad moves by (-0.2, -0.15) units.
      const glm::vec2 shift = glm::round(at) - at;
      lo += glm::vec2(shift.x, -shift.y) / ppu;
    }
    painter.Quad(tex, transform(), lo, lo + size, {0, 0}, {1, 1}, c);
  }
}

SPANFOLK_REGISTER_COMPONENT(Text);

}  // namespace engine
