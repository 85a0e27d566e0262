// Builds straight bridges on the game's own stage and piece templates (tools/bridge_span.h) and walks
// the hero's stand-in across each of them, reporting the peak reaction force of every hinge, the first
// hinge that broke and whether he crossed. The pieces follow their own rules (BuildObject, Point,
// BridgeController): nothing of the bridge is modelled here.
//
//   bridge_strength [--vel-iters N] [--pos-iters N] [--substeps N] [--walker-mass M] [--speed V]
//                   [--foot round|square] [--bank-step D] [--bank-gap D] [--spans A-B]
//                   [--pieces-pass-banks] [--verbose]
// Exit status 0 when the bridges play fair (every braced bridge and the single plank carry the hero,
// every bare span of two or more planks breaks), 1 otherwise.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "tools/bridge_span.h"

using namespace engine;
using bridge_span::BuildObject;

namespace {

struct Options {
  int velocityIterations = 8;
  int positionIterations = 3;
  int subSteps = 1;
  bridge_span::Options span;
  int minSpan = 1, maxSpan = 5;
  bool verbose = false;
};

struct Hinge {
  std::string name;
  Ref<HingeJoint2D> ref;
  const HingeJoint2D* joint = nullptr;  // identity only, for the break record
  float peak = 0;
  float limit = 0;  // break force before the last step (break handlers change it)
};

// Sits on every piece beside its BuildObject and notes the first hinge that breaks.
struct BreakRecorder : Behaviour {
  std::vector<Hinge>* hinges = nullptr;
  std::string* first = nullptr;
  double liveAt = 0;
  void OnJointBreak2D(Joint2D& joint) override {
    if (!first->empty()) return;
    std::string name = "?";
    float limit = joint.breakForce();
    for (auto& h : *hinges)
      if (h.joint == &joint) {
        name = h.name;
        limit = h.limit;
      }
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s@%.2fs(%.0f>%.0f)", name.c_str(), world().time().fixedTime - liveAt,
                  glm::length(joint.reactionForce()), limit);
    *first = buf;
  }
};

struct Result {
  int span;
  bool braced;
  bool crossed;
  std::string broke;
  std::vector<std::pair<std::string, float>> peaks;
};

Result Run(int n, bool braced, const Options& opt, bridge_span::Diagonals diagonals = bridge_span::Diagonals::None) {
  World w;
  auto& physics = w.GetSystem<PhysicsWorld2D>();
  physics.SetVelocityIterations(opt.velocityIterations);
  physics.SetPositionIterations(opt.positionIterations);
  physics.SetSubSteps(opt.subSteps);
  bridge_span::Span s = bridge_span::Build(w, n, braced, opt.span, diagonals);
  Result r{n, braced, false, "-", {}};
  if (!s.stage) {
    r.broke = "no stage";
    return r;
  }
  // Building: pieces kinematic, the hero standing.
  for (int i = 0; i < 10; ++i) w.Step(0.02f);
  bridge_span::GoLive(s);

  std::vector<Hinge> hinges;
  std::string first;
  auto note = [&](const std::vector<BuildObject*>& pieces, const char* letter) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      BuildObject* p = pieces[i];
      if (!p) continue;
      const std::string name = letter + std::to_string(i + 1);
      if (p->startJoint) hinges.push_back({name + "s", p->startJoint, p->startJoint.get()});
      if (p->endJoint) hinges.push_back({name + "e", p->endJoint, p->endJoint.get()});
    }
  };
  note(s.roads, "P");
  note(s.struts, "S");
  const double liveAt = w.time().fixedTime;
  for (auto* pieces : {&s.roads, &s.struts})
    for (BuildObject* p : *pieces)
      if (p) {
        auto* rec = p->gameObject().AddComponent<BreakRecorder>();
        rec->hinges = &hinges;
        rec->first = &first;
        rec->liveAt = liveAt;
      }

  const float finish = s.length + 1.0f;
  const float speed = std::max(opt.span.speed, 0.1f);
  // Time for the walk plus half again.
  const int steps = static_cast<int>((s.length + 2.0f) / speed / 0.02f * 1.5f) + 50;
  for (int step = 0; step < steps; ++step) {
    for (auto& h : hinges)
      if (h.ref) h.limit = h.ref->breakForce();
    w.Step(0.02f);
    for (auto& h : hinges)
      if (h.ref) h.peak = std::max(h.peak, glm::length(h.ref->reactionForce()));
    const glm::vec3 hero = s.hero->transform().position();
    if (opt.verbose && step % 10 == 0) {
      std::printf("  t=%.2f hero=(%.2f, %.2f)", w.time().fixedTime - liveAt, hero.x, hero.y);
      for (auto& h : hinges)
        if (h.ref) std::printf(" %s=%.0f", h.name.c_str(), glm::length(h.ref->reactionForce()));
      std::printf("\n");
    }
    if (s.gc->breaks > 0) break;
    if (hero.x > finish) {
      r.crossed = true;
      break;
    }
    if (hero.y < -4) break;
  }
  if (!first.empty()) r.broke = first;
  for (auto& h : hinges) r.peaks.emplace_back(h.name, h.peak);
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
    else if (Arg(i, argc, argv, "--walker-mass", v)) opt.span.walkerMass = std::strtof(v, nullptr);
    else if (Arg(i, argc, argv, "--speed", v)) opt.span.speed = std::strtof(v, nullptr);
    else if (Arg(i, argc, argv, "--bank-step", v)) opt.span.bankStep = std::strtof(v, nullptr);
    else if (Arg(i, argc, argv, "--bank-gap", v)) opt.span.bankGap = std::strtof(v, nullptr);
    else if (Arg(i, argc, argv, "--foot", v)) opt.span.roundFoot = std::strcmp(v, "square") != 0;
    else if (Arg(i, argc, argv, "--spans", v)) std::sscanf(v, "%d-%d", &opt.minSpan, &opt.maxSpan);
    else if (std::strcmp(argv[i], "--verbose") == 0) opt.verbose = true;
    else if (std::strcmp(argv[i], "--pieces-pass-banks") == 0) opt.span.piecesHitBanks = false;
    else {
      std::fprintf(stderr, "unknown option %s (see the comment at the top of tools/bridge_strength.cpp)\n", argv[i]);
      return 2;
    }
  }
  opt.minSpan = std::clamp(opt.minSpan, 1, 30);
  opt.maxSpan = std::clamp(opt.maxSpan, opt.minSpan, 30);
  SetLogToStderr(false);
  char gap[32] = "as the test stage";
  if (!std::isnan(opt.span.bankGap)) std::snprintf(gap, sizeof gap, "%.2f", opt.span.bankGap);
  std::printf("stage and pieces from the game's templates; velocity/position iterations %d/%d, sub-steps %d, "
              "walker %s at %.1f/s, %s foot, bank step %.2f, bank gap %s, pieces %s the banks\n",
              opt.velocityIterations, opt.positionIterations, opt.subSteps,
              opt.span.walkerMass > 0 ? std::to_string(static_cast<int>(opt.span.walkerMass)).c_str() : "of the stage's mass",
              opt.span.speed, opt.span.roundFoot ? "round" : "square", opt.span.bankStep, gap,
              opt.span.piecesHitBanks ? "meet" : "pass through");
  std::printf("%-5s %-7s %-8s %-28s %s\n", "span", "braced", "crossed", "first break (force>limit)",
              "peak reaction force per hinge (P = plank, S = strut; s = start, e = end)");
  int unfair = 0;
  for (int n = opt.minSpan; n <= opt.maxSpan; ++n) {
    for (bool braced : {true, false}) {
      if (n == 1 && !braced) continue;  // one plank has no inner joint to brace
      Result r = Run(n, braced, opt);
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
  // For level design, not part of the verdict: a 1-in-2 diagonal alone pushes the plank beside its
  // joint with about twice the joint's load; a pair from both sides cancels that push.
  std::printf("two planks braced by diagonal struts from anchors under the bank ends (for information):\n");
  for (auto d : {bridge_span::Diagonals::Pair, bridge_span::Diagonals::Single}) {
    Result r = Run(2, false, opt, d);
    std::string peaks;
    for (auto& [name, f] : r.peaks) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "%s %.0f  ", name.c_str(), f);
      peaks += buf;
    }
    std::printf("%-5d %-7s %-8s %-28s %s\n", 2, d == bridge_span::Diagonals::Pair ? "pair" : "single",
                r.crossed ? "yes" : "no", r.broke.c_str(), peaks.c_str());
  }
  return unfair == 0 ? 0 : 1;
}
