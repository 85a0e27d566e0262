// Per-step rules of the pieces: righting, levelling, tilt weakening, stress markers; fixed stacks;
// the hinge-break handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bridge_test_util.h"
#include "engine/core/log.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/buildobjects/rope_bridge.h"

using namespace bridge_test;
using Spanfolk::Gameplay::BuildObjects::Balloon;
using Spanfolk::Gameplay::BuildObjects::LerpAngle;

namespace {
// A piece from its template, free in space and started.
BuildObject* Loose(engine::World& w, const char* templ, glm::vec2 at) {
  engine::SceneObject* tpl = engine::Resources::Load(templ);
  engine::SceneObject* obj = w.Instantiate(*tpl, glm::vec3(at, 0), tpl->transform().localEulerAngles());
  // One step starts the piece, so what a test sets afterwards is not overwritten by its start.
  Steps(w, 1);
  return obj->GetComponent<BuildObject>();
}

// Adds a hinge with no connected body, which pins the piece to the world at that local point. The
// caller must still store it in startJoint or endJoint for the piece's rules to see it.
engine::HingeJoint2D* HingeToWorld(BuildObject& piece, glm::vec2 localAnchor) {
  auto* h = piece.gameObject().AddComponent<engine::HingeJoint2D>();
  h->SetAnchor(localAnchor);
  return h;
}

// Stands in for the audio manager and keeps each requested sound with its second argument, in call
// order.
class RecordingAudio : public Spanfolk::Gameplay::AudioManager {
 public:
  std::vector<std::pair<Spanfolk::Gameplay::SoundID, float>> played;
  void PlaySound(Spanfolk::Gameplay::SoundID id, float m) override { played.emplace_back(id, m); }
};
}  // namespace

// From 350 to 10 the short way is +20, so half of it gives 360, and from 10 to 350 it is -20,
// giving 0. Results are not wrapped back into one turn. Factors 1.6 and -1 act as 1 and 0,
// returning the target and the start angle.
TEST(PieceRules, LerpAngleTakesTheShortWayAndClampsItsFactor) {
  EXPECT_FLOAT_EQ(LerpAngle(60, 90, 1.6f), 90);
  EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.5f), 360);
  EXPECT_FLOAT_EQ(LerpAngle(10, 350, 0.5f), 0);
  EXPECT_FLOAT_EQ(LerpAngle(10, 0, 0.02f), 9.8f);
  EXPECT_FLOAT_EQ(LerpAngle(10, 0, -1), 10);
}

// A single step takes the strut from 60 all the way to its root rotation of 90, while a rotation
// of exactly 0 is left alone.
TEST(PieceRules, VerticalStrutIsTurnedUprightUnlessAtExactlyZero) {
  engine::World w;
  BuildObject* tilted = Loose(w, "ConnectionVertical", {20, 5});
  BuildObject* flat = Loose(w, "ConnectionVertical", {24, 5});
  EXPECT_EQ(tilted->rootRotation, 90);
  tilted->rb->SetRotation(60);
  flat->rb->SetRotation(0);
  Steps(w, 1);
  EXPECT_NEAR(tilted->rb->rotation(), 90, 1e-3);
  EXPECT_EQ(flat->rb->rotation(), 0);
}

// At 20 degrees both hinges keep their 1000; at 30 the next step lowers them to 10. The limits are
// set by hand here because a loose piece was never joined to a stage.
TEST(PieceRules, TiltBeyond25DegreesWeakensBothHinges) {
  engine::World w;
  BuildObject* piece = Loose(w, "RoadHorizontal", {20, 5});
  piece->startJoint = HingeToWorld(*piece, {-1, 0});
  piece->endJoint = HingeToWorld(*piece, {1, 0});
  piece->startJoint->SetBreakForce(1000);
  piece->endJoint->SetBreakForce(1000);
  piece->rb->SetRotation(20);
  Steps(w, 1);
  EXPECT_EQ(Force(piece->startJoint), 1000);
  piece->rb->SetRotation(30);
  Steps(w, 1);
  EXPECT_EQ(Force(piece->startJoint), 10);
  EXPECT_EQ(Force(piece->endJoint), 10);
}

TEST(PieceRules, CarriedPieceFreezesWhenTiltedAndEasesBackEveryTenthOfASecond) {
  engine::World w;
  BuildObject* piece = Loose(w, "RoadHorizontal", {20, 5});
  piece->hasBalloon = true;
  piece->rb->SetRotation(10);
  Steps(w, 1);
  EXPECT_TRUE(piece->rb->freezeRotation());
  EXPECT_FLOAT_EQ(piece->rb->rotation(), 10);
  // With the step above this makes five of 0.02 s. Easing from 10 towards 0 by a factor of 0.02
  // then gives 9.8.
  Steps(w, 4);  // the fifth step uses up the 0.1 s countdown
  EXPECT_NEAR(piece->rb->rotation(), 9.8f, 1e-4);
  // The countdown is full again, ready for the next easing.
  EXPECT_FLOAT_EQ(piece->timeStep, 0.1f);
  // A tilt of 4 is small enough for the piece to be released from its frozen rotation.
  piece->rb->SetRotation(4);
  Steps(w, 1);
  EXPECT_FALSE(piece->rb->freezeRotation());
}

TEST(PieceRules, StressMarkerAlphaFollowsTheSquaredLoadRatioAboveATenth) {
  // A plank held at its centre by its start hinge carries exactly its weight there.
  const float weight = 9.81f;
  // Alpha is load over break force, squared. A hinge twice as strong as its load gives 1/4 and
  // three times gives 1/9, but four times gives 1/16, which is below a tenth and so shows nothing.
  struct Case {
    float breakForceOverLoad;
    float alpha;
  } cases[] = {{2, 0.25f}, {3, 1.0f / 9}, {4, 0.0f}};
  for (auto c : cases) {
    SCOPED_TRACE(c.breakForceOverLoad);
    engine::World w;
    BuildObject* piece = Loose(w, "RoadHorizontal", {20, 5});
    ASSERT_EQ(piece->colorBreakStart->color.a, 0);
    // The body has to be dynamic for gravity to pull on the hinge.
    piece->rb->SetIsKinematic(false);
    piece->startJoint = HingeToWorld(*piece, {0, 0});
    piece->startJoint->SetBreakForce(c.breakForceOverLoad * weight);
    // Gives the hinge's reaction force time to settle before it is read.
    Steps(w, 10);
    // Checks the premise of the table: the expected alphas hold only if the hinge really carries
    // the assumed weight.
    EXPECT_NEAR(glm::length(piece->startJoint->reactionForce()), weight, 0.05f);
    EXPECT_NEAR(piece->colorBreakStart->color.a, c.alpha, 0.01f);
    EXPECT_EQ(piece->colorBreakStart->color.r, 1);  // colour kept
  }
}

// Fixing records the stack size of that moment, here 2. Growing to 3 drops the fixed state and its
// sprite, and returning to 2 brings both back without fixing again, because the recorded size is
// kept.
TEST(PieceRules, FixedBalloonStackIsFixedOnlyUpToItsFixedSize) {
  engine::World w;
  auto* balloon = dynamic_cast<Balloon*>(Loose(w, "Balloon", {20, 5}));
  ASSERT_NE(balloon, nullptr);
  auto* own = balloon->GetComponent<engine::SpriteRenderer>();
  balloon->SetTotalBody(2);
  EXPECT_FALSE(balloon->isFixed());
  balloon->SetIsFixed(true);
  EXPECT_TRUE(balloon->hasBeenFixed);
  EXPECT_EQ(balloon->fixedTotalBody, 2);
  EXPECT_EQ(own->sprite, balloon->fixedBody);
  balloon->SetTotalBody(3);
  EXPECT_FALSE(balloon->isFixed());
  EXPECT_EQ(own->sprite, balloon->originalBody);
  balloon->SetTotalBody(2);
  EXPECT_TRUE(balloon->isFixed());
  EXPECT_EQ(own->sprite, balloon->fixedBody);
}

TEST(PieceRules, RoadHingeBreakLosesTheStageOnceAndFreesOnlyTheFirstPlank) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  CountingController* gc = PublishController(w, stage);
  BuildObject* r1 = Place(w, *stage, "RoadHorizontal", {0, 0});
  BuildObject* r2 = Place(w, *stage, "RoadHorizontal", {2, 0});
  BuildObject* r3 = Place(w, *stage, "RoadHorizontal", {4, 0});
  // Belongs to no piece, so it matches neither end of the plank and the handler must ignore it.
  engine::HingeJoint2D unrelated;
  r1->OnJointBreak2D(unrelated);
  EXPECT_FALSE(gc->bridgeBreak());
  // Calls the handler directly instead of overloading the hinge, so only the handler's own effects
  // are seen. The hinge at the other end drops to 0.
  r1->OnJointBreak2D(*r1->startJoint);
  EXPECT_TRUE(gc->bridgeBreak());
  EXPECT_EQ(gc->breaks, 1);
  EXPECT_EQ(Force(r1->endJoint), 0);
  // The stage is already lost by now, so this second break neither counts again nor frees the
  // other end of its plank.
  r3->OnJointBreak2D(*r3->endJoint);
  EXPECT_EQ(gc->breaks, 1);
  EXPECT_EQ(Force(r3->startJoint), 1000);
  EXPECT_EQ(Force(r2->startJoint), 1000);
}

TEST(PieceRules, StrutHingeBreakWeakensItsOtherEndAndReleasesARoadOnlyPoint) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  BuildObject* r1 = Place(w, *stage, "RoadHorizontal", {0, 0});
  BuildObject* r2 = Place(w, *stage, "RoadHorizontal", {2, 0});
  BuildObject* strut = Place(w, *stage, "ConnectionVertical", {2, 0});
  // Both roads and the strut meet at this point. The strut is what keeps it connected: once it
  // leaves, only the two roads remain.
  Point* p = stage->allPoints.Get({2, 0}).get();
  engine::HingeJoint2D unrelated;
  strut->OnJointBreak2D(unrelated);  // not one of its ends: ignored
  EXPECT_EQ(Force(strut->endJoint), 1000);

  strut->OnJointBreak2D(*strut->startJoint);
  EXPECT_EQ(Force(strut->endJoint), 10);
  EXPECT_EQ(p->connectedObject.size(), 2u);
  EXPECT_FALSE(p->hasConnection);
  // Only the road ends that meet at the released point are lowered to 1.
  EXPECT_EQ(Force(r1->endJoint), 1);
  EXPECT_EQ(Force(r2->startJoint), 1);
}

TEST(PieceRules, RoadCreaksOnlyUnderThePlayer) {
  engine::World w;
  auto* audio = w.CreateObject("Audio")->AddComponent<RecordingAudio>();
  Loose(w, "RoadHorizontal", {20, 5});
  // Drops a box of side 0.5 onto the plank from 0.25 above its top. Both boxes share a layer, so
  // only the tag tells them apart.
  auto drop = [&](const char* tag, float x) {
    auto* box = w.CreateObject("Box");
    box->SetTag(tag);
    box->SetLayer(11);
    box->transform().SetPosition({x, 5.6f, 0});
    box->AddComponent<engine::Rigidbody2D>();
    box->AddComponent<engine::BoxCollider2D>()->SetSize({0.5f, 0.5f});
  };
  drop("Untagged", 20.5f);
  Steps(w, 30);
  EXPECT_TRUE(audio->played.empty());
  // Lands on the other half of the plank, clear of the first box. Thirty steps are 0.6 s, ample
  // for so short a fall.
  drop("Player", 19.5f);
  Steps(w, 30);
  ASSERT_EQ(audio->played.size(), 1u);
  EXPECT_EQ(audio->played[0].first, Spanfolk::Gameplay::SoundID::WOOD_CREEK);
  EXPECT_EQ(audio->played[0].second, 2);
}

TEST(PieceRules, RopeHangsBetweenItsEndsInEvenSegments) {
  engine::World w;
  auto* start = w.CreateObject("Start");
  start->transform().SetPosition({20, 5, 0});
  auto* end = w.CreateObject("End");
  end->transform().SetPosition({20, 3.5f, 0});
  auto* ropeObj = w.CreateObject("Rope");
  auto* line = ropeObj->AddComponent<engine::LineRenderer>();
  auto* rope = ropeObj->AddComponent<RopeBridge>();
  rope->StartPoint = start;
  rope->EndPoint = end;
  rope->ropeSegLen = 0.16f;  // 9 segments of 0.16 reach 1.44: the rope is pulled almost straight
  Steps(w, 60);
  ASSERT_EQ(rope->ropeSegments.size(), 10u);
  // The first point is exact because each round pins it and then moves only its neighbour.
  EXPECT_EQ(rope->ropeSegments.front().posNow, glm::vec2(20, 5));
  // The last point is pinned at the start of a round, but the correction of the last pair then
  // pulls it away again. The ends are 1.5 apart and the rope reaches 1.44, so some gap remains.
  EXPECT_NEAR(glm::distance(rope->ropeSegments.back().posNow, glm::vec2(20, 3.5f)), 0, 0.1f);
  for (size_t i = 1; i < rope->ropeSegments.size(); ++i)
    EXPECT_NEAR(glm::distance(rope->ropeSegments[i].posNow, rope->ropeSegments[i - 1].posNow), 0.16f, 0.03f);
  EXPECT_EQ(line->positionCount(), 10);
  EXPECT_EQ(line->startWidth, 0.05f);
  EXPECT_EQ(glm::vec2(line->GetPosition(0)), glm::vec2(20, 5));
}

// The rope relaxes each segment towards its length along the segment: pulled in when too long, pushed
// out when too short. A plain reading of that rule, stepped beside the rope, must agree with it within
// float noise, for a rope held at both ends while one end swings and for one hanging free.
TEST(PieceRules, RopeFollowsTheRelaxationRuleWithEitherEndFree) {
  // An independent model of the rope: each point's present and previous position, plus the segment
  // length. Speed is not stored but is the difference between the two positions.
  struct Reference {
    std::vector<glm::vec2> now, old;
    float len;
    // Moves the points first and then restores the lengths. A null end is simply not pinned.
    void Step(float dt, const glm::vec2* start, const glm::vec2* end) {
      // Point 0 is skipped, since it hangs from the start and does not move by itself.
      for (size_t i = 1; i < now.size(); ++i) {
        const glm::vec2 v = now[i] - old[i];
        old[i] = now[i];
        // Gravity adds dt itself to each step's displacement, so 0.02 down per step, not a term in
        // dt squared.
        now[i] += v + glm::vec2(0, -dt);
      }
      // Correcting one pair disturbs its neighbours, so the pass is repeated, and the ends are
      // pinned anew each round because the last one undid them.
      for (int round = 0; round < 50; ++round) {
        if (start) now.front() = *start;
        if (end) now.back() = *end;
        for (size_t i = 0; i + 1 < now.size(); ++i) {
          const float d = glm::distance(now[i], now[i + 1]);
          // Two points on top of each other have no direction, and normalizing a zero vector would
          // give NaN.
          if (!(d > 1e-5f)) continue;
          const glm::vec2 in = glm::normalize(now[i] - now[i + 1]);
          // Both branches equal in * (d - len), so a negative stretch pushes the points apart.
          const glm::vec2 c = d > len ? in * (d - len) : -in * (len - d);
          if (i > 0) {
            now[i] -= c * 0.5f;
            now[i + 1] += c * 0.5f;
          } else {
            // The first point is held, so its neighbour takes the whole correction.
            now[i + 1] += c;
          }
        }
      }
    }
  };
  for (bool heldAtBothEnds : {true, false}) {
    SCOPED_TRACE(heldAtBothEnds ? "held at both ends" : "free end");
    engine::World w;
    auto* start = w.CreateObject("Start");
    start->transform().SetPosition({2, 5, 0});
    auto* end = w.CreateObject("End");
    end->transform().SetPosition({3, 4, 0});
    auto* ropeObj = w.CreateObject("Rope");
    ropeObj->AddComponent<engine::LineRenderer>();
    auto* rope = ropeObj->AddComponent<RopeBridge>();
    rope->StartPoint = start;
    if (heldAtBothEnds) rope->EndPoint = end;
    rope->ropeSegLen = 0.2f;
    // The segments are created in this first step. Copying them only afterwards, previous
    // positions included, gives the model the same state and speed as the rope.
    Steps(w, 1);
    ASSERT_EQ(rope->ropeSegments.size(), 10u);
    Reference ref;
    ref.len = 0.2f;
    for (const auto& seg : rope->ropeSegments) {
      ref.now.push_back(seg.posNow);
      ref.old.push_back(seg.posOld);
    }
    // The largest distance between any rope point and its counterpart over the whole run, so a
    // brief divergence is caught too.
    float worst = 0;
    for (int step = 0; step < 150; ++step) {
      // The far end swings: the rope is stretched, then slack.
      end->transform().SetPosition({3 + std::sin(step * 0.1f), 4 + 0.5f * std::cos(step * 0.07f), 0});
      // Read after the end has moved, so the model is pinned to the same places as the rope in
      // this step.
      const glm::vec2 s(start->transform().position()), e(end->transform().position());
      Steps(w, 1);
      ref.Step(0.02f, &s, heldAtBothEnds ? &e : nullptr);
      for (size_t i = 0; i < ref.now.size(); ++i)
        worst = std::max(worst, glm::distance(rope->ropeSegments[i].posNow, ref.now[i]));
    }
    EXPECT_LT(worst, 1e-3f);
    // Only the free rope can keep its segment lengths here; with both ends held, the swing forces
    // them to stretch.
    if (!heldAtBothEnds)
      for (size_t i = 1; i < ref.now.size(); ++i)
        EXPECT_NEAR(glm::distance(rope->ropeSegments[i].posNow, rope->ropeSegments[i - 1].posNow), 0.2f, 0.01f);
  }
}

// The rope relaxes several rounds at once, each two segments behind the one before; the points must
// come out exactly as from one round after another, for ropes short and long, taut and swinging.
TEST(PieceRules, RopeRoundsRelaxedTogetherMatchOneRoundAfterAnotherToTheBit) {
  struct Case {
    int segments;
    float length;
  };
  // Two points form a single pair, the shortest rope there is. At the first end position, 1.65
  // away, the first three cases are too short to reach, with 0.5, 0.6 and 1.44, and the last two
  // hang slack, with 1.8 and 2.0.
  for (const Case c : {Case{2, 0.5f}, Case{3, 0.3f}, Case{10, 0.16f}, Case{10, 0.2f}, Case{41, 0.05f}}) {
    SCOPED_TRACE(testing::Message() << c.segments << " segments of " << c.length);
    engine::World w;
    auto* start = w.CreateObject("Start");
    start->transform().SetPosition({0, 0, 0});
    auto* end = w.CreateObject("End");
    end->transform().SetPosition({0.4f, 1.6f, 0});
    auto* ropeObj = w.CreateObject("Rope");
    ropeObj->AddComponent<engine::LineRenderer>();
    auto* rope = ropeObj->AddComponent<RopeBridge>();
    rope->StartPoint = start;
    rope->EndPoint = end;
    rope->segmentLength = c.segments;
    rope->ropeSegLen = c.length;
    Steps(w, 1);
    ASSERT_EQ(rope->ropeSegments.size(), static_cast<size_t>(c.segments));
    // Copied after the first step, when the segments exist, so both sides start from identical
    // bits.
    std::vector<RopeBridge::RopeSegment> ref = rope->ropeSegments;
    for (int step = 0; step < 120; ++step) {
      end->transform().SetPosition({0.4f + 0.6f * std::sin(step * 0.13f), 1.6f + 0.3f * std::cos(step * 0.05f), 0});
      const glm::vec2 s(start->transform().position()), e(end->transform().position());
      Steps(w, 1);
      for (size_t i = 1; i < ref.size(); ++i) {
        const glm::vec2 v = ref[i].posNow - ref[i].posOld;
        ref[i].posOld = ref[i].posNow;
        ref[i].posNow += v + glm::vec2(0, -1) * 0.02f;
      }
      // The plain order to be matched: each round finishes every pair before the next round
      // begins.
      for (int round = 0; round < 50; ++round) {
        ref.front().posNow = s;
        ref.back().posNow = e;
        for (size_t i = 0; i + 1 < ref.size(); ++i) {
          glm::vec2& a = ref[i].posNow;
          glm::vec2& b = ref[i + 1].posNow;
          const glm::vec2 ab = a - b;
          const float d = std::sqrt(ab.x * ab.x + ab.y * ab.y);
          if (!(d > 1e-5f)) continue;
          // The form of this arithmetic matters. An expression that is equal on paper may round
          // differently, and the comparison below allows no tolerance.
          const glm::vec2 k = ab * ((d - c.length) / d);
          if (i > 0) {
            a -= k * 0.5f;
            b += k * 0.5f;
          } else {
            b += k;
          }
        }
      }
      for (size_t i = 0; i < ref.size(); ++i) {
        // Stops at the first mismatch, since every later step would inherit it. The previous
        // positions are compared too, because they carry the speed into the next step.
        ASSERT_EQ(rope->ropeSegments[i].posNow, ref[i].posNow) << "step " << step << ", point " << i;
        ASSERT_EQ(rope->ropeSegments[i].posOld, ref[i].posOld) << "step " << step << ", point " << i;
      }
    }
  }
}

// A negative, zero or huge count falls back to 10 points, so the count never sizes the rope
// unchecked.
TEST(PieceRules, RopeSegmentCountFromDataIsBounded) {
  for (int count : {-5, 0, 1000000000}) {
    SCOPED_TRACE(count);
    engine::World w;
    auto* start = w.CreateObject("Start");
    auto* ropeObj = w.CreateObject("Rope");
    ropeObj->AddComponent<engine::LineRenderer>();
    auto* rope = ropeObj->AddComponent<RopeBridge>();
    rope->StartPoint = start;
    rope->segmentLength = count;
    // Capture must begin before the first step, where the count is read. Two steps run, yet the
    // message may appear only once.
    engine::LogCapture log;
    Steps(w, 2);
    EXPECT_EQ(rope->ropeSegments.size(), 10u);
    EXPECT_EQ(log.Count("segmentLength"), 1u);
  }
}
