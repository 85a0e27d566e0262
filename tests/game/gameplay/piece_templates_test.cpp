// The piece and point templates agree with the kinds they declare and put every end on the grid.
#include <gtest/gtest.h>

#include "bridge_test_util.h"
#include "engine/core/log.h"
#include "game/data/grid_geometry.h"
#include "game/data/object_type.h"

using namespace bridge_test;
using Spanfolk::Data::Constant;
using Spanfolk::Data::ObjectType;

namespace {
struct Kind {
  const char* templ;
  ObjectType type;
};
const Kind kKinds[] = {
    {"RoadHorizontal", ObjectType::ROAD_HORIZONTAL},
    {"RoadDiagonalDown", ObjectType::ROAD_DIAGONAL_DOWN},
    {"RoadDiagonalUp", ObjectType::ROAD_DIAGONAL_UP},
    {"ConnectionVertical", ObjectType::CONNECTION_VERTICAL},
    {"ConnectionHorizontal", ObjectType::CONNECTION_HORIZONTAL},
    {"ConnectionDiagonalDown", ObjectType::CONNECTION_DIAGONAL_DOWN},
    {"ConnectionDiagonalUp", ObjectType::CONNECTION_DIAGONAL_UP},
    {"Balloon", ObjectType::BALLOON},
    {"Weight", ObjectType::WEIGHT},
};
}  // namespace

TEST(PieceTemplates, DeclareTheirKindAndPutBothEndsOnWholeNumbers) {
  engine::World w;
  engine::LogCapture log;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.templ);
    engine::SceneObject* tpl = engine::Resources::Load(k.templ);
    ASSERT_NE(tpl, nullptr);
    auto* proto = tpl->GetComponent<BuildObject>();
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->objectType, k.type);
    EXPECT_EQ(proto->type, BuildObject::CategoryOf(k.type));
    EXPECT_EQ(proto->endPointOffset, BuildObject::SpanOf(k.type));
    EXPECT_EQ(tpl->layer(), 8);
    EXPECT_NE(tpl->GetComponent<engine::Collider2D>(), nullptr);
    EXPECT_NE(tpl->transform().Find("Body"), nullptr);
    if (const std::string* name = Constant::ObjectName::Of(k.type)) {
      EXPECT_EQ(tpl->name(), *name);
    }

    // Dropped at the grid corner (4, 2) of a stage at the origin, the piece starts on whole numbers.
    engine::SceneObject* obj = w.Instantiate(*tpl, glm::vec3(glm::vec2(4, 2) + proto->snapOffset, 0),
                                             tpl->transform().localEulerAngles());
    Steps(w, 1);  // start steps
    auto* piece = obj->GetComponent<BuildObject>();
    glm::vec2 start = glm::vec2(obj->transform().position()) + piece->startPointOffset;
    glm::vec2 end = start + piece->endPointOffset;
    EXPECT_EQ(piece->endPointOffset, BuildObject::SpanOf(k.type));  // unchanged by the start step
    EXPECT_TRUE(Spanfolk::Data::SamePosition(start, Spanfolk::Data::RoundToKey(start))) << start.x << "," << start.y;
    EXPECT_TRUE(Spanfolk::Data::SamePosition(end, Spanfolk::Data::RoundToKey(end))) << end.x << "," << end.y;
    if (piece->type == BuildObject::BALLOON || piece->type == BuildObject::WEIGHT) continue;
    // Bars carry their stress markers at the two ends.
    ASSERT_TRUE(piece->colorBreakStart && piece->colorBreakEnd);
    EXPECT_NEAR(glm::distance(glm::vec2(piece->colorBreakStart->transform().position()), start), 0, 1e-4);
    EXPECT_NEAR(glm::distance(glm::vec2(piece->colorBreakEnd->transform().position()), end), 0, 1e-4);
    EXPECT_EQ(piece->colorBreakStart->sortingLayerName, "BuildObject");
  }
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "")) << log.Joined();
}

TEST(PieceTemplates, PointTemplateIsALightDynamicBody) {
  engine::World w;
  engine::SceneObject* tpl = engine::Resources::Load("Point");
  ASSERT_NE(tpl, nullptr);
  auto* point = tpl->GetComponent<Point>();
  ASSERT_NE(point, nullptr);
  auto* rb = tpl->GetComponent<engine::Rigidbody2D>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(point->rb.get(), rb);
  EXPECT_EQ(rb->bodyType(), engine::RigidbodyType2D::Dynamic);
  EXPECT_LE(rb->mass(), 1.0f);
}
