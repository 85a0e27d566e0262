/*
 * Checks how the game's data records are read from JSON, how position-keyed maps are copied
 * between object trees, and how an inventory fills its slots. Converting a single object type
 * throws on bad input, whereas the record loaders go through engine::FieldTraits, drop a bad entry
 * with a log line and carry on. The inventory tests need a live World, and there the order
 * matters: slots have to be authored while the holder is inactive, because activation names them
 * or fills in the default catalogue.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/data/bridge_data.h"
#include "game/data/dictionary.h"
#include "game/data/inventory.h"
#include "game/data/item_data.h"
#include "game/data/object_type.h"
#include "game/data/piece_kind.h"

using namespace Spanfolk::Data;
using Dictionary::InventoryData;

namespace {
// Carries a source label and nothing else, which is enough here because the JSON below holds only
// plain numbers, strings and lists.
engine::LoadContext NoRefs() {
  engine::LoadContext ctx;
  ctx.source = "test";
  return ctx;
}
}  // namespace

TEST(ObjectType, NamesAndNumbersRoundTrip) {
  for (int i = 0; i < kObjectTypeCount; ++i) {
    auto t = static_cast<ObjectType>(i);
    EXPECT_EQ(nlohmann::json(t).get<ObjectType>(), t);
    EXPECT_EQ(nlohmann::json(i).get<ObjectType>(), t);
  }
  // The loop accepts every number below kObjectTypeCount, so this line holds only while that count
  // is at most 9; with more types it needs a larger number.
  EXPECT_THROW(nlohmann::json(9).get<ObjectType>(), nlohmann::json::exception);
  // This is 2^32 + 1, whose low 32 bits are 1, so a reader that narrowed the number before
  // checking its range would return a valid type.
  EXPECT_THROW(nlohmann::json(4294967297LL).get<ObjectType>(), nlohmann::json::exception);  // not 1
  EXPECT_THROW(nlohmann::json("ROAD").get<ObjectType>(), nlohmann::json::exception);
  EXPECT_EQ(*Constant::ObjectName::Of(ObjectType::CONNECTION_DIAGONAL_UP), "ConnectionDiagonalUp");
  EXPECT_EQ(Constant::ObjectName::Of(ObjectType::BALLOON), nullptr);
}

TEST(InventoryData, LoadsCountsByNameAndSkipsBadEntries) {
  engine::LogCapture log;
  InventoryData inv;
  auto ctx = NoRefs();
  // One good count sits among four bad ones: a negative number, an unknown name, a string and a
  // number beyond 32 bits. The good one must survive whatever is wrong with its neighbours.
  engine::FieldTraits<InventoryData>::Load(
      inv,
      nlohmann::json::parse(
          R"({"ROAD_HORIZONTAL": 3, "BALLOON": -2, "BRICK": 1, "WEIGHT": "x", "ROAD_DIAGONAL_UP": 4294967298})"),
      ctx);
  EXPECT_EQ(inv.CountOf(ObjectType::ROAD_HORIZONTAL), 3);
  EXPECT_EQ(inv.CountOf(ObjectType::ROAD_DIAGONAL_UP), 0);  // refused, not wrapped to 2
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "ROAD_DIAGONAL_UP"));
  // The negative count reads back as 0, the same as an absent type, so callers never see -2.
  EXPECT_EQ(inv.CountOf(ObjectType::BALLOON), 0);
  EXPECT_EQ(inv.CountOf(ObjectType::CONNECTION_VERTICAL), 0);  // absent
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "BRICK"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "WEIGHT"));
  engine::DumpContext d;
  auto dumped = engine::FieldTraits<InventoryData>::Dump(inv, d);
  EXPECT_EQ(dumped["ROAD_HORIZONTAL"], 3);
}

TEST(PositionMap, CopyRemapsReferencesIntoTheCopiedTree) {
  engine::World world;
  auto* inside = world.CreateObject("A");
  auto* copyOfInside = world.CreateObject("A(copy)");
  auto* outside = world.CreateObject("B");
  Dictionary::FixedHinge src, dst;
  src[{4, 2}] = inside->ref();
  src[{6, 2}] = outside->ref();
  engine::RemapContext remap;
  // Only the first object gets an entry, as if it alone belonged to the copied tree. The second
  // has none, so its reference must come through the copy unchanged.
  remap.map[inside] = copyOfInside;
  engine::FieldTraits<Dictionary::FixedHinge>::Copy(dst, src, remap);
  EXPECT_EQ(dst.Get({4, 2}).get(), copyOfInside);
  EXPECT_EQ(dst.Get({6, 2}).get(), outside);
}

TEST(DataRecords, BridgeDescriptionAndSkinsLoadFromJson) {
  auto ctx = NoRefs();
  BridgeData::BridgeRootData root;
  engine::FieldTraits<BridgeData::BridgeRootData>::Load(
      root,
      nlohmann::json::parse(
          R"({"bridgeData": {"bridgeEntities": [{"bridgeName": "b1", "buildPart": [{"x": 2, "y": -1, "buildName": "RoadHorizontal"}]}]}})"),
      ctx);
  ASSERT_EQ(root.bridgeData.bridgeEntities.size(), 1u);
  EXPECT_EQ(root.bridgeData.bridgeEntities[0].buildPart[0].buildName, "RoadHorizontal");
  EXPECT_EQ(root.bridgeData.bridgeEntities[0].buildPart[0].y, -1);
  ItemData::CharacterInventory skins;
  EXPECT_TRUE(skins.allSkinDefault.empty());
  engine::FieldTraits<ItemData::CharacterInventory>::Load(
      skins, nlohmann::json::parse(R"({"allSkinDefault": [{"skinID": "red", "skinIcon": "Skins/red"}]})"), ctx);
  // at() throws on an empty list, which fails the test instead of reading past the end.
  EXPECT_EQ(skins.allSkinDefault.at(0).skinID, "red");
}

TEST(Inventory, SlotsAreNamedAfterTheirTemplatesAtCreation) {
  engine::World world;
  auto* road = world.CreateObject("RoadHorizontal");
  auto* holder = world.CreateObject("Inventory");
  // Deactivated before the component is added: on an active holder the inventory would fill itself
  // at once, as the next test shows, before these two slots could be authored.
  holder->SetActive(false);
  auto* inv = holder->AddComponent<Inventory>();
  inv->inventorySlots.resize(2);
  inv->inventorySlots[0].itemToSpawn = road->ref();
  inv->inventorySlots[1].type = ObjectType::WEIGHT;  // no template: left unnamed, logged
  engine::LogCapture log;
  holder->SetActive(true);
  EXPECT_EQ(inv->inventorySlots[0].nameID, "RoadHorizontal");
  EXPECT_EQ(inv->inventorySlots[1].nameID, "");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "WEIGHT"));
}

// Without authored slots the catalogue is the kinds' table in strip order: what the strip shows
// from left to right.
TEST(Inventory, WithoutAuthoredSlotsListsEveryKindInStripOrder) {
  engine::World world;
  // The holder is active, so adding the component is enough to fill the slots; no frame has to be
  // stepped.
  auto* inv = world.CreateObject("Inventory")->AddComponent<Inventory>();
  ASSERT_EQ(inv->inventorySlots.size(), kPieceKinds.size());
  const ObjectType expected[] = {ObjectType::WEIGHT,
                                 ObjectType::BALLOON,
                                 ObjectType::CONNECTION_DIAGONAL_DOWN,
                                 ObjectType::CONNECTION_DIAGONAL_UP,
                                 ObjectType::CONNECTION_HORIZONTAL,
                                 ObjectType::CONNECTION_VERTICAL,
                                 ObjectType::ROAD_DIAGONAL_DOWN,
                                 ObjectType::ROAD_DIAGONAL_UP,
                                 ObjectType::ROAD_HORIZONTAL};
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Inventory::Slot& slot = inv->inventorySlots[i];
    SCOPED_TRACE(ObjectTypeName(expected[i]));
    EXPECT_EQ(slot.type, expected[i]);
    ASSERT_TRUE(slot.itemToSpawn);
    // The lookup result is used without a null check, so each expected type must have a row in the
    // kinds' table.
    EXPECT_EQ(slot.nameID, PieceKindOf(expected[i])->pieceTemplate);
    EXPECT_EQ(slot.image, PieceKindOf(expected[i])->icon);
  }
}
