// What changed between two frames' draw lists: the areas of the commands only one of them has, the
// whole picture when the same commands are stacked in another order, a blur sits among changes, or the
// size or clear colour differ; nothing for the same list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/draw_list.h"

namespace {

using engine::DrawCommand;
using engine::DrawList;

// Builds pairs of small draw lists by hand and checks the rectangle that ChangedRect reports for
// each pair. The helpers make single commands, Frame wraps them in a 100 x 200 list with a fixed
// clear colour, and AddTriangle appends geometry to a finished list. A table of cases then feeds
// the previous and current lists to one loop that compares the result with the expected area.
DrawCommand Fill(int x, int y, int w, int h, Uint8 red = 200) {
  DrawCommand c;
  c.op = DrawCommand::Op::Fill;
  c.dst = {x, y, w, h};
  c.color = {red, 10, 10, 255};
  return c;
}

DrawCommand Clip(int x, int y, int w, int h) {
  DrawCommand c;
  c.op = DrawCommand::Op::Clip;
  c.dst = {x, y, w, h};
  return c;
}

// The blur case keeps this command identical in both frames and recolours only a 5 x 5 box beneath
// it, yet expects the full 100 x 200, not the blur's own 50 x 50.
DrawCommand Blur(int x, int y, int w, int h) {
  DrawCommand c;
  c.op = DrawCommand::Op::Blur;
  c.dst = {x, y, w, h};
  c.radius = 4;
  return c;
}

DrawList Frame(std::vector<DrawCommand> commands) {
  DrawList l;
  l.width = 100;
  l.height = 200;
  l.clear = {100, 150, 200, 255};
  l.commands = std::move(commands);
  return l;
}

// The command holds no points itself, only a range into the list's shared vertex array, so it
// works on a list that Frame has already built.
void AddTriangle(DrawList& l, float x, float y) {
  DrawCommand c;
  c.op = DrawCommand::Op::Geometry;
  // Must be read before the vertices are pushed, since the old size is the index of this
  // triangle's first vertex.
  c.first = static_cast<uint32_t>(l.vertices.size());
  c.count = 3;
  for (SDL_FPoint p : {SDL_FPoint{x, y}, SDL_FPoint{x + 10, y}, SDL_FPoint{x, y + 10}})
    l.vertices.push_back({p, {255, 255, 255, 255}, {0, 0}});
  l.commands.push_back(c);
}

TEST(ChangedRect, CoversWhatOnlyOneFrameDrawsAndAllWhenOrderOrBackgroundChange) {
  const SDL_Rect none{0, 0, 0, 0}, all{0, 0, 100, 200};
  struct Case {
    const char* what;
    // Functions rather than ready lists, so a case can run statements such as AddTriangle while
    // building its frame.
    std::function<DrawList()> prev, cur;
    SDL_Rect expected;
  };
  const Case cases[] = {
      {"the same frame", [] { return Frame({Fill(0, 0, 100, 50), Fill(10, 10, 5, 5)}); },
       [] { return Frame({Fill(0, 0, 100, 50), Fill(10, 10, 5, 5)}); }, none},
      {"a box moved: where it was and where it is",
       [] { return Frame({Fill(0, 0, 100, 50), Fill(10, 10, 5, 5)}); },
       [] { return Frame({Fill(0, 0, 100, 50), Fill(30, 60, 5, 5)}); }, {10, 10, 25, 55}},
      {"a box recoloured in place", [] { return Frame({Fill(10, 10, 5, 5, 1)}); },
       [] { return Frame({Fill(10, 10, 5, 5, 2)}); }, {10, 10, 5, 5}},
      {"a box added on top", [] { return Frame({Fill(0, 0, 100, 50)}); },
       [] { return Frame({Fill(0, 0, 100, 50), Fill(40, 40, 4, 4)}); }, {40, 40, 4, 4}},
      {"two overlapping boxes swap places in the stack",
       [] { return Frame({Fill(0, 0, 50, 50, 1), Fill(20, 20, 50, 50, 2)}); },
       [] { return Frame({Fill(20, 20, 50, 50, 2), Fill(0, 0, 50, 50, 1)}); }, all},
      {"the clear colour changes", [] { return Frame({}); },
       [] {
         DrawList l = Frame({});
         // Neither frame has a command, so the red change from 100 to 0 alone must yield the full
         // picture.
         l.clear.r = 0;
         return l;
       },
       all},
      {"a box entirely off the picture", [] { return Frame({}); }, [] { return Frame({Fill(300, 10, 5, 5)}); }, none},
      {"a box half off the picture is cut to it", [] { return Frame({}); }, [] { return Frame({Fill(90, 190, 50, 50)}); },
       {90, 190, 10, 10}},
      {"a box under a clip counts only inside it", [] { return Frame({Clip(0, 0, 20, 20)}); },
       [] { return Frame({Clip(0, 0, 20, 20), Fill(10, 10, 50, 50)}); }, {10, 10, 10, 10}},
      {"the same box under another clip",
       [] { return Frame({Clip(0, 0, 20, 20), Fill(10, 10, 5, 5)}); },
       [] { return Frame({Clip(0, 0, 30, 30), Fill(10, 10, 5, 5)}); }, {10, 10, 5, 5}},
      {"a triangle moved: its bounds with a margin for rounding",
       [] {
         DrawList l = Frame({});
         AddTriangle(l, 10, 10);
         return l;
       },
       [] {
         DrawList l = Frame({});
         // The triangles span x 10 to 20 and 12 to 22, both y 10 to 20. Their union is 12 x 10 at
         // (10, 10), and two pixels of margin on each side make it 16 x 14 at (8, 8).
         AddTriangle(l, 12, 10);
         return l;
       },
       {8, 8, 16, 14}},
      {"a blur with something changed under it", [] { return Frame({Fill(10, 10, 5, 5, 1), Blur(0, 0, 50, 50)}); },
       [] { return Frame({Fill(10, 10, 5, 5, 2), Blur(0, 0, 50, 50)}); }, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SDL_Rect got = engine::ChangedRect(c.prev(), c.cur());
    // An empty result may have any origin, so only its emptiness is checked; SDL_RectEquals would
    // also compare x and y.
    if (SDL_RectEmpty(&c.expected)) {
      EXPECT_TRUE(SDL_RectEmpty(&got)) << got.x << "," << got.y << " " << got.w << "x" << got.h;
    } else {
      EXPECT_TRUE(SDL_RectEquals(&got, &c.expected)) << got.x << "," << got.y << " " << got.w << "x" << got.h;
    }
  }
}

}  // namespace
