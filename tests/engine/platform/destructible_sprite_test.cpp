// Destructible sprites: stamping in the four paint modes, sampling through, chunk colliders that
// follow the mask under real Box2D, refusing bad stamps and masks, templates and drawing.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <limits>

#include "../physics/physics_test_util.h"
#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/destructible_sprite.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "support/render_fixture.h"
#include "test_support.h"

using namespace engine;
using physics_test::Recorder;
using physics_test::Steps;

namespace {

// The circle has radius 64 in a 128 × 128 view box, so it touches all four edges. A stamp's size
// is therefore the hole's diameter in world units: size {1, 1} digs a hole of radius 0.5.
constexpr const char* kCircle = "Stamps/Circle";
// A layer index, not a bit mask: queries and StampAll need it shifted, as in 1 << kSandLayer.
constexpr int kSandLayer = 12;

// GoogleTest builds a fresh fixture for each test, so stamps, logs and objects of one test never
// reach the next. The constructor writes the sprites and stamps first, because the helpers refer
// to them by name.
class DestructibleTest : public ::testing::Test {
 protected:
  DestructibleTest() {
    assets.Write("Resources/Sprites/Sand.svg", test_support::FlatSvg(128, 128, "#c89650"));
    // Left half at 40 % opacity, right half opaque.
    assets.Write("Resources/Sprites/Soft.svg",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128"><rect width="64" height="128" )"
                 R"(fill="#c89650" fill-opacity="0.4"/><rect x="64" width="64" height="128" fill="#c89650"/></svg>)");
    assets.Write("Resources/Stamps/Circle.svg",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128"><circle cx="64" cy="64" r="64" fill="#fff"/></svg>)");
    assets.Write("Resources/Stamps/Square.svg", test_support::FlatSvg(128, 128, "#ffffff"));
  }

  // A sand block of `size` world units at 32 pixels per unit, chunks of 64 pixels (2 units).
  DestructibleSprite* Sand(glm::vec2 at, glm::vec2 size = {8, 4}, int layer = kSandLayer,
                           const std::string& sprite = "Sprites/Sand", const std::string& name = "Sand") {
    auto* obj = world.CreateObject(name);
    // The object stays inactive until its fields are set, because the mask is built from them on
    // activation. Activating first would build it from the component's defaults.
    obj->SetActive(false);
    obj->SetLayer(layer);
    obj->transform().SetPosition({at, 0});
    auto* s = obj->AddComponent<DestructibleSprite>();
    s->sprite = sprite;
    s->size = size;
    obj->SetActive(true);
    return s;
  }

  // Drops a light round body with its centre at `at`. At rest its centre sits one radius above the
  // ground, which is why the tests expect heights such as surface + 0.2.
  SceneObject* Coin(glm::vec2 at, float radius = 0.2f, const std::string& name = "Coin") {
    auto* obj = world.CreateObject(name);
    obj->transform().SetPosition({at, 0});
    obj->AddComponent<Rigidbody2D>()->SetMass(0.1f);
    obj->AddComponent<CircleCollider2D>()->SetRadius(radius);
    return obj;
  }

  // Digs a line of round holes of `diameter` from `from` to `to`, a stamp every quarter unit.
  void Dig(DestructibleSprite* s, glm::vec2 from, glm::vec2 to, float diameter = 1) {
    // The count is truncated, so the spacing can stretch a little beyond a quarter: 3.7 units give
    // 14 steps of about 0.264. The minimum of 1 keeps the division by n valid when both ends
    // coincide or lie close together.
    const int n = std::max(1, static_cast<int>(glm::distance(from, to) / 0.25f));
    // The loop includes both ends, so n steps make n + 1 stamps. The hole reaches half a diameter
    // beyond `to`: ending at y = -0.5 with diameter 1 puts the floor at y = -1.
    for (int i = 0; i <= n; ++i) s->Paint(PaintMode::Cut, kCircle, {glm::mix(from, to, i / float(n)), {diameter, diameter}, 0});
  }

  // Members are destroyed in reverse order, so the world and its sprites go before the assets they
  // were loaded from. Keep `assets` declared first.
  test_support::TempAssets assets;
  World world;
};

}  // namespace

TEST_F(DestructibleTest, MaskComesFromTheSpriteAndCoversItsSizeCentredOnTheObject) {
  auto* s = Sand({10, 5});
  ASSERT_TRUE(s->hasMask());
  // 8 × 4 units at 32 pixels per unit make 256 × 128 pixels. Chunks of 64 pixels split that into 4
  // × 2, hence 8.
  EXPECT_EQ(s->maskWidth(), 256);
  EXPECT_EQ(s->maskHeight(), 128);
  EXPECT_EQ(s->chunkCount(), 8);
  EXPECT_EQ(s->SampleAlpha({10, 5}), 255);
  // The block is centred on (10, 5) and spans x 6..14 and y 3..7, so this point is just inside the
  // corner and x = 14.1 is just past the edge.
  EXPECT_EQ(s->SampleAlpha({13.9f, 6.9f}), 255);
  EXPECT_EQ(s->SampleAlpha({14.1f, 5}), 0);  // outside
  auto* soft = Sand({0, 0}, {8, 4}, kSandLayer, "Sprites/Soft");
  // An opacity of 0.4 gives 0.4 · 255 = 102. The square picture is stretched over the 8 × 4 block,
  // so its soft half covers x -4..0. The tolerance allows for rasterizer rounding.
  EXPECT_NEAR(soft->SampleAlpha({-2, 0}), 102, 2);
  EXPECT_EQ(soft->SampleAlpha({2, 0}), 255);
}

TEST_F(DestructibleTest, CutThenHealWithTheSameStampRestoresTheMaskExactly) {
  auto* s = Sand({0, 0}, {8, 4}, kSandLayer, "Sprites/Soft");  // partial alpha too, for the heal cap
  const auto before = s->mask();
  // An off-centre, unequal, turned stamp puts partly covered pixels all along its rim. Those are
  // the ones a rounding difference between cutting and healing would leave altered.
  const StampPlacement where{{0.1f, 0.3f}, {2.5f, 1.5f}, 30};
  const int cut = s->Paint(PaintMode::Cut, kCircle, where);
  // Paint returns the number of pixels changed. At 32 pixels per unit the half axes are 40 and 24
  // pixels, about 3016 in area, so the bound asks for only half of that.
  EXPECT_GT(cut, 1500);  // about π·40·24 pixels
  EXPECT_NE(s->mask(), before);
  EXPECT_EQ(s->SampleAlpha({0.1f, 0.3f}), 0);
  // Equal counts, together with the equal mask below, show that healing changed exactly the pixels
  // the cut had changed and no others.
  EXPECT_EQ(s->Paint(PaintMode::Heal, kCircle, where), cut);
  EXPECT_EQ(s->mask(), before);
  // Healing an intact sprite changes nothing: never beyond the original alpha.
  EXPECT_EQ(s->Paint(PaintMode::Heal, kCircle, where), 0);
  EXPECT_EQ(s->mask(), before);
}

TEST_F(DestructibleTest, PaintModesLowerAlphaByTheirRule) {
  struct Case {
    PaintMode mode;
    glm::vec4 color;
    int after;  // at the stamp's centre, from 255
  };
  // Subtract removes alpha in proportion to the colour's alpha: 0.5 takes 255 to about 127, and 0
  // takes nothing. SubtractInverseColor removes more the darker the colour: black takes
  // everything, white nothing and mid grey half. The check allows 1 either way because 127.5 may
  // round up or down.
  const Case cases[] = {
      {PaintMode::Cut, {1, 1, 1, 1}, 0},
      {PaintMode::Cut, {0, 0, 0, 0.2f}, 0},  // colour plays no part in a cut
      {PaintMode::Subtract, {1, 1, 1, 0.5f}, 127},
      {PaintMode::Subtract, {1, 1, 1, 0}, 255},
      {PaintMode::SubtractInverseColor, {0, 0, 0, 1}, 0},
      {PaintMode::SubtractInverseColor, {1, 1, 1, 1}, 255},
      {PaintMode::SubtractInverseColor, {0.5f, 0.5f, 0.5f, 1}, 127},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Blocks are 8 units wide, so a step of 20 gives each case an untouched block that overlaps no
    // earlier one.
    x += 20;
    auto* s = Sand({x, 0});
    s->Paint(c.mode, "Stamps/Square", {{x, 0}, {1, 1}, 0}, c.color);
    EXPECT_NEAR(s->SampleAlpha({x, 0}), c.after, 1);
    // The stamp reaches only 0.5 to either side, while the block reaches 4, so this point is still
    // sand.
    EXPECT_EQ(s->SampleAlpha({x + 1, 0}), 255);  // outside the stamp
  }
}

TEST_F(DestructibleTest, StampFollowsItsAngleAndSize) {
  auto* s = Sand({0, 0});
  // A 3 × 0.5 bar turned a quarter: tall and thin.
  s->Paint(PaintMode::Cut, "Stamps/Square", {{1, 0}, {3, 0.5f}, 90});
  // Turned, the bar covers x 0.75..1.25 and y -1.5..1.5; unturned it would cover x -0.5..2.5 and y
  // -0.25..0.25. All four points would give the opposite answer if the angle were ignored.
  EXPECT_EQ(s->SampleAlpha({1, 1.3f}), 0);
  EXPECT_EQ(s->SampleAlpha({1, -1.3f}), 0);
  EXPECT_EQ(s->SampleAlpha({1.5f, 0}), 255);
  EXPECT_EQ(s->SampleAlpha({0.5f, 0}), 255);
}

TEST_F(DestructibleTest, SampleThroughFindsTheFirstSpriteAtOrAboveTheThreshold) {
  // Both blocks cover the same area. Whatever the names suggest, the one created first is searched
  // first, so Back wins wherever both qualify.
  auto* back = Sand({0, 0}, {8, 4}, kSandLayer, "Sprites/Sand", "Back");
  auto* front = Sand({0, 0}, {8, 4}, kSandLayer, "Sprites/Soft", "Front");  // 102 on its left half
  // Had this call cut anything, Back would have alpha 0 at (-2, 0) and the first case below would
  // fail.
  Destructible::StampAll(PaintMode::Cut, kCircle, {{-2, 0}, {1, 1}, 0}, {1, 1, 1, 1}, 0);  // no layer: nothing
  struct Case {
    glm::vec2 point;
    int threshold;
    DestructibleSprite* want;
  };
  // SampleAlpha gives 0 outside a sprite, which would satisfy a threshold of 0 by comparison
  // alone. The last case therefore needs lying on the sprite to be a condition of its own.
  const Case cases[] = {
      {{-2, 0}, 127, back},  // the soft half of the first is below 127
      {{-2, 0}, 100, back},  // the first sprite in order wins once it qualifies
      {{2, 0}, 127, back},
      {{9, 0}, 127, nullptr},
      {{9, 0}, 0, nullptr},  // off every sprite, even at 0
  };
  for (const Case& c : cases) EXPECT_EQ(Destructible::SampleThrough(c.point, c.threshold), c.want);
  back->Paint(PaintMode::Cut, kCircle, {{-2, 0}, {1, 1}, 0});
  // With Back cut through, only Front's 102 is left here: too little for 127, enough for 100.
  EXPECT_EQ(Destructible::SampleThrough({-2, 0}, 127), nullptr);
  EXPECT_EQ(Destructible::SampleThrough({-2, 0}, 100), front);
  // An inactive object drops out of the search, although its mask still holds 102 at this point.
  front->gameObject().SetActive(false);
  EXPECT_EQ(Destructible::SampleThrough({-2, 0}, 100), nullptr);
}

TEST_F(DestructibleTest, StampAllPaintsOnlySpritesOnTheGivenLayers) {
  auto* a = Sand({0, 0}, {8, 4}, 12, "Sprites/Sand", "A");
  auto* b = Sand({0, 0}, {8, 4}, 13, "Sprites/Sand", "B");
  auto* c = Sand({0, 0}, {8, 4}, 14, "Sprites/Sand", "C");
  // StampAll returns the number of sprites changed, where Paint returns pixels. Bits 12 and 14 are
  // set and 13 is not, so A and C are cut and B stays whole, giving 2.
  EXPECT_EQ(Destructible::StampAll(PaintMode::Cut, kCircle, {{0, 0}, {1, 1}, 0}, {1, 1, 1, 1}, (1 << 12) | (1 << 14)), 2);
  EXPECT_EQ(a->SampleAlpha({0, 0}), 0);
  EXPECT_EQ(b->SampleAlpha({0, 0}), 255);
  EXPECT_EQ(c->SampleAlpha({0, 0}), 0);
  // A stamp that misses every sprite changes none.
  EXPECT_EQ(Destructible::StampAll(PaintMode::Cut, kCircle, {{50, 0}, {1, 1}, 0}, {1, 1, 1, 1}, -1), 0);
}

TEST_F(DestructibleTest, BadStampsAreRefusedWithOneLineAndChangeNothing) {
  auto* s = Sand({0, 0});
  // A second sprite in reach makes StampAll's log count meaningful: a check made once per sprite
  // would write two lines instead of one.
  Sand({0, 0}, {8, 4}, kSandLayer, "Sprites/Sand", "Second");
  const auto before = s->mask();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::string shape;
    StampPlacement where;
    const char* line;
  };
  // The two oversized stamps meet different checks. A size of 1e7 is refused as such, while 500
  // units is refused for its span in the mask, 500 · 32 = 16000 pixels a side.
  const Case cases[] = {
      {"size 0", kCircle, {{0, 0}, {0, 0}, 0}, "must be positive"},
      {"size 0 on one side", kCircle, {{0, 0}, {1, 0}, 0}, "must be positive"},
      {"negative size", kCircle, {{0, 0}, {-1, 1}, 0}, "must be positive"},
      {"NaN size", kCircle, {{0, 0}, {nan, 1}, 0}, "must be positive"},
      {"infinite size", kCircle, {{0, 0}, {inf, inf}, 0}, "must be positive"},
      {"NaN position", kCircle, {{nan, 0}, {1, 1}, 0}, "not finite"},
      {"NaN angle", kCircle, {{0, 0}, {1, 1}, nan}, "not finite"},
      {"enormous", kCircle, {{0, 0}, {1e7f, 1e7f}, 0}, "beyond"},
      {"larger than the mask may take", kCircle, {{0, 0}, {500, 500}, 0}, "spans more than"},
      {"unknown shape", "Stamps/Nowhere", {{0, 0}, {1, 1}, 0}, "not a readable sprite"},
      {"no shape", "", {{0, 0}, {1, 1}, 0}, "not a readable sprite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Each capture lives in its own block, so its count covers a single call.
      LogCapture log;
      EXPECT_EQ(s->Paint(PaintMode::Cut, c.shape, c.where), 0);
      EXPECT_EQ(log.entries().size(), 1u) << log.Joined();
      EXPECT_TRUE(log.Contains(LogType::Error, c.line)) << log.Joined();
    }
    {
      LogCapture log;  // one line for the call, however many sprites it would reach
      EXPECT_EQ(Destructible::StampAll(PaintMode::Cut, c.shape, c.where, {1, 1, 1, 1}, -1), 0);
      EXPECT_EQ(log.entries().size(), 1u) << log.Joined();
    }
    EXPECT_EQ(s->mask(), before);
  }
  LogCapture log;
  // The enumerators end at 3, so 7 can only come from a cast or bad data. It must be refused, not
  // treated as one of the modes.
  EXPECT_EQ(s->Paint(static_cast<PaintMode>(7), kCircle, {{0, 0}, {1, 1}, 0}), 0);
  EXPECT_TRUE(log.Contains(LogType::Error, "unknown paint mode"));
  // A stamp beside the sprite is no error: it just changes nothing.
  LogCapture quiet;
  // A miss returns 0 just as a refusal does, so only the log tells the two apart.
  EXPECT_EQ(s->Paint(PaintMode::Cut, kCircle, {{20, 20}, {1, 1}, 0}), 0);
  EXPECT_TRUE(quiet.entries().empty());
}

TEST_F(DestructibleTest, BadMasksAreRefusedWithOneLineAndTheGameGoesOn) {
  struct Case {
    const char* name;
    glm::vec2 size;
    float pixelsPerUnit;
    const char* line;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first two cases break the limits in different ways at 32 pixels per unit. 200 × 2 units is
  // only 6400 × 64 pixels but has a long side; 100 × 100 has shorter sides of 3200 but 10,240,000
  // pixels in all.
  const Case cases[] = {
      {"over the side limit", {200, 2}, 32, "beyond the limit"},
      {"over the pixel limit", {100, 100}, 32, "beyond the limit"},
      {"zero size", {0, 4}, 32, "must be positive"},
      {"NaN size", {nan, 4}, 32, "must be positive"},
      {"zero resolution", {4, 4}, 0, "must be positive"},
      {"NaN resolution", {4, 4}, nan, "must be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto* obj = world.CreateObject(c.name);
    obj->SetActive(false);
    auto* s = obj->AddComponent<DestructibleSprite>();
    s->sprite = "Sprites/Sand";
    s->size = c.size;
    s->pixelsPerUnit = c.pixelsPerUnit;
    obj->SetActive(true);
    EXPECT_EQ(log.entries().size(), 1u) << log.Joined();
    EXPECT_TRUE(log.Contains(LogType::Error, c.line)) << log.Joined();
    EXPECT_FALSE(s->hasMask());
    EXPECT_EQ(s->chunkCount(), 0);
    EXPECT_TRUE(obj->GetComponents<DestructibleChunkCollider2D>().empty());
    // A sprite without a mask stays callable: painting changes 0 pixels and sampling reads 0, so
    // callers need not test hasMask first.
    EXPECT_EQ(s->Paint(PaintMode::Cut, kCircle, {{0, 0}, {1, 1}, 0}), 0);
    EXPECT_EQ(s->SampleAlpha({0, 0}), 0);
    // Objects from earlier cases stay in the world, so these steps run with all the refused
    // sprites so far.
    Steps(world, 2);
  }
}

TEST_F(DestructibleTest, ACoinFallsThroughADugHoleAndOneBesideItRestsOnTheSand) {
  auto* s = Sand({0, 0});  // top surface at y = 2
  Dig(s, {0, 2.5f}, {0, -0.5f});  // a shaft 1 wide down to y = -1
  auto* through = Coin({0, 4});
  // The shaft spans x -0.5..0.5, so this coin lands well clear of it on the untouched top.
  auto* resting = Coin({2.5f, 4});
  Steps(world, 200);
  // The lowest stamp is centred at y = -0.5 with radius 0.5, so the floor is at -1 and the coin's
  // centre rests near -0.8. The floor is a rounded outline, hence looser tolerances than for the
  // flat top.
  EXPECT_NEAR(through->transform().position().y, -1 + 0.2f, 0.08f);
  EXPECT_NEAR(through->transform().position().x, 0, 0.3f);
  EXPECT_NEAR(resting->transform().position().y, 2 + 0.2f, 0.05f);
  EXPECT_LT(glm::length(through->GetComponent<Rigidbody2D>()->velocity()), 0.05f);
}

TEST_F(DestructibleTest, ABallRollingAcrossChunkSeamsNeverSinks) {
  auto* s = Sand({0, 0}, {16, 2});  // chunk seams every 2 units along a surface at y = 1
  // Damaged and healed chunks have rebuilt outlines at the seams too.
  s->Paint(PaintMode::Cut, kCircle, {{-2, 1}, {1.5f, 1.5f}, 0});
  // The stamp spans x -2.75..-1.25 and so straddles the seam at x = -2: the chunks on both sides
  // are rebuilt by the cut and again by the heal.
  s->Paint(PaintMode::Heal, kCircle, {{-2, 1}, {1.5f, 1.5f}, 0});
  for (float speed : {2.0f, 8.0f, 20.0f}) {
    SCOPED_TRACE(speed);
    auto* ball = Coin({-7.5f, 1.25f}, 0.25f, "Ball");
    // The centre starts at the surface plus the radius, 1 + 0.25, so the ball rolls from the first
    // step instead of dropping.
    ball->GetComponent<Rigidbody2D>()->SetVelocity({speed, 0});
    float lowest = 10;
    // Stopping at x = 7.5 keeps the block's end at x = 8 out of the measurement, since falling off
    // there would look like sinking. The step limit ends the loop if the ball gets stuck.
    for (int i = 0; i < 600 && ball->transform().position().x < 7.5f; ++i) {
      Steps(world, 1);
      lowest = std::min(lowest, ball->transform().position().y);
    }
    EXPECT_GT(ball->transform().position().x, 4);
    // The allowed 0.03 units is just under one mask pixel, 1/32 = 0.03125. Passing x = 4 above
    // means the ball has crossed six seams, from -6 to 4.
    EXPECT_GT(lowest, 1 + 0.25f - 0.03f);
    // The ball is removed at once so that the next, faster one does not run into it.
    world.DestroyImmediate(ball);
  }
}

TEST_F(DestructibleTest, AFastCoinDoesNotPassAThinWall) {
  auto* s = Sand({0, 0}, {8, 4});
  // Leave a wall 3 pixels thick (about 0.1 unit) between two dug rooms.
  s->Paint(PaintMode::Cut, "Stamps/Square", {{-1.05f, 0}, {2, 3}, 0});
  s->Paint(PaintMode::Cut, "Stamps/Square", {{1.05f, 0}, {2, 3}, 0});
  // The rooms end at x = -0.05 and x = 0.05. The wall must still be solid here, or the test would
  // say nothing about tunnelling.
  ASSERT_EQ(s->SampleAlpha({0, 0}), 255);
  world.GetSystem<PhysicsWorld2D>().SetGravity({0, 0});
  auto* coin = Coin({-1.5f, 0}, 0.1f);
  // At 60 units a second the coin covers the wall's 0.1 unit in 1/600 s. With a longer step,
  // comparing only start and end positions could miss the wall altogether.
  coin->GetComponent<Rigidbody2D>()->SetVelocity({60, 0});
  Steps(world, 50);
  EXPECT_LT(coin->transform().position().x, 0);
}

TEST_F(DestructibleTest, AStampRebuildsOnlyTheChunksItChangedAndContactsElsewhereStay) {
  auto* s = Sand({0, 0});  // 4 × 2 chunks of 2 units
  // The box's underside starts exactly on the surface at y = 2, and it spans x -3.5..-2.5, wholly
  // above the top left chunk.
  auto* box = physics_test::Box(world, "Box", {-3, 2.5f}, {1, 1}, RigidbodyType2D::Dynamic);
  auto* rec = box->AddComponent<Recorder>();
  Steps(world, 60);
  ASSERT_EQ(rec->Count("CollisionEnter"), 1);
  const float restY = box->transform().position().y;
  // The collision's other object is the sprite's own object.
  EXPECT_EQ(rec->log.front().other, "Sand");
  // Mark every chunk's fixtures: a rebuilt chunk gets fresh ones without the mark.
  for (int i = 0; i < s->chunkCount(); ++i)
    for (b2Fixture* f : s->chunkCollider(i)->fixtures()) f->SetFriction(0.123f);
  // A hole in the top right chunk only (x 2..4, y 0..2).
  EXPECT_GT(s->Paint(PaintMode::Cut, kCircle, {{3, 1}, {1, 1}, 0}), 0);
  // Chunks are numbered along the top row first: x -4..-2 is 0 and x 2..4 is 3.
  EXPECT_EQ(s->lastRebuiltChunks(), std::vector<int>{3});
  for (int i = 0; i < s->chunkCount(); ++i) {
    ASSERT_FALSE(s->chunkCollider(i)->fixtures().empty());
    // Exact float comparison is right here, because the mark is read back as it was stored and
    // never computed.
    EXPECT_EQ(s->chunkCollider(i)->fixtures()[0]->GetFriction() == 0.123f, i != 3) << "chunk " << i;
  }
  // Dropping the first landing's events makes the counts below cover only the steps after the
  // stamp.
  rec->Clear();
  Steps(world, 10);
  EXPECT_EQ(rec->Count("CollisionExit"), 0);
  EXPECT_EQ(rec->Count("CollisionEnter"), 0);
  EXPECT_GT(rec->Count("CollisionStay"), 0);
  EXPECT_NEAR(box->transform().position().y, restY, 1e-4f);
  // A hole in the chunk under the box, away from it: that chunk is rebuilt and the contact goes on.
  EXPECT_GT(s->Paint(PaintMode::Cut, kCircle, {{-3.5f, 0.3f}, {0.5f, 0.5f}, 0}), 0);
  // The hole spans x -3.75..-3.25 and y 0.05..0.55, so it stays inside chunk 0 and does not cross
  // the border at y = 0.
  EXPECT_EQ(s->lastRebuiltChunks(), std::vector<int>{0});
  rec->Clear();
  Steps(world, 10);
  EXPECT_EQ(rec->Count("CollisionExit"), 0);
  EXPECT_EQ(rec->Count("CollisionEnter"), 0);
  EXPECT_NEAR(box->transform().position().y, restY, 1e-3f);
  // A partial subtract that leaves the alpha above the threshold rebuilds nothing.
  EXPECT_GT(s->Paint(PaintMode::Subtract, kCircle, {{-1, -1}, {1, 1}, 0}, {1, 1, 1, 0.3f}), 0);
  // Pixels did change, 255 falling to about 178, but the solid outline did not. The list describes
  // the latest stamp only, or it would still hold chunk 0.
  EXPECT_TRUE(s->lastRebuiltChunks().empty());
}

TEST_F(DestructibleTest, ChunkCollidersAnswerQueriesOnTheSpritesLayer) {
  auto* s = Sand({0, 0});
  auto hit = Physics2D::Raycast({0, 5}, {0, -1}, 10, 1 << kSandLayer);
  ASSERT_TRUE(hit);
  // Chunk colliders sit on the sprite's own object, so a hit leads straight back to the sprite
  // without any child lookup.
  EXPECT_EQ(&hit.collider->gameObject(), &s->gameObject());
  EXPECT_NEAR(hit.point.y, 2, 0.02f);
  EXPECT_FALSE(Physics2D::Raycast({0, 5}, {0, -1}, 10, 1 << 3));
  Dig(s, {0, 2.5f}, {0, -1.2f});
  hit = Physics2D::Raycast({0, 5}, {0, -1}, 10, 1 << kSandLayer);
  ASSERT_TRUE(hit);
  // The last stamp is centred at y = -1.2 with radius 0.5, so the floor is at -1.7. That leaves
  // 0.3 units of sand above the block's bottom for the ray to hit.
  EXPECT_NEAR(hit.point.y, -1.7f, 0.05f);
  // Disabling the sprite takes its colliders with it; enabling brings them back.
  s->SetEnabled(false);
  // This ray goes down at x = 1, clear of the shaft, so a miss can only mean that the colliders
  // are gone.
  EXPECT_FALSE(Physics2D::Raycast({1, 5}, {0, -1}, 10, 1 << kSandLayer));
  s->SetEnabled(true);
  EXPECT_TRUE(Physics2D::Raycast({1, 5}, {0, -1}, 10, 1 << kSandLayer));
}

TEST_F(DestructibleTest, MovedObjectStampsAndCollidesWhereItIsNow) {
  auto* s = Sand({0, 0});
  // The move comes after the mask and colliders were built. The block now spans x 6..14 and y
  // -5..-1, and stamps, samples and contacts must all follow.
  s->transform().SetPosition({10, -3, 0});
  EXPECT_EQ(s->SampleAlpha({0, 0}), 0);
  EXPECT_EQ(s->SampleAlpha({10, -3}), 255);
  EXPECT_GT(s->Paint(PaintMode::Cut, kCircle, {{10, -1}, {1, 1}, 0}), 0);
  EXPECT_EQ(s->SampleAlpha({10, -1.2f}), 0);
  auto* coin = Coin({12, 0});
  Steps(world, 100);
  EXPECT_NEAR(coin->transform().position().y, -1 + 0.2f, 0.05f);
}

TEST_F(DestructibleTest, TurnedAndScaledObjectStampsAndCollidesInItsOwnFrame) {
  auto* s = Sand({0, 0});  // 8 × 4
  s->transform().SetEulerAngles({0, 0, 90});
  // The scale acts along the object's own x axis before the turn: 8 becomes 4, and that side then
  // stands along world y. Applied after the turn, it would give a block 2 wide and 8 tall, and the
  // samples below would fail.
  s->transform().SetLocalScale({0.5f, 1, 1});
  // Scaled to 4 × 4 and turned: x∈[−2, 2], y∈[−2, 2].
  EXPECT_EQ(s->SampleAlpha({1.9f, 1.9f}), 255);
  EXPECT_EQ(s->SampleAlpha({2.1f, 0}), 0);
  EXPECT_EQ(s->SampleAlpha({0, 2.1f}), 0);
  // A 1 × 1 world stamp stays 1 × 1 in the world.
  EXPECT_GT(s->Paint(PaintMode::Cut, "Stamps/Square", {{0, 1.5f}, {1, 1}, 0}), 0);
  // The notch spans x -0.5..0.5 and y 1..2. In the mask that is 64 × 32 pixels, because one world
  // unit along the shrunken axis is two local units.
  EXPECT_EQ(s->SampleAlpha({0.4f, 1.1f}), 0);
  EXPECT_EQ(s->SampleAlpha({0.6f, 1.5f}), 255);
  EXPECT_EQ(s->SampleAlpha({0, 0.9f}), 255);
  auto* coin = Coin({0, 4});
  Steps(world, 100);
  EXPECT_NEAR(coin->transform().position().y, 1 + 0.2f, 0.05f);
}

TEST_F(DestructibleTest, TemplatesLoadTheFieldsAndCopiesGetTheirOwnColliders) {
  assets.Write("Resources/Map.json", R"({"name": "Map", "layer": 12, "components": [
    {"type": "DestructibleSprite", "sprite": "Sprites/Sand", "size": [6, 2], "pixelsPerUnit": 16,
     "color": [1, 0.5, 0.5, 1], "sortingLayerName": "Bant", "sortingOrder": 3, "alphaThreshold": 200,
     "chunkSize": 32, "generateColliders": true}]})");
  SceneObject* tpl = Resources::Load("Map");
  ASSERT_TRUE(tpl);
  SceneObject* a = world.Instantiate(*tpl);
  auto* s = a->GetComponent<DestructibleSprite>();
  ASSERT_TRUE(s && s->hasMask());
  // 6 × 2 units at 16 pixels per unit make 96 × 32 pixels, and chunks of 32 give 3 × 1. The
  // defaults would give other numbers, so these prove that the template's values were read.
  EXPECT_EQ(s->maskWidth(), 96);
  EXPECT_EQ(s->maskHeight(), 32);
  EXPECT_EQ(s->chunkCount(), 3);
  EXPECT_EQ(s->sortingLayerName, "Bant");
  EXPECT_EQ(s->sortingOrder, 3);
  EXPECT_EQ(s->alphaThreshold, 200);
  EXPECT_EQ(a->GetComponents<DestructibleChunkCollider2D>().size(), 3u);
  s->Paint(PaintMode::Cut, kCircle, {{0, 0}, {1, 1}, 0});
  // A copy of the live object starts from the sprite again and takes over the copied colliders.
  SceneObject* b = world.Instantiate(*a, glm::vec3(0, 10, 0), glm::vec3(0));
  auto* t = b->GetComponent<DestructibleSprite>();
  // Three, not six: building the copy's mask must reuse the colliders that came with the copy, or
  // each chunk would collide twice.
  EXPECT_EQ(b->GetComponents<DestructibleChunkCollider2D>().size(), 3u);
  EXPECT_EQ(t->SampleAlpha({0, 10}), 255);
  EXPECT_EQ(s->SampleAlpha({0, 0}), 0);
  auto* coin = Coin({0, 12});
  Steps(world, 100);
  // The copy is 2 units tall around y = 10, so its top is at 11 and the coin's centre rests 0.2
  // above it.
  EXPECT_NEAR(coin->transform().position().y, 11.2f, 0.05f);
}

TEST_F(DestructibleTest, PaintModeLoadsFromNamesAndNumbers) {
  struct Case {
    json value;
    PaintMode want;
    bool error;
  };
  const Case cases[] = {
      {"Cut", PaintMode::Cut, false},
      {"Heal", PaintMode::Heal, false},
      {"Subtract", PaintMode::Subtract, false},
      {"SubtractInverseColor", PaintMode::SubtractInverseColor, false},
      {3, PaintMode::SubtractInverseColor, false},
      {1, PaintMode::Heal, false},
      {"Erase", PaintMode::Subtract, true},
      {7, PaintMode::Subtract, true},
      {1.5, PaintMode::Subtract, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    // A rejected value must leave the field as it was. Starting from Subtract shows this: 1.5 is
    // refused, not cut down to 1, which would have given Heal.
    PaintMode m = PaintMode::Subtract;
    LoadContext ctx;
    ctx.source = "test";
    LogCapture log;
    FieldTraits<PaintMode>::Load(m, c.value, ctx);
    EXPECT_EQ(m, c.want);
    EXPECT_EQ(!log.entries().empty(), c.error);
  }
}

TEST_F(DestructibleTest, DrawsFromItsMaskAndShowsNewHolesOnTheNextFrame) {
  auto* cam = world.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 0, -10});
  cam->AddComponent<Camera>()->SetOrthographicSize(5);
  SoftwareCanvas canvas(720, 1280);
  Renderer renderer(canvas.renderer());
  auto* s = Sand({0, 0});
  auto at = [&](glm::vec2 p) {
    const glm::vec3 q = Camera::main()->WorldToScreenPoint({p, 0});
    // Screen points count y upwards from the bottom, while canvas rows count down from the top,
    // hence the flip: y = 0 reads row height - 1.
    return canvas.PixelAt(static_cast<int>(q.x), canvas.height() - 1 - static_cast<int>(q.y));
  };
  const glm::u8vec4 sand{0xc8, 0x96, 0x50, 255};
  renderer.Draw(world);
  EXPECT_TRUE(test_support::Near(at({0, 0}), sand)) << test_support::Describe(at({0, 0}));
  // The block ends at y = 2, so this pixel shows plain background. Using it as the reference keeps
  // the test independent of the camera's clear colour.
  const glm::u8vec4 sky = at({0, 3});
  s->Paint(PaintMode::Cut, kCircle, {{0, 0}, {1, 1}, 0});
  s->Paint(PaintMode::Cut, kCircle, {{-2, -1}, {1, 1}, 0});
  renderer.Draw(world);
  EXPECT_TRUE(test_support::Near(at({0, 0}), sky)) << test_support::Describe(at({0, 0}));
  EXPECT_TRUE(test_support::Near(at({-2, -1}), sky));
  EXPECT_TRUE(test_support::Near(at({1, 0}), sand));
  s->Paint(PaintMode::Heal, kCircle, {{0, 0}, {1, 1}, 0});
  renderer.Draw(world);
  EXPECT_TRUE(test_support::Near(at({0, 0}), sand));
  // Only the middle hole was healed. The other must survive the redraw, so an update of one area
  // may not bring back old pixels elsewhere.
  EXPECT_TRUE(test_support::Near(at({-2, -1}), sky));
  // Many changes between two frames: the whole mask is taken again.
  for (int i = 0; i < 40; ++i) s->Paint(PaintMode::Cut, kCircle, {{-3.5f + 0.15f * i, 1.5f}, {0.5f, 0.5f}, 0});
  renderer.Draw(world);
  // The stamps are 0.15 apart and 0.5 wide, so they merge into one slot. The two samples are the
  // centres of stamp 7 (-3.5 + 1.05) and of the last, stamp 39 (-3.5 + 5.85).
  EXPECT_TRUE(test_support::Near(at({-2.45f, 1.5f}), sky));
  EXPECT_TRUE(test_support::Near(at({2.35f, 1.5f}), sky));
  // A cut edge, when asked for, darkens the sand beside a hole and nowhere else.
  s->cutEdgeColor = {0, 0, 0, 0.5f};
  s->Paint(PaintMode::Cut, kCircle, {{1.5f, -1}, {1, 1}, 0});
  renderer.Draw(world);
  // The hole's right rim is at x = 2, on a pixel border. Adding 1.5/32 lands in the middle of the
  // second mask pixel beyond it, and 5/32 lies past the darkened band.
  const glm::u8vec4 edge = at({1.5f + 0.5f + 1.5f / 32, -1});
  // Black at half opacity halves each channel of the sand: 200, 150, 80 become 100, 75, 40, which
  // is 0x64, 0x4b, 0x28.
  EXPECT_TRUE(test_support::Near(edge, glm::u8vec4(0x64, 0x4b, 0x28, 255))) << test_support::Describe(edge);
  EXPECT_TRUE(test_support::Near(at({1.5f + 0.5f + 5.0f / 32, -1}), sand));
  std::string why;
  EXPECT_TRUE(canvas.SavePng(::testing::TempDir() + "destructible_sprite.png", &why)) << why;
}
