/*
 * Lays out a stage's grid and anchors, hinges placed pieces together and searches for a road
 * between the banks. Awake runs BridgeInit, which sets the placement rectangle, rebuilds
 * fixedHinges and allPoints under rounded keys, and schedules the portal set-up that reads those
 * anchors. UpdateBridge hinges a piece to anchors first and to its neighbours second, through a
 * shared Point at each joint without an anchor. FindRoads follows the pieces' stored end positions
 * and not their joints, so those must be current before CheckRoad passes the result to portals,
 * trails and the gameplay controller.
 */
#include "game/gameplay/bridge_controller.h"

#include <cmath>
#include <deque>
#include <unordered_map>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world_2d.h"
#include "game/data/grid_geometry.h"
#include "game/game_layers.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/buildobjects/portal.h"
#include "game/gameplay/character/alligator.h"
#include "game/gameplay/check_road_trail.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/point.h"
#include "game/gameplay/tutorial/tutorial_handler.h"
#include "game/gameplay/ui/ui_manager.h"
#include "game/ultils/action_helper.h"

namespace Spanfolk::Gameplay {

using Data::ObjectType;
using Data::RoundToKey;
using Data::SamePosition;

namespace {
constexpr float kPieceAnchorForce = 1000;

// Exact equality, the same test isVisited makes in FindRoads, so the path map and the visited list
// agree on which positions are distinct.
struct ExactKeyEqual {
  bool operator()(const glm::vec2& a, const glm::vec2& b) const { return a.x == b.x && a.y == b.y; }
};
}  // namespace

void BridgeController::Reflect(engine::Fields<BridgeController>& f) {
  f.Field("roadComponents", &BridgeController::roadComponents)
      .Field("difficulty", &BridgeController::difficulty)
      .Field("localHingeTemp", &BridgeController::localHingeTemp)
      .Field("portals", &BridgeController::portals)
      .Field("roadFixedHingeStrength", &BridgeController::roadFixedHingeStrength)
      .Field("characterMass", &BridgeController::characterMass)
      .Field("balloonSideStrength", &BridgeController::balloonSideStrength)
      .Field("fixedHinges", &BridgeController::fixedHinges)
      .Field("allBuiltObject", &BridgeController::allBuiltObject)
      .Field("allPoints", &BridgeController::allPoints)
      .Field("inventoryData", &BridgeController::inventoryData)
      .Field("Point", &BridgeController::pointTemplate)
      .Field("objHolder", &BridgeController::objHolder)
      .Field("grid", &BridgeController::grid)
      .Field("gridCord", &BridgeController::gridCord)
      .Field("portalPointsRenderer", &BridgeController::portalPointsRenderer)
      .Field("spr_portalLock", &BridgeController::spr_portalLock)
      .Field("spr_portalOpen", &BridgeController::spr_portalOpen)
      .Field("tutorialHandler", &BridgeController::tutorialHandler)
      .Field("alligator", &BridgeController::alligator);
}

void BridgeController::Awake() {
  GameLayers::SetUpCollisionMatrix();
  BridgeInit();
  // Replaces any template authored under "Point"; ConnectingObject copies this one for each new
  // joint.
  pointTemplate = engine::Resources::Load("Point");
}

void BridgeController::BridgeInit() {
  if (grid) {
    // The grid's start comes from the stage's own position with the fraction cut off, while
    // leftBot below keeps the grid object's position as it is.
    grid->startPos = Data::TruncateTowardZero(glm::vec2(transform().position()));
    gridCord.leftBot = glm::vec2(grid->transform().position());
    // A refused grid size (DrawGrid says why) leaves the stage without a placement area.
    const bool sized = grid->HasValidSize();
    grid->worldHeight = grid->startPos.y + (sized ? static_cast<float>(grid->height) : 0);
    grid->worldWidth = grid->startPos.x + (sized ? static_cast<float>(grid->width) : 0);
    // A start of (-4, -3) with width 8 and height 6 gives (4, 3). A refused size shrinks the
    // rectangle to the single point leftBot.
    gridCord.topRight = sized ? glm::vec2(grid->worldWidth, grid->worldHeight) : gridCord.leftBot;
    grid->DrawGrid(grid->height, grid->width);
  } else {
    engine::LogError("BridgeController on " + name() + ": no grid; the stage has no anchors or grid lines");
  }
  ReFixedHinge();
  // InitPortal looks its gates up in fixedHinges, so it has to run after ReFixedHinge has filled
  // it.
  StartSequence(Ultils::ActionHelper::StartAction([this] { InitPortal(); }, 0.1f));
}

void BridgeController::ReFixedHinge() {
  // The list is rebuilt from the grid's children, so authored entries don't survive, and a stage
  // without a grid ends up with no anchors.
  localHingeTemp.clear();
  if (grid) {
    if (engine::Transform* holder = grid->transform().Find("Fixed_hinges")) {
      for (auto* child : holder->children()) localHingeTemp.emplace_back(&child->gameObject());
    } else {
      engine::LogWarning("BridgeController on " + name() + ": the grid has no \"Fixed_hinges\" child");
    }
  }
  // Built aside and moved in whole, so keys of anchors that have since moved or gone don't linger
  // in fixedHinges.
  Data::Dictionary::FixedHinge anchors;
  for (auto& ref : localHingeTemp) {
    engine::SceneObject* anchor = ref.get();
    if (!anchor) continue;
    glm::vec2 key = RoundToKey(glm::vec2(anchor->transform().position()));
    // Snapping the anchor onto its key makes the two coincide; UpdateBridge places hinges at the
    // key, which would otherwise sit beside the anchor.
    anchor->transform().SetPosition(glm::vec3(key, 0));
    if (auto* sprite = anchor->GetComponent<engine::SpriteRenderer>()) {
      sprite->sortingOrder = 19;
      sprite->sortingLayerName = "BuildObject";
    }
    if (anchors.Has(key)) engine::LogWarning("BridgeController on " + name() + ": two anchors share one position; the later one is used");
    anchors[key] = anchor;
  }
  fixedHinges = std::move(anchors);

  for (auto& ref : allBuiltObject) {
    BuildObject* piece = ref.get();
    if (!piece) continue;
    // The start has to be refreshed first, because the end is an offset from it. A piece at (1, 2)
    // with offsets (-1, 0) and (2, 0) starts at (0, 2) and ends at (2, 2).
    piece->startPoint = glm::vec2(piece->transform().position()) + piece->startPointOffset;
    piece->endPoint = piece->startPoint + piece->endPointOffset;
  }

  // Points are filed again under their present positions, since PointAt would miss one still
  // stored under an old key. Dead references drop out, and of two points on one key the later
  // stays.
  Data::Dictionary::PointDictionary points;
  for (auto& [oldKey, ref] : allPoints) {
    Point* point = ref.get();
    if (!point) continue;
    point->key = RoundToKey(glm::vec2(point->transform().position()));
    point->ReCheckRoadAndConnection();
    points[point->key] = point;
  }
  allPoints = std::move(points);
}

void BridgeController::InitPortal() {
  for (auto& ref : portals) {
    BuildObjects::Portal* portal = ref.get();
    if (!portal) continue;
    if (!portal->portalIn || !portal->portalOut) continue;  // the portal itself reports a missing gate
    glm::vec2 keyIn = RoundToKey(glm::vec2(portal->portalIn->transform().position()));
    glm::vec2 keyOut = RoundToKey(glm::vec2(portal->portalOut->transform().position()));
    engine::SceneObject* anchorIn = fixedHinges.Get(keyIn).get();
    engine::SceneObject* anchorOut = fixedHinges.Get(keyOut).get();
    if (!anchorIn || !anchorOut) {
      // A gate that is not on an anchor is a level authoring mistake; the rest of the stage still works.
      engine::LogError("BridgeController on " + name() + ": portal " + portal->name() + " has a gate off the anchors");
      continue;
    }
    auto* rendererIn = anchorIn->GetComponent<engine::SpriteRenderer>();
    auto* rendererOut = anchorOut->GetComponent<engine::SpriteRenderer>();
    // The two gates change together: if either anchor lacks a renderer, neither sprite is set or
    // listed for CheckPortalPoint to switch.
    if (rendererIn && rendererOut) {
      rendererIn->sprite = portal->spr_PortalLockPoint;
      rendererOut->sprite = portal->spr_PortalLockPoint;
      portalPointsRenderer.emplace_back(rendererIn);
      portalPointsRenderer.emplace_back(rendererOut);
    }
    // One lock and open pair serves the whole stage. It is taken from a portal only while both
    // sprites are empty, so authored sprites or an earlier portal's are kept.
    if (spr_portalLock.empty() && spr_portalOpen.empty()) {
      spr_portalLock = portal->spr_PortalLockPoint;
      spr_portalOpen = portal->spr_PortalOpenPoint;
    }
    anchorIn->transform().SetLocalScale({2, 2, 0});
    anchorOut->transform().SetLocalScale({2, 2, 0});
  }
}

void BridgeController::OnStart() {
  // Looks on this object and overwrites the reflected reference; with no handler there it becomes
  // null, and DestroyTutorial then does nothing.
  tutorialHandler = GetComponent<TutorialHandler::TutorialHandler>();
  if (tutorialHandler) tutorialHandler->OnStart();
}

void BridgeController::DestroyTutorial() {
  if (!tutorialHandler) return;
  // The hand is reached through the handler, so it goes first.
  if (tutorialHandler->img_hand) engine::Destroy(tutorialHandler->img_hand.get());
  engine::Destroy(tutorialHandler.get());
}

void BridgeController::SetAlligator(Character::Alligator* a) { alligator = a; }

// CheckRoad passes true while some bank pair is still unjoined, so the gates and their points show
// as locked until the road is complete.
void BridgeController::CheckPortalPoint(bool isLock) {
  for (auto& r : portalPointsRenderer)
    if (r) r->sprite = isLock ? spr_portalLock : spr_portalOpen;
  for (auto& p : portals)
    if (p) p->ChangeGateColor(isLock);
}

void BridgeController::ChangeToFixedObject() {
  for (auto& ref : allBuiltObject) {
    if (!ref) continue;
    ref->SetIsFixed(true);  // runs FixedChange
  }
}

// Rounds the position just as the stored keys were rounded, so a small drift in a piece's end
// still finds its Point. Null when there is none.
Point* BridgeController::PointAt(const glm::vec2& position) const { return allPoints.Get(RoundToKey(position)).get(); }

bool BridgeController::HasFixedHingeAt(const glm::vec2& position) const { return fixedHinges.Has(RoundToKey(position)); }

engine::HingeJoint2D* BridgeController::AddHinge(BuildObject& piece, engine::Rigidbody2D* connected, const glm::vec2& position) {
  auto* hinge = piece.gameObject().AddComponent<engine::HingeJoint2D>();
  if (!hinge) return nullptr;
  hinge->SetConnectedBody(connected);
  // The anchor is given in the piece's local space, so the world position is converted through its
  // transform; this also holds for a turned or scaled piece.
  hinge->SetAnchor(glm::vec2(piece.transform().InverseTransformPoint(glm::vec3(position, 0))));
  return hinge;
}

void BridgeController::UpdateBridge(BuildObject& piece) {
  Point* atStart = PointAt(piece.startPoint);
  // A weight on a point that already has a weight, or a balloon on one that has a balloon, stays
  // out of allBuiltObject but still goes through the hinging below. This is read before any
  // joining, which could change the point.
  bool joinsStack = atStart && ((piece.objectType == ObjectType::WEIGHT && atStart->hasWeight) ||
                                (piece.objectType == ObjectType::BALLOON && atStart->hasBalloon));
  if (!joinsStack) allBuiltObject.emplace_back(&piece);

  // Applies to anchor hinges alone: roads use the stage's own strength and other pieces 1000.
  // Hinges made in ConnectingObject go to Point::UpdateConnection instead.
  const float anchorForce = piece.type == BuildObject::ROAD ? roadFixedHingeStrength : kPieceAnchorForce;
  for (auto& [key, anchor] : fixedHinges) {
    engine::Ref<engine::HingeJoint2D>* slot = nullptr;
    // The end is tested before the start, so a piece whose two ends share one anchor gets a single
    // hinge, in endJoint.
    if (SamePosition(piece.endPoint, key)) slot = &piece.endJoint;
    else if (SamePosition(piece.startPoint, key)) slot = &piece.startJoint;
    if (!slot || *slot) continue;  // an end is hinged once
    engine::HingeJoint2D* hinge = AddHinge(piece, anchor ? anchor->GetComponent<engine::Rigidbody2D>() : nullptr, key);
    if (!hinge) continue;
    *slot = hinge;
    piece.hasHinge = true;
    hinge->SetBreakForce(anchorForce);
  }

  if (allBuiltObject.empty()) return;
  const auto pieces = allBuiltObject;  // joining may remove a merged balloon or weight from the lists
  for (auto& ref : pieces) {
    BuildObject* t = ref.get();
    // Joining can also remove the new piece itself, so its life is checked again on each turn.
    if (!t || !piece.IsAlive()) continue;
    // Passes over the piece itself, which is usually in the list, and any other piece with the
    // same start and the same end.
    if (SamePosition(piece.startPoint, t->startPoint) && SamePosition(piece.endPoint, t->endPoint)) continue;
    // No Point is made on an anchor: pieces meeting there are each hinged to the anchor by the
    // loop above, in their own call.
    if ((SamePosition(piece.startPoint, t->startPoint) || SamePosition(piece.startPoint, t->endPoint)) &&
        !HasFixedHingeAt(piece.startPoint))
      ConnectingObject(piece, *t, piece.startPoint);
    if ((SamePosition(piece.endPoint, t->endPoint) || SamePosition(piece.endPoint, t->startPoint)) &&
        !HasFixedHingeAt(piece.endPoint))
      ConnectingObject(piece, *t, piece.endPoint);
  }
}

// Hinges each piece to the Point's body and not to the other piece, so three pieces at a joint
// need three hinges to one body. The Point is created when the first two meet.
void BridgeController::ConnectingObject(BuildObject& current, BuildObject& target, const glm::vec2& position) {
  Point* point = PointAt(position);
  if (!point) {
    if (position.y != std::floor(position.y)) engine::Log(std::to_string(position.y));
    if (!pointTemplate) {
      engine::LogError("BridgeController on " + name() + ": no point template; the pieces at a joint stay unhinged");
      return;
    }
    engine::SceneObject* copy = engine::Instantiate(*pointTemplate, glm::vec3(position, 0), glm::vec3(0));
    point = copy ? copy->GetComponent<Point>() : nullptr;
    if (!point) {
      engine::LogError("BridgeController on " + name() + ": the point template carries no Point");
      if (copy) engine::Destroy(copy);
      return;
    }
    point->key = RoundToKey(position);
    // Registered before the joins, so PointAt finds it for the next neighbour; otherwise each
    // neighbour would bring another Point to the same place.
    allPoints[point->key] = point;
    copy->transform().SetParent(&transform());
  }
  engine::Rigidbody2D* body = point->rb ? point->rb.get() : point->GetComponent<engine::Rigidbody2D>();

  auto contains = [&](const BuildObject& p) {
    for (auto& c : point->connectedObject)
      if (c.get() == &p) return true;
    return false;
  };
  auto slotAt = [&](BuildObject& p) -> engine::Ref<engine::HingeJoint2D>* {
    if (SamePosition(p.startPoint, position)) return &p.startJoint;
    if (SamePosition(p.endPoint, position)) return &p.endJoint;
    return nullptr;
  };
  auto join = [&](BuildObject& p) -> bool {
    engine::Ref<engine::HingeJoint2D>* slot = slotAt(p);
    // A filled slot means this end is already hinged, to an anchor or a Point, and overwriting it
    // would lose the reference to that hinge.
    if (!slot || *slot) return false;
    engine::HingeJoint2D* hinge = AddHinge(p, body, position);
    if (!hinge) return false;
    *slot = hinge;
    point->UpdateConnection(p, *hinge);
    return true;
  };

  // When several neighbours share the joint, UpdateBridge calls this once for each, so current may
  // already be connected and only target is left to add.
  if (!contains(current)) join(current);
  if (contains(target)) return;
  join(target);
}

void BridgeController::RemoveBuildObject(BuildObject& piece) {
  // Both ends are handled while the piece still exists, as its breakForce is needed; an end
  // without a Point is skipped.
  for (const glm::vec2& end : {piece.startPoint, piece.endPoint})
    if (Point* p = PointAt(end)) p->DownForce(piece.breakForce);
  if (piece.type == BuildObject::ROAD || piece.type == BuildObject::CONNECTION) {
    // Taken off the list before it is destroyed, so later road searches and hinging don't meet it.
    std::erase_if(allBuiltObject, [&](const engine::Ref<BuildObject>& p) { return p.get() == &piece; });
    engine::Destroy(&piece.gameObject());
    return;
  }
  // Balloons and weights are left to the Point at their start; one without any hinge is left as it
  // is.
  if (!piece.startJoint && !piece.endJoint) return;
  if (Point* p = PointAt(piece.startPoint)) p->RemoveWeightObject(piece);
}

// Searches breadth-first for each bank pair, following roads from startPoint to endPoint and never
// backwards. With banks at (0, 0) and (4, 1), roads (0, 0) to (2, 0) and (2, 0) to (4, 1) give the
// path (0, 0), (2, 0), (4, 1).
BridgeController::RoadSearch BridgeController::FindRoads() const {
  RoadSearch out;
  std::vector<const BuildObject*> roads;
  for (auto& ref : allBuiltObject)
    if (ref && ref->type == BuildObject::ROAD) roads.push_back(ref.get());

  int pairs = 0;
  for (const RoadComponent& bank : roadComponents) {
    // Counted before the markers are tested, so a pair without them keeps the stage unjoined: 1
    // joined of 2 is not enough.
    ++pairs;
    if (!bank.startPoint || !bank.finishPoint) {
      // A bank marker missing from the template can never be joined.
      engine::LogError("BridgeController on " + name() + ": a bank pair lacks its start or finish marker");
      continue;
    }
    const glm::vec2 s = glm::vec2(bank.startPoint->transform().position());
    const glm::vec2 f = glm::vec2(bank.finishPoint->transform().position());
    std::deque<glm::vec2> queue{s};
    std::unordered_map<glm::vec2, std::vector<glm::vec2>, Data::PositionKeyHash, ExactKeyEqual> pathOf{{s, {s}}};
    std::vector<glm::vec2> visited;
    glm::vec2 last = s;
    auto isVisited = [&](const glm::vec2& p) {
      for (const glm::vec2& v : visited)
        if (v.x == p.x && v.y == p.y) return true;
      return false;
    };
    while (!queue.empty()) {
      const glm::vec2 o = queue.front();
      queue.pop_front();
      if (SamePosition(o, f)) {
        out.paths.push_back(pathOf[o]);
        ++out.joinedPairs;
        break;
      }
      for (const BuildObject* r : roads) {
        if (!SamePosition(r->startPoint, o)) continue;
        const glm::vec2 e = r->endPoint;
        // Ends are marked as they are queued, so two roads into one position queue it once and a
        // loop of roads cannot run forever.
        if (!isVisited(e)) {
          queue.push_back(e);
          visited.push_back(e);
          last = e;
        }
        // Copied, because several roads may leave o and each extends the same route.
        std::vector<glm::vec2> path = pathOf[o];
        path.push_back(e);
        pathOf[e] = std::move(path);
      }
      // The finish was not reached, so the route to the last queued end is kept for the trail to
      // show. With no road leaving the bank it holds the start alone.
      if (queue.empty()) out.paths.push_back(pathOf[last]);
    }
  }
  out.joined = out.joinedPairs == pairs;
  return out;
}

bool BridgeController::CheckRoad(bool startFoundAction, bool startNotFoundAction) {
  RoadSearch search = FindRoads();
  CheckPortalPoint(!search.joined);
  // Each flag allows trails for its own outcome, and an unjoined search still has partial paths to
  // run.
  if (search.joined ? startFoundAction : startNotFoundAction) {
    UI::UIManager* ui = UI::UIManager::Instance.get();
    engine::SceneObject* trail = ui ? ui->checkRoad.get() : nullptr;
    if (trail) {
      for (const auto& path : search.paths) {
        engine::SceneObject* copy = engine::Instantiate(*trail);
        auto* runner = copy ? copy->GetComponent<CheckRoadTrail>() : nullptr;
        if (runner) runner->StartAction(path);
      }
    }
  }
  // Told on each check, even when no trail was asked for.
  if (GameplayController* gc = GameplayController::Instance.get()) gc->CanGo(search.joined);
  if (!search.joined) engine::Log("Cant found path");
  return search.joined;
}

SPANFOLK_REGISTER_COMPONENT(BridgeController);

}  // namespace Spanfolk::Gameplay
