/*
 * Turns a grid of solid cells into convex polygons. Pieces copies a window of the grid, traces its
 * contours, simplifies them, cuts them into triangles, merges those and shifts the result back to
 * the window's place. When there are too many points or holes, or Triangulate fails, it halves
 * each side longer than 4 and recurses, and windows of at most 4 by 4 fall back to Rectangles. The
 * steps depend on the winding set by TraceContours, since the sign of SignedArea is what tells
 * outlines from holes. From Triangulate on, vertices are copied unchanged, so MergeConvex can find
 * shared edges by exact comparison.
 */
#include "engine/platform/mask_outline.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace engine::outline {

namespace {

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }
// Positive for a left turn at b, negative for a right turn, zero when the path runs straight on or
// doubles back. The value is twice the signed area of the triangle: (0,0), (1,0), (1,1) gives 1.
float Turn(glm::vec2 a, glm::vec2 b, glm::vec2 c) { return Cross(b - a, c - b); }

// Right, up, left, down: adding 1 modulo 4 turns left, adding 3 turns right. Bit d of the edge
// masks in TraceContours stands for kDir[d], so the order must not change.
constexpr glm::ivec2 kDir[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

bool OnEdge(glm::vec2 p, int w, int h) { return p.x == 0 || p.y == 0 || p.x == static_cast<float>(w) || p.y == static_cast<float>(h); }

// Clamping t measures to the nearer end when p lies beyond the segment. A zero-length segment
// gives the distance to a, which Simplify needs when a single anchor makes a range start and end
// at the same point.
float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + t * ab));
}

// Marks the points strictly between i and j that must stay; the ends are the caller's to mark. The
// farthest point from the segment i–j is kept if it is more than tol away, and both halves are
// then treated alike. Since that point lies strictly inside the range, each call gets a shorter
// one and the recursion ends.
void DouglasPeucker(const std::vector<glm::vec2>& p, size_t i, size_t j, float tol, std::vector<bool>& keep) {
  if (j <= i + 1) return;
  float best = -1;
  size_t at = i;
  for (size_t k = i + 1; k < j; ++k) {
    const float d = SegmentDistance(p[k], p[i], p[j]);
    if (d > best) {
      best = d;
      at = k;
    }
  }
  if (best <= tol) return;
  keep[at] = true;
  DouglasPeucker(p, i, at, tol, keep);
  DouglasPeucker(p, at, j, tol, keep);
}

// Removes straight-through points and zero-width spikes.
void DropCollinear(Loop& loop) {
  bool changed = true;
  while (changed && loop.size() >= 3) {
    changed = false;
    for (size_t i = 0; i < loop.size() && loop.size() >= 3; ++i) {
      const size_t n = loop.size();
      const glm::vec2 a = loop[(i + n - 1) % n], b = loop[i], c = loop[(i + 1) % n];
      // A spike that doubles back has a zero turn as well, so this one test catches both. Removing
      // a point changes the turn at its neighbours, hence the repeated passes.
      if (a == b || std::abs(Turn(a, b, c)) < 1e-5f) {
        loop.erase(loop.begin() + static_cast<long>(i));
        changed = true;
        // Tests the point that moved into this place. At i = 0 the unsigned index wraps round and
        // the loop's ++i brings it back to 0.
        --i;
      }
    }
  }
  if (loop.size() < 3) loop.clear();
}

// Expects a, b, c counter-clockwise; points on the sides count as inside.
bool InTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

bool InsideLoop(glm::vec2 p, const Loop& loop) {
  bool in = false;
  for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    const glm::vec2 a = loop[i], b = loop[j];
    // Counts crossings of a ray to the right; an odd number means inside. Comparing one end with >
    // and the other with its opposite counts a shared vertex once and skips horizontal edges, so
    // the division never meets a zero height.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Joins `hole` (clockwise) into `poly` (counter-clockwise) through a cut from the hole's rightmost
// point to a point of `poly` it can see.
bool Bridge(Loop& poly, const Loop& hole) {
  size_t m = 0;
  for (size_t i = 1; i < hole.size(); ++i)
    if (hole[i].x > hole[m].x || (hole[i].x == hole[m].x && hole[i].y < hole[m].y)) m = i;
  const glm::vec2 M = hole[m];
  float hitX = INFINITY;
  size_t hitEdge = poly.size();
  const size_t n = poly.size();
  // Casts a ray to the right from M and keeps the nearest edge it meets.
  for (size_t i = 0; i < n; ++i) {
    const glm::vec2 a = poly[i], b = poly[(i + 1) % n];
    // Edges running upwards cross the ray from inside a counter-clockwise outline (and from
    // outside a clockwise hole already joined in).
    if (!(a.y <= M.y && b.y >= M.y) || a.y == b.y) continue;
    const float x = a.x + (M.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (x < M.x || x >= hitX) continue;
    hitX = x;
    hitEdge = i;
  }
  if (hitEdge == poly.size()) return false;
  const glm::vec2 a = poly[hitEdge], b = poly[(hitEdge + 1) % n];
  const glm::vec2 I(hitX, M.y);
  // The edge's end with the larger x is the first choice for the cut, as the triangle M, I, P then
  // lies to the right of M.
  size_t p = a.x > b.x ? hitEdge : (hitEdge + 1) % n;
  if (a == I) p = hitEdge;
  else if (b == I) p = (hitEdge + 1) % n;
  else {
    // A reflex point inside (M, I, P) would block the cut: take the one nearest in angle.
    const glm::vec2 P = poly[p];
    float bestTan = INFINITY, bestDist = INFINITY;
    for (size_t i = 0; i < n; ++i) {
      const glm::vec2 q = poly[i];
      if (i == p || q.x < M.x) continue;
      const glm::vec2 prev = poly[(i + n - 1) % n], next = poly[(i + 1) % n];
      if (Turn(prev, q, next) > 0) continue;
      // InTriangle needs counter-clockwise corners: with P above the ray that is M, I, P, below it
      // M, P, I.
      const bool inside = P.y >= M.y ? InTriangle(q, M, I, P) : InTriangle(q, M, P, I);
      if (!inside) continue;
      const float tan = std::abs(q.y - M.y) / std::max(q.x - M.x, 1e-9f);
      const float dist = glm::distance(q, M);
      if (tan < bestTan || (tan == bestTan && dist < bestDist)) {
        bestTan = tan;
        bestDist = dist;
        p = i;
      }
    }
  }
  Loop joined;
  // The cut is walked both ways, so poly[p] and the hole's point m each appear twice. An outline
  // of 4 points and a hole of 4 become one loop of 4 + 4 + 2 = 10.
  joined.reserve(poly.size() + hole.size() + 2);
  for (size_t i = 0; i <= p; ++i) joined.push_back(poly[i]);
  for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(m + k) % hole.size()]);
  for (size_t i = p; i < poly.size(); ++i) joined.push_back(poly[i]);
  poly = std::move(joined);
  return true;
}

// Ear clipping of a counter-clockwise polygon that may touch itself along cuts.
bool EarClip(const Loop& poly, std::vector<Triangle>& out) {
  const int n = static_cast<int>(poly.size());
  if (n < 3) return true;
  // The remaining polygon is a ring linked by index, so removing a corner leaves poly itself
  // untouched.
  std::vector<int> prev(n), next(n);
  for (int i = 0; i < n; ++i) {
    prev[i] = (i + n - 1) % n;
    next[i] = (i + 1) % n;
  }
  int left = n, cur = 0, stalled = 0;
  auto remove = [&](int i) {
    next[prev[i]] = next[i];
    prev[next[i]] = prev[i];
    --left;
  };
  while (left > 3) {
    const int ia = prev[cur], ic = next[cur];
    const glm::vec2 a = poly[ia], b = poly[cur], c = poly[ic];
    const float turn = Turn(a, b, c);
    // A flat corner that doubles back may be the end of a cut still in use, so it is dropped only
    // after more than a full round without progress.
    if (std::abs(turn) < 1e-6f && (a == b || b == c || glm::dot(b - a, c - b) >= 0 || stalled > left)) {
      // Straight through, or (once nothing else is left to clip) a flat spike: no area to lose.
      remove(cur);
      cur = ic;
      stalled = 0;
      continue;
    }
    bool ear = turn > 0;
    if (ear) {
      for (int k = next[ic]; k != ia; k = next[k]) {
        const glm::vec2 q = poly[k];
        // Cuts repeat points at the same position; such a twin of a corner would count as inside,
        // since InTriangle includes its border, and block the ear.
        if (q == a || q == b || q == c) continue;
        if (InTriangle(q, a, b, c)) {
          ear = false;
          break;
        }
      }
    }
    if (ear) {
      out.push_back({a, b, c});
      remove(cur);
      cur = ic;
      stalled = 0;
      continue;
    }
    cur = ic;
    // About two rounds without a removal mean no ear is left. Triangles already added to out stay
    // there, which is why Triangulate passes a list of its own.
    if (++stalled > 2 * left + 2) return false;
  }
  const glm::vec2 a = poly[prev[cur]], b = poly[cur], c = poly[next[cur]];
  if (Turn(a, b, c) > 0) out.push_back({a, b, c});
  return true;
}

}  // namespace

float SignedArea(const Loop& p) {
  float a = 0;
  // Shoelace sum: counter-clockwise loops come out positive, clockwise ones negative.
  for (size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
  return a * 0.5f;
}

std::vector<Loop> TraceContours(const Grid& g) {
  const int vw = g.w + 1, vh = g.h + 1;
  // Per lattice point: which outgoing boundary edges exist and which are traced already.
  std::vector<uint8_t> exists(static_cast<size_t>(vw) * vh, 0), used(exists.size(), 0);
  auto at = [vw](int x, int y) { return static_cast<size_t>(y) * vw + x; };
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      if (!g.At(x, y)) continue;
      // Each side of a solid cell with an empty neighbour becomes a directed edge, stored at its
      // starting point: bottom to the right, right side up, top to the left, left side down. This
      // keeps the solid on the left.
      if (!g.At(x, y - 1)) exists[at(x, y)] |= 1;
      if (!g.At(x + 1, y)) exists[at(x + 1, y)] |= 2;
      if (!g.At(x, y + 1)) exists[at(x + 1, y + 1)] |= 4;
      if (!g.At(x - 1, y)) exists[at(x, y + 1)] |= 8;
    }
  std::vector<Loop> loops;
  for (int sy = 0; sy < vh; ++sy)
    for (int sx = 0; sx < vw; ++sx) {
      const size_t s = at(sx, sy);
      // Where two cells touch at a corner, two edges leave the same point, so more than one loop
      // may start here.
      while (exists[s] & ~used[s]) {
        int d = 0;
        while (!((exists[s] & ~used[s]) >> d & 1)) ++d;
        Loop loop;
        glm::ivec2 v(sx, sy);
        for (;;) {
          used[at(v.x, v.y)] |= uint8_t(1u << d);
          const glm::ivec2 e = v + kDir[d];
          const glm::vec2 fv(v), fe(e);
          // Edges on the grid's border give both end points, others only their midpoint. A lone
          // cell inside the grid thus becomes a diamond of area 0.5, while a cell filling a 1 by 1
          // grid keeps its four corners.
          const bool border = (d % 2 == 0) ? (v.y == 0 || v.y == g.h) : (v.x == 0 || v.x == g.w);
          if (border) {
            if (loop.empty() || loop.back() != fv) loop.push_back(fv);
            loop.push_back(fe);
          } else {
            loop.push_back((fv + fe) * 0.5f);
          }
          v = e;
          // Left turn first: cells touching only at a corner stay apart.
          const uint8_t out = exists[at(v.x, v.y)];
          int nd = -1;
          for (int turn : {1, 0, 3})
            if (out >> ((d + turn) % 4) & 1) {
              nd = (d + turn) % 4;
              break;
            }
          // Meeting an edge that is already traced closes the loop.
          if (nd < 0 || (used[at(v.x, v.y)] >> nd & 1)) break;
          d = nd;
        }
        while (loop.size() > 1 && loop.back() == loop.front()) loop.pop_back();
        if (loop.size() >= 3) loops.push_back(std::move(loop));
      }
    }
  return loops;
}

Loop Simplify(const Loop& loop, float tolerance, int w, int h) {
  const size_t n = loop.size();
  if (n < 3) return {};
  std::vector<size_t> anchors;
  for (size_t i = 0; i < n; ++i)
    if (OnEdge(loop[i], w, h)) anchors.push_back(i);
  // Without a point on the border, the loop is cut at point 0 and the point farthest from it,
  // because Douglas–Peucker needs two fixed ends.
  if (anchors.empty()) {
    size_t far = 0;
    float best = -1;
    for (size_t i = 1; i < n; ++i)
      if (float d = glm::distance(loop[0], loop[i]); d > best) {
        best = d;
        far = i;
      }
    anchors = {0, far};
  }
  // Unrolled twice so a stretch between the last and the first anchor is one range.
  std::vector<glm::vec2> p(loop.begin(), loop.end());
  p.insert(p.end(), loop.begin(), loop.end());
  std::vector<bool> keep(p.size(), false);
  for (size_t k = 0; k < anchors.size(); ++k) {
    const size_t i = anchors[k];
    // The last stretch runs on into the second copy. With n = 10 and anchors 2 and 7 the ranges
    // are 2 to 7 and 7 to 12, and keep[11] later counts for point 1.
    const size_t j = k + 1 < anchors.size() ? anchors[k + 1] : anchors[0] + n;
    keep[i] = true;
    DouglasPeucker(p, i, j, tolerance, keep);
  }
  Loop out;
  for (size_t i = 0; i < n; ++i)
    if (keep[i] || keep[i + n]) out.push_back(loop[i]);
  DropCollinear(out);
  if (out.empty()) {
    // A speck smaller than the tolerance keeps its own outline rather than vanishing.
    out = loop;
    DropCollinear(out);
  }
  return out;
}

bool Triangulate(const std::vector<Loop>& loops, std::vector<Triangle>& out) {
  std::vector<size_t> outers, holes;
  for (size_t i = 0; i < loops.size(); ++i) {
    if (loops[i].size() < 3) continue;
    const float a = SignedArea(loops[i]);
    if (a > 0) outers.push_back(i);
    else if (a < 0) holes.push_back(i);
  }
  std::vector<std::vector<size_t>> holesOf(outers.size());
  for (size_t h : holes) {
    size_t best = outers.size();
    float bestArea = INFINITY;
    for (size_t k = 0; k < outers.size(); ++k) {
      const Loop& o = loops[outers[k]];
      const float area = SignedArea(o);
      // The smallest outline around the hole wins: a hole in an island that lies within a larger
      // outline's hole is inside both outlines but belongs to the island.
      if (area < bestArea && InsideLoop(loops[h][0], o)) {
        best = k;
        bestArea = area;
      }
    }
    if (best == outers.size()) return false;  // a hole outside every outline: the outlines cross
    holesOf[best].push_back(h);
  }
  // Filled apart from out, so that every early return leaves the caller's list unchanged.
  std::vector<Triangle> tris;
  double expected = 0, got = 0;
  for (size_t k = 0; k < outers.size(); ++k) {
    Loop poly = loops[outers[k]];
    expected += SignedArea(poly);
    auto& hs = holesOf[k];
    auto maxX = [&](size_t h) {
      float m = -INFINITY;
      for (auto q : loops[h]) m = std::max(m, q.x);
      return m;
    };
    // Bridge looks to the right, so holes reaching farthest right are joined first and are already
    // part of poly when a hole to their left casts its ray.
    std::sort(hs.begin(), hs.end(), [&](size_t a, size_t b) { return maxX(a) > maxX(b); });
    for (size_t h : hs) {
      // A hole's area is negative: an outline of 16 with a hole of 4 must yield triangles adding
      // up to 12, within 0.012.
      expected += SignedArea(loops[h]);
      if (!Bridge(poly, loops[h])) return false;
    }
    if (!EarClip(poly, tris)) return false;
  }
  for (auto& t : tris) got += 0.5 * Turn(t[0], t[1], t[2]);
  // Triangles that overlap or leave a gap show as a different area.
  if (std::abs(got - expected) > 1e-3 * std::max(1.0, std::abs(expected))) return false;
  out.insert(out.end(), tris.begin(), tris.end());
  return true;
}

std::vector<std::vector<glm::vec2>> MergeConvex(const std::vector<Triangle>& triangles, int maxVertices) {
  using Key = std::pair<std::pair<float, float>, std::pair<float, float>>;
  auto key = [](glm::vec2 a, glm::vec2 b) { return Key{{a.x, a.y}, {b.x, b.y}}; };
  std::vector<std::vector<glm::vec2>> polys;
  polys.reserve(triangles.size());
  for (auto& t : triangles) polys.push_back({t[0], t[1], t[2]});
  std::vector<bool> alive(polys.size(), true);
  // Maps each directed edge to its polygon. All polygons run counter-clockwise, so a neighbour
  // holds the shared edge in the opposite direction and is found under key(b, a).
  std::map<Key, size_t> owner;
  for (size_t i = 0; i < polys.size(); ++i)
    for (size_t k = 0; k < 3; ++k) owner[key(polys[i][k], polys[i][(k + 1) % 3])] = i;
  // Counts real turns only, so points along a straight side don't use up maxVertices. They stay in
  // the polygon while merging, because the neighbours' edges there still have to match.
  auto corners = [](const std::vector<glm::vec2>& p) {
    int c = 0;
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
      if (std::abs(Turn(p[(i + n - 1) % n], p[i], p[(i + 1) % n])) >= 1e-6f) ++c;
    return c;
  };
  auto convex = [](const std::vector<glm::vec2>& p) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
      if (Turn(p[(i + n - 1) % n], p[i], p[(i + 1) % n]) < -1e-6f) return false;
    return true;
  };
  for (size_t i = 0; i < polys.size(); ++i) {
    if (!alive[i]) continue;
    bool merged = true;
    while (merged) {
      merged = false;
      auto& P = polys[i];
      for (size_t e = 0; e < P.size() && !merged; ++e) {
        const glm::vec2 a = P[e], b = P[(e + 1) % P.size()];
        auto it = owner.find(key(b, a));
        if (it == owner.end() || it->second == i || !alive[it->second]) continue;
        const size_t j = it->second;
        const auto& Q = polys[j];
        const size_t qa = static_cast<size_t>(std::find(Q.begin(), Q.end(), a) - Q.begin());
        if (qa == Q.size()) continue;
        // P from b round to a, then Q from a round to b, without repeating a and b.
        std::vector<glm::vec2> m;
        for (size_t k = 0; k < P.size(); ++k) m.push_back(P[(e + 1 + k) % P.size()]);
        for (size_t k = 1; k + 1 < Q.size(); ++k) m.push_back(Q[(qa + k) % Q.size()]);
        if (!convex(m) || corners(m) > maxVertices) continue;
        alive[j] = false;
        // The old edges must go before the merged ones are entered: the shared edge no longer
        // exists, and Q's outer edges now belong to i.
        for (size_t k = 0; k < Q.size(); ++k) owner.erase(key(Q[k], Q[(k + 1) % Q.size()]));
        for (size_t k = 0; k < P.size(); ++k) owner.erase(key(P[k], P[(k + 1) % P.size()]));
        P = std::move(m);
        for (size_t k = 0; k < P.size(); ++k) owner[key(P[k], P[(k + 1) % P.size()])] = i;
        merged = true;
      }
    }
  }
  std::vector<std::vector<glm::vec2>> out;
  for (size_t i = 0; i < polys.size(); ++i) {
    if (!alive[i]) continue;
    Loop p = polys[i];
    DropCollinear(p);
    if (p.size() >= 3) out.push_back(std::move(p));
  }
  return out;
}

std::vector<std::vector<glm::vec2>> Rectangles(const Grid& g) {
  struct Run {
    int x0, x1, y0, y1;
  };
  std::vector<Run> open, done;
  for (int y = 0; y < g.h; ++y) {
    std::vector<Run> row;
    for (int x = 0; x < g.w;) {
      if (!g.At(x, y)) {
        ++x;
        continue;
      }
      int e = x;
      while (e < g.w && g.At(e, y)) ++e;
      row.push_back({x, e, y, y + 1});
      x = e;
    }
    std::vector<Run> next;
    for (auto& r : row) {
      // Open boxes all end at the bottom of this row, so a run with the same x0 and x1 extends one
      // without a gap. Those left unmatched are finished.
      auto it = std::find_if(open.begin(), open.end(), [&](const Run& o) { return o.x0 == r.x0 && o.x1 == r.x1; });
      if (it != open.end()) {
        Run grown = *it;
        grown.y1 = y + 1;
        open.erase(it);
        next.push_back(grown);
      } else {
        next.push_back(r);
      }
    }
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  std::vector<std::vector<glm::vec2>> out;
  for (auto& r : done)
    out.push_back({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}});
  return out;
}

namespace {

constexpr size_t kMaxLoopPoints = 400;  // beyond this ear clipping gets slow: split instead
constexpr size_t kMaxHoles = 24;

void Pieces(const Grid& g, int x0, int y0, int w, int h, float tolerance, int maxVertices,
            std::vector<std::vector<glm::vec2>>& out) {
  Grid sub;
  sub.w = w;
  sub.h = h;
  // Cells outside the copy count as empty, so the contour follows the window's border exactly and
  // adjacent windows meet there.
  sub.solid.resize(static_cast<size_t>(w) * h);
  bool any = false, all = true;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool s = g.At(x0 + x, y0 + y);
      sub.solid[static_cast<size_t>(y) * w + x] = s;
      any = any || s;
      all = all && s;
    }
  if (!any) return;
  const glm::vec2 at(static_cast<float>(x0), static_cast<float>(y0));
  if (all) {
    out.push_back({at, at + glm::vec2(w, 0), at + glm::vec2(w, h), at + glm::vec2(0, h)});
    return;
  }
  std::vector<Loop> loops;
  size_t points = 0, holes = 0;
  for (auto& loop : TraceContours(sub)) {
    auto simple = Simplify(loop, tolerance, w, h);
    if (simple.size() < 3) continue;
    points += simple.size();
    holes += SignedArea(simple) < 0;
    loops.push_back(std::move(simple));
  }
  std::vector<Triangle> triangles;
  // The limits apply to all loops of the window together and are checked first, sparing the cost
  // of Triangulate.
  if (points <= kMaxLoopPoints && holes <= kMaxHoles && Triangulate(loops, triangles)) {
    for (auto& piece : MergeConvex(triangles, maxVertices)) {
      for (auto& p : piece) p += at;
      out.push_back(std::move(piece));
    }
    return;
  }
  if (w <= 4 && h <= 4) {
    for (auto& box : Rectangles(sub)) {
      for (auto& p : box) p += at;
      out.push_back(std::move(box));
    }
    return;
  }
  // At least one side is longer than 4 here, so each call gets a smaller window. A 10 by 3 window
  // splits only in width, into two of 5 by 3.
  const int hw = w > 4 ? w / 2 : w, hh = h > 4 ? h / 2 : h;
  Pieces(g, x0, y0, hw, hh, tolerance, maxVertices, out);
  if (hw < w) Pieces(g, x0 + hw, y0, w - hw, hh, tolerance, maxVertices, out);
  if (hh < h) Pieces(g, x0, y0 + hh, hw, h - hh, tolerance, maxVertices, out);
  if (hw < w && hh < h) Pieces(g, x0 + hw, y0 + hh, w - hw, h - hh, tolerance, maxVertices, out);
}

}  // namespace

std::vector<std::vector<glm::vec2>> ConvexPieces(const Grid& grid, float tolerance, int maxVertices) {
  std::vector<std::vector<glm::vec2>> out;
  if (grid.w > 0 && grid.h > 0) Pieces(grid, 0, 0, grid.w, grid.h, tolerance, maxVertices, out);
  return out;
}

}  // namespace engine::outline
