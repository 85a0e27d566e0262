// Builds the standard bridges with the engine's physics and walks a 40-mass hero across each of them,
// reporting the peak reaction force of every hinge, the first hinge that broke and whether he crossed.
//
//   bridge_strength [--vel-iters N] [--pos-iters N] [--substeps N] [--plank-height H] [--point-mass M]
//                   [--walker-mass M] [--speed V] [--foot round|square] [--bank-step D] [--bank-gap D]
//                   [--spans A-B]
//                   [--pieces-pass-banks] [--verbose]
// Exit status 0 when the bridges play fair (every braced bridge and the single plank carry the hero,
// every bare span of two or more planks breaks), 1 otherwise.
//
// The bridges follow the game's rules for going live: planks of mass 1 and 2 units long between two
// fixed anchors; points of mass 0.5 where plank ends meet; hinges at 1000 to anchors (both hinges of a
// plank that touches an anchor) and at braced points, 100 at road-only points; a braced bridge has a
// vertical strut (mass 1) under every inner point, hinged to a fixed anchor one unit below. While the
// bridge stands, a piece turned more than 25 degrees from its start gets hinges of 10, a vertical
// strut is turned back upright each step, a strut's broken hinge weakens its other hinge to 10 and
// leaves a point that has become road-only with hinges of 1. A broken road hinge loses the stage.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

using namespace engine;

namespace {

constexpr int kPieceLayer = 8, kGroundLayer = 10, kHeroLayer = 11;

struct Options {
  int velocityIterations = 8;
  int positionIterations = 3;
  int subSteps = 1;
  float plankHeight = 0.2f;
  float pointMass = 0.5f;
  float walkerMass = 40;
  float speed = 2;
  float bankStep = 0;  // how far the bank tops lie below the road surface
  float bankGap = 0.1f;  // how far the bank edges stand back from the anchors (as in the stage templates)
  bool roundFoot = true;
  bool piecesHitBanks = true;  // as the game's layer matrix has it
  int minSpan = 1, maxSpan = 5;
  bool verbose = false;
};

struct Hinge;
struct Point {
  glm::vec2 key;
  Rigidbody2D* rb = nullptr;
  std::vector<Hinge*> hinges;
  bool hasConnection = false;  // a strut meets here
};

struct Hinge {
  std::string name;
  HingeJoint2D* joint = nullptr;
  Ref<HingeJoint2D> ref;
  Point* point = nullptr;  // null: an anchor
  float peak = 0;
  bool broken = false;
  double brokeAt = -1;
  float forceAtBreak = 0;
  float limitAtBreak = 0;
};

struct Run;

// The rules a piece follows while the bridge stands.
struct Piece : Behaviour {
  Run* run = nullptr;
  bool road = true;
  bool vertical = false;
  float rootRotation = 0;
  Hinge* start = nullptr;
  Hinge* end = nullptr;
  void FixedUpdate() override;
  void OnJointBreak2D(Joint2D& joint) override;
};

struct Hero : Behaviour {
  float speed = 2;
  bool walking = false;
  void FixedUpdate() override {
    if (!walking) return;
    auto* rb = GetComponent<Rigidbody2D>();
    rb->SetVelocity({speed, rb->velocity().y});
  }
};

struct Run {
  bool live = false;
  bool lost = false;
  double liveAt = 0;
  std::string firstBreak;
  std::vector<std::unique_ptr<Hinge>> hinges;
  std::vector<std::unique_ptr<Point>> points;
  World* world = nullptr;

  double Now() const { return world->time().fixedTime - liveAt; }
  void SetAll(Point* p, float force) {
    for (Hinge* h : p->hinges)
      if (h->ref) h->ref->SetBreakForce(force);
  }
};

void Piece::FixedUpdate() {
  if (!run->live || run->lost) return;
  auto* rb = GetComponent<Rigidbody2D>();
  if (vertical) {
    float r = rb->rotation();
    if (r != 0) {
      // Angle-aware step towards 90 degrees with factor 80 x dt, clamped to 1.
      float t = std::min(1.0f, 80.0f * Time::deltaTime());
      float d = std::fmod(90.0f - r + 540.0f, 360.0f) - 180.0f;
      rb->MoveRotation(r + d * t);
    }
  }
  if (std::abs(rb->rotation() - rootRotation) > 25) {
    for (Hinge* h : {start, end})
      if (h && h->ref) h->ref->SetBreakForce(10);
  }
}

void Piece::OnJointBreak2D(Joint2D& joint) {
  Hinge* h = start && start->joint == &joint ? start : end && end->joint == &joint ? end : nullptr;
  if (!h) return;
  h->broken = true;
  h->brokeAt = run->Now();
  h->forceAtBreak = glm::length(joint.reactionForce());
  h->limitAtBreak = joint.breakForce();
  if (run->firstBreak.empty()) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s@%.2fs(%.0f>%.0f)", h->name.c_str(), h->brokeAt, h->forceAtBreak,
                  h->limitAtBreak);
    run->firstBreak = buf;
  }
  if (road) {
    run->lost = true;
    for (Hinge* o : {start, end})
      if (o && o->ref) o->ref->SetBreakForce(0);
    return;
  }
  Hinge* other = h == start ? end : start;
  if (other && other->ref) other->ref->SetBreakForce(10);
  if (Point* p = h->point) {
    std::erase(p->hinges, h);
    p->hasConnection = false;
    for (Hinge* o : p->hinges)
      if (o->name[0] == 'S') p->hasConnection = true;
    if (!p->hasConnection) run->SetAll(p, 1);
  }
}

struct Result {
  int span;
  bool braced;
  bool crossed;
  std::string broke;
  std::vector<std::pair<std::string, float>> peaks;
  float heroX;
};

Rigidbody2D* Anchor(World& w, glm::vec2 at) {
  auto* o = w.CreateObject("Anchor");
  o->transform().SetPosition({at, 0});
  auto* rb = o->AddComponent<Rigidbody2D>();
  rb->SetBodyType(RigidbodyType2D::Static);
  return rb;
}

Result Build(int n, bool braced, const Options& opt) {
  World w;
  auto& physics = w.GetSystem<PhysicsWorld2D>();
  physics.SetVelocityIterations(opt.velocityIterations);
  physics.SetPositionIterations(opt.positionIterations);
  physics.SetSubSteps(opt.subSteps);
  // Pieces pass through each other, as the stage sets it up; they meet the hero and the banks.
  physics.IgnoreLayerCollision(kPieceLayer, kPieceLayer, true);
  physics.IgnoreLayerCollision(kPieceLayer, kGroundLayer, !opt.piecesHitBanks);
  Run run;
  run.world = &w;

  const float top = opt.plankHeight * 0.5f;  // road surface; banks are flush with it
  const float len = 2.0f * n;
  for (float x : {-8.0f - opt.bankGap, len + 8.0f + opt.bankGap}) {
    auto* bank = w.CreateObject("Bank");
    bank->SetLayer(kGroundLayer);
    bank->transform().SetPosition({x, top - opt.bankStep - 2.0f, 0});
    bank->AddComponent<BoxCollider2D>()->SetSize({16, 4});
  }
  Rigidbody2D* left = Anchor(w, {0, 0});
  Rigidbody2D* right = Anchor(w, {len, 0});
  std::map<int, Point*> points;
  for (int i = 1; i < n; ++i) {
    auto p = std::make_unique<Point>();
    p->key = {2.0f * i, 0};
    auto* o = w.CreateObject("Point");
    o->transform().SetPosition({p->key, 0});
    p->rb = o->AddComponent<Rigidbody2D>();
    p->rb->SetMass(opt.pointMass);
    points[i] = p.get();
    run.points.push_back(std::move(p));
  }
  std::vector<Piece*> pieces;
  auto hinge = [&](SceneObject* obj, Piece* piece, const std::string& name, glm::vec2 localAnchor, Point* p,
                   Rigidbody2D* anchor) {
    auto* j = obj->AddComponent<HingeJoint2D>();
    j->SetConnectedBody(p ? p->rb : anchor);
    j->SetAnchor(localAnchor);
    auto h = std::make_unique<Hinge>();
    h->name = name;
    h->joint = j;
    h->ref = Ref<HingeJoint2D>(j);
    h->point = p;
    if (p) p->hinges.push_back(h.get());
    j->SetBreakForce(1000);
    Hinge* raw = h.get();
    run.hinges.push_back(std::move(h));
    (void)piece;
    return raw;
  };
  for (int i = 0; i < n; ++i) {
    auto* o = w.CreateObject("Plank" + std::to_string(i + 1));
    o->SetLayer(kPieceLayer);
    o->transform().SetPosition({2.0f * i + 1, 0, 0});
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    o->AddComponent<BoxCollider2D>()->SetSize({2, opt.plankHeight});
    auto* piece = o->AddComponent<Piece>();
    piece->run = &run;
    const std::string name = "P" + std::to_string(i + 1);
    piece->start = hinge(o, piece, name + "s", {-1, 0}, i > 0 ? points[i] : nullptr, i > 0 ? nullptr : left);
    piece->end = hinge(o, piece, name + "e", {1, 0}, i + 1 < n ? points[i + 1] : nullptr, i + 1 < n ? nullptr : right);
    pieces.push_back(piece);
  }
  if (braced) {
    for (int i = 1; i < n; ++i) {
      Rigidbody2D* low = Anchor(w, {2.0f * i, -1});
      auto* o = w.CreateObject("Strut" + std::to_string(i));
      o->SetLayer(kPieceLayer);
      o->transform().SetPosition({2.0f * i, -0.5f, 0});
      o->transform().SetEulerAngles({0, 0, 90});
      auto* rb = o->AddComponent<Rigidbody2D>();
      rb->SetBodyType(RigidbodyType2D::Kinematic);
      o->AddComponent<BoxCollider2D>()->SetSize({1, opt.plankHeight});
      auto* piece = o->AddComponent<Piece>();
      piece->run = &run;
      piece->road = false;
      piece->vertical = true;
      const std::string name = "S" + std::to_string(i);
      // Turned by 90 degrees, local +x points up: the start (top, at the point) is local (0.5, 0).
      piece->start = hinge(o, piece, name + "s", {0.5f, 0}, points[i], nullptr);
      piece->end = hinge(o, piece, name + "e", {-0.5f, 0}, nullptr, low);
      points[i]->hasConnection = true;
      pieces.push_back(piece);
    }
  }
  auto* heroObj = w.CreateObject("Hero");
  heroObj->SetLayer(kHeroLayer);
  heroObj->SetTag("Player");
  const float heroHeight = 1.6f, heroWidth = 0.6f;
  heroObj->transform().SetPosition({-1.0f, top + heroHeight * 0.5f + 0.01f, 0});
  auto* heroRb = heroObj->AddComponent<Rigidbody2D>();
  heroRb->SetMass(opt.walkerMass);
  heroRb->SetFreezeRotation(true);
  if (opt.roundFoot) {
    heroObj->AddComponent<CapsuleCollider2D>()->SetSize({heroWidth, heroHeight});
  } else {
    heroObj->AddComponent<BoxCollider2D>()->SetSize({heroWidth, heroHeight});
  }
  auto* hero = heroObj->AddComponent<Hero>();
  hero->speed = opt.speed;

  // Building: pieces kinematic, the hero standing.
  for (int i = 0; i < 10; ++i) w.Step(0.02f);

  // Going live: dynamic pieces, their hinges by the rules, then the hero walks.
  for (Piece* p : pieces) {
    auto* rb = p->GetComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    rb->SetMass(1);
    p->rootRotation = rb->rotation();
    for (Hinge* h : {p->start, p->end}) h->ref->SetBreakForce(1000);
  }
  for (auto& pt : run.points)
    if (!pt->hasConnection) run.SetAll(pt.get(), 100);
  run.live = true;
  run.liveAt = w.time().fixedTime;
  hero->walking = true;

  Result r{n, braced, false, "", {}, 0};
  const float finish = len + 1.0f;
  // Time for the walk plus half again.
  const int steps = static_cast<int>((len + 2.0f) / std::max(opt.speed, 0.1f) / 0.02f * 1.5f) + 50;
  for (int step = 0; step < steps; ++step) {
    w.Step(0.02f);
    for (auto& h : run.hinges)
      if (h->ref) h->peak = std::max(h->peak, glm::length(h->ref->reactionForce()));
    if (opt.verbose && step % 10 == 0) {
      std::printf("  t=%.2f hero=(%.2f, %.2f)", run.Now(), heroObj->transform().position().x,
                  heroObj->transform().position().y);
      for (auto& h : run.hinges)
        if (h->ref) std::printf(" %s=%.0f", h->name.c_str(), glm::length(h->ref->reactionForce()));
      std::printf("\n");
    }
    if (run.lost) break;
    if (heroObj->transform().position().x > finish) {
      r.crossed = true;
      break;
    }
    if (heroObj->transform().position().y < -4) break;
  }
  r.heroX = heroObj->transform().position().x;
  r.broke = run.firstBreak.empty() ? "-" : run.firstBreak;
  for (auto& h : run.hinges) r.peaks.emplace_back(h->name, h->peak);
  return r;
}

bool Arg(int& i, int argc, char** argv, const char* name, const char*& value) {
  if (std::strcmp(argv[i], name) != 0) return false;
  if (i + 1 >= argc) {
    std::fprintf(stderr, "%s needs a value\n", name);
    std::exit(2);
  }
  value = argv[++i];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const char* v = nullptr;
    if (Arg(i, argc, argv, "--vel-iters", v)) opt.velocityIterations = std::atoi(v);
    else if (Arg(i, argc, argv, "--pos-iters", v)) opt.positionIterations = std::atoi(v);
    else if (Arg(i, argc, argv, "--substeps", v)) opt.subSteps = std::atoi(v);
    else if (Arg(i, argc, argv, "--plank-height", v)) opt.plankHeight = std::strtof(v, nullptr);
    else if (Arg(i, argc, argv, "--point-mass", v)) opt.pointMass = std::strtof(v, nullptr);
    else if (Arg(i, argc, argv, "--walker-mass", v)) opt.walkerMass = std::strtof(v, nullptr);
    else if (Arg(i, argc, argv, "--speed", v)) opt.speed = std::strtof(v, nullptr);
    else if (Arg(i, argc, argv, "--bank-step", v)) opt.bankStep = std::strtof(v, nullptr);
    else if (Arg(i, argc, argv, "--bank-gap", v)) opt.bankGap = std::strtof(v, nullptr);
    else if (Arg(i, argc, argv, "--foot", v)) opt.roundFoot = std::strcmp(v, "square") != 0;
    else if (Arg(i, argc, argv, "--spans", v)) std::sscanf(v, "%d-%d", &opt.minSpan, &opt.maxSpan);
    else if (std::strcmp(argv[i], "--verbose") == 0) opt.verbose = true;
    else if (std::strcmp(argv[i], "--pieces-pass-banks") == 0) opt.piecesHitBanks = false;
    else {
      std::fprintf(stderr, "unknown option %s (see the comment at the top of tools/bridge_strength.cpp)\n", argv[i]);
      return 2;
    }
  }
  SetLogToStderr(false);
  std::printf("velocity/position iterations %d/%d, sub-steps %d, plank height %.2f, point mass %.2f, walker %.0f at "
              "%.1f/s, %s foot, bank step %.2f, bank gap %.2f, pieces %s the banks\n",
              opt.velocityIterations, opt.positionIterations, opt.subSteps, opt.plankHeight, opt.pointMass,
              opt.walkerMass, opt.speed, opt.roundFoot ? "round" : "square", opt.bankStep, opt.bankGap,
              opt.piecesHitBanks ? "meet" : "pass through");
  std::printf("%-5s %-7s %-8s %-28s %s\n", "span", "braced", "crossed", "first break (force>limit)",
              "peak reaction force per hinge (P = plank, S = strut; s = start, e = end)");
  int unfair = 0;
  for (int n = opt.minSpan; n <= opt.maxSpan; ++n) {
    for (bool braced : {true, false}) {
      if (n == 1 && !braced) continue;  // one plank has no inner joint to brace
      Result r = Build(n, braced, opt);
      std::string peaks;
      for (auto& [name, f] : r.peaks) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%s %.0f  ", name.c_str(), f);
        peaks += buf;
      }
      std::printf("%-5d %-7s %-8s %-28s %s\n", r.span, r.braced ? "yes" : "no", r.crossed ? "yes" : "no",
                  r.broke.c_str(), peaks.c_str());
      // A braced bridge (or a single plank) must carry the hero; a bare span of several planks must not.
      const bool shouldHold = r.braced || r.span == 1;
      if (shouldHold != r.crossed) ++unfair;
    }
  }
  std::printf("%s\n", unfair == 0 ? "fair: every braced bridge held and every bare span broke"
                                  : "UNFAIR: see the rows above");
  return unfair == 0 ? 0 : 1;
}
