// The piece and point templates agree with the kinds they declare and put every end on the grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "bridge_test_util.h"
#include "engine/core/log.h"
#include "game/data/grid_geometry.h"
#include "game/data/object_type.h"
#include "game/data/piece_kind.h"
#include "game/game_layers.h"

using namespace bridge_test;
using Spanfolk::Data::Constant;
using Spanfolk::Data::ObjectType;

using Spanfolk::Data::kPieceKinds;
using Spanfolk::Data::PieceKind;

TEST(PieceTemplates, DeclareTheirKindAndPutBothEndsOnWholeNumbers) {
  engine::World w;
  engine::LogCapture log;
  for (const PieceKind& k : kPieceKinds) {
    SCOPED_TRACE(k.name);
    engine::SceneObject* tpl = engine::Resources::Load(std::string(k.pieceTemplate));
    // A failed ASSERT leaves the whole test, so the kinds after this one go unchecked; the trace
    // above names the row that stopped it.
    ASSERT_NE(tpl, nullptr);
    auto* proto = tpl->GetComponent<BuildObject>();
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->objectType, k.type);
    EXPECT_EQ(proto->type, k.category);
    EXPECT_EQ(proto->endPointOffset, BuildObject::SpanOf(k.type));
    EXPECT_EQ(tpl->layer(), Spanfolk::GameLayers::kBuildObject);
    EXPECT_NE(tpl->GetComponent<engine::Collider2D>(), nullptr);
    EXPECT_NE(tpl->transform().Find("Body"), nullptr);
    // A kind without an entry in ObjectName gives null here, and its template name is then not
    // compared.
    if (const std::string* name = Constant::ObjectName::Of(k.type)) {
      EXPECT_EQ(tpl->name(), *name);
    }

    // Dropped at the grid corner (4, 2) of a stage at the origin, the piece starts on whole numbers.
    engine::SceneObject* obj = w.Instantiate(*tpl, glm::vec3(glm::vec2(4, 2) + proto->snapOffset, 0),
                                             tpl->transform().localEulerAngles());
    Steps(w, 1);  // start steps
    auto* piece = obj->GetComponent<BuildObject>();
    // The object sits at (4, 2) + snapOffset, so start is (4, 2) + snapOffset + startPointOffset.
    // The two offsets must add up to whole numbers, or the piece would begin between grid points.
    glm::vec2 start = glm::vec2(obj->transform().position()) + piece->startPointOffset;
    // endPointOffset counts from the start point, not from the object's position.
    glm::vec2 end = start + piece->endPointOffset;
    EXPECT_EQ(piece->endPointOffset, BuildObject::SpanOf(k.type));  // unchanged by the start step
    // Each point is compared with its own rounded key, so this asks for a grid point, not for (4,
    // 2) in particular.
    EXPECT_TRUE(Spanfolk::Data::SamePosition(start, Spanfolk::Data::RoundToKey(start))) << start.x << "," << start.y;
    EXPECT_TRUE(Spanfolk::Data::SamePosition(end, Spanfolk::Data::RoundToKey(end))) << end.x << "," << end.y;
    // Balloons and weights are excused from the marker checks only; this has to stay below the
    // grid checks so that they still go through those.
    if (piece->type == BuildObject::BALLOON || piece->type == BuildObject::WEIGHT) continue;
    // Bars carry their stress markers at the two ends.
    ASSERT_TRUE(piece->colorBreakStart && piece->colorBreakEnd);
    EXPECT_NEAR(glm::distance(glm::vec2(piece->colorBreakStart->transform().position()), start), 0, 1e-4);
    EXPECT_NEAR(glm::distance(glm::vec2(piece->colorBreakEnd->transform().position()), end), 0, 1e-4);
    EXPECT_EQ(piece->colorBreakStart->sortingLayerName, "BuildObject");
  }
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "")) << log.Joined();
}

// Every kind of the table has what the game reads for it: a hint, a strip icon, a picture while it is
// carried and a tutorial picture; the table's orders each name every kind once.
TEST(PieceTemplates, EveryKindHasItsHintIconPictureAndPlaces) {
  engine::World w;
  const auto sprites = engine::AssetStore::Root() / "Resources";
  const auto store = nlohmann::json::parse(*engine::Resources::LoadText("Data/HighlightObjectStore"));
  // Sets drop duplicates, so two rows sharing an index or a place show up as a size smaller than
  // the table.
  std::set<int> hintIndices, stripPlaces;
  for (size_t i = 0; i < kPieceKinds.size(); ++i) {
    const PieceKind& k = kPieceKinds[i];
    SCOPED_TRACE(k.name);
    EXPECT_EQ(static_cast<size_t>(k.type), i) << "rows are indexed by the kind's value";
    EXPECT_EQ(Spanfolk::Data::ObjectTypeFromName(k.name), k.type);
    hintIndices.insert(k.hintIndex);
    stripPlaces.insert(k.stripOrder);
    engine::SceneObject* hint = engine::Resources::Load(std::string(k.hintTemplate));
    ASSERT_NE(hint, nullptr);
    auto* hintSprite = hint->GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(hintSprite, nullptr);
    EXPECT_TRUE(std::filesystem::exists(sprites / (hintSprite->sprite + ".svg"))) << hintSprite->sprite;
    EXPECT_TRUE(std::filesystem::exists(sprites / (std::string(k.icon) + ".svg"))) << k.icon;
    engine::SceneObject* tpl = engine::Resources::Load(std::string(k.pieceTemplate));
    ASSERT_NE(tpl, nullptr);
    auto* piece = tpl->GetComponent<BuildObject>();
    ASSERT_NE(piece, nullptr);
    engine::SpriteRenderer* carried = tpl->GetComponent<engine::SpriteRenderer>();
    // A template with no renderer on its root is carried with its body sprite instead.
    if (!carried) carried = piece->bodySprite.get();
    ASSERT_NE(carried, nullptr) << "no picture to carry";
    EXPECT_TRUE(std::filesystem::exists(sprites / (carried->sprite + ".svg"))) << carried->sprite;
    const std::string key(k.pieceTemplate);
    ASSERT_TRUE(store["_HLObjectDic"].contains(key)) << "no tutorial picture";
    EXPECT_TRUE(std::filesystem::exists(sprites / (store["_HLObjectDic"][key].get<std::string>() + ".svg")));
  }
  EXPECT_EQ(hintIndices.size(), kPieceKinds.size());
  // For values that start at 0, the full size and this largest value together prove an unbroken
  // run: with three rows {0, 1, 2} passes, {0, 1, 1} fails on size and {0, 1, 3} fails here.
  EXPECT_EQ(*hintIndices.rbegin(), static_cast<int>(kPieceKinds.size()) - 1);
  EXPECT_EQ(stripPlaces.size(), kPieceKinds.size());
  EXPECT_EQ(*stripPlaces.rbegin(), static_cast<int>(kPieceKinds.size()) - 1);
}

TEST(PieceTemplates, PointTemplateIsALightDynamicBody) {
  engine::World w;
  engine::SceneObject* tpl = engine::Resources::Load("Point");
  ASSERT_NE(tpl, nullptr);
  auto* point = tpl->GetComponent<Point>();
  ASSERT_NE(point, nullptr);
  auto* rb = tpl->GetComponent<engine::Rigidbody2D>();
  ASSERT_NE(rb, nullptr);
  // Compares identity: the reference must lead to the body on this same object, not just be set.
  EXPECT_EQ(point->rb.get(), rb);
  EXPECT_EQ(rb->bodyType(), engine::RigidbodyType2D::Dynamic);
  EXPECT_LE(rb->mass(), 1.0f);
}
