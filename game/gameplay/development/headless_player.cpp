/*
 * Plays a bridge level by driving the game's own scene with simulated finger input and fixed time
 * steps. RunHeadless loads a solution file, builds a world on a manual clock, has HeadlessPlayer
 * play it and prints the result as a JSON line. Play calls Begin and CheckSolution, then
 * PlaceStage, PressStart and RunStage for one stage after another until one is not crossed. Game
 * time advances through Frame, and a counter raised by OnSuccessSnap tells whether a release
 * placed a piece. During a run, watches on the pieces share one log of hinge loads and breaks.
 */
#include "game/gameplay/development/headless_player.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/net/reachability.h"
#include "engine/physics/hinge_joint_2d.h"
#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/level_loader.h"
#include "game/gameplay/story_handler.h"
#include "game/gameplay/ui/item_slot.h"
#include "game/gameplay/ui/item_view.h"
#include "game/gameplay/ui/ui_manager.h"
#include "game/gameplay/ui/ui_scrolling_inventory.h"
#include "game/home/data_manager.h"
#include "game/scene_names.h"

namespace Spanfolk::Gameplay::Development {

using Data::ObjectType;
using Home::GameManager::DataManager;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// ---------------------------------------------------------------- solution files

std::string Excerpt(std::string_view text, size_t max) {
  // Makes outside text fit for a message: each byte outside printable ASCII becomes a question
  // mark, so a two-byte UTF-8 character gives two. With max 4, "abcdefghij" becomes "abcd... (10
  // bytes)".
  std::string out;
  for (size_t i = 0; i < text.size() && i < max; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  if (text.size() > max) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// Checks the whole document before returning anything, and the first problem ends it with a
// reason. The why pointer may be null.
std::optional<Solution> ParseSolution(const std::string& text, std::string* why) {
  auto fail = [why](std::string reason) -> std::optional<Solution> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  // With exceptions off, a syntax error gives a discarded value, which the next line tests.
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("not JSON");
  if (!doc.is_object()) return fail("not a JSON object");
  Solution out;
  if (doc.contains("level")) {
    // Read wide, so a number past int's range is refused instead of wrapping onto a real level.
    const json& level = doc["level"];
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    // The subtraction is unsigned, so level 0 wraps to the largest value and fails, 1 becomes 0
    // and passes, and the largest int just passes. A number written with a fraction, such as 2.0,
    // is neither integer kind and is refused.
    const bool inRange = level.is_number_unsigned()  ? level.get<std::uint64_t>() - 1 < kMax
                         : level.is_number_integer() ? level.get<std::int64_t>() >= 1 &&
                                                           static_cast<std::uint64_t>(level.get<std::int64_t>()) <= kMax
                                                     : false;
    if (!inRange)
      return fail("\"level\" is not a level number (a whole number from 1 to " +
                  std::to_string(std::numeric_limits<int>::max()) + ")");
    out.level = static_cast<int>(level.get<std::int64_t>());
  }
  // The level may be left out, but the stage list may not; an empty list is accepted.
  if (!doc.contains("stages") || !doc["stages"].is_array()) return fail("no \"stages\" list");
  for (size_t s = 0; s < doc["stages"].size(); ++s) {
    const json& stage = doc["stages"][s];
    const std::string where = "stage " + std::to_string(s);
    if (!stage.is_object() || !stage.contains("pieces") || !stage["pieces"].is_array())
      return fail(where + ": no \"pieces\" list");
    StageSolution st;
    for (size_t i = 0; i < stage["pieces"].size(); ++i) {
      const json& p = stage["pieces"][i];
      const std::string at = where + " piece " + std::to_string(i);
      if (!p.is_object() || !p.contains("kind") || !p["kind"].is_string()) return fail(at + ": no \"kind\"");
      // The name is matched against the game's own kinds, so a solution cannot carry a piece the
      // placement code has no type for.
      auto kind = Data::ObjectTypeFromName(p["kind"].get<std::string>());
      if (!kind) return fail(at + ": unknown kind \"" + Excerpt(p["kind"].get<std::string>()) + "\"");
      if (!p.contains("start") || !p["start"].is_array() || p["start"].size() != 2 || !p["start"][0].is_number() ||
          !p["start"][1].is_number())
        return fail(at + ": \"start\" is not [x, y]");
      glm::vec2 start(p["start"][0].get<double>(), p["start"][1].get<double>());
      // Finiteness is tested after the conversion to float, which can turn a huge double into
      // infinity. Whole numbers within 1000 of zero also make the casts to int in PieceName exact.
      if (!std::isfinite(start.x) || !std::isfinite(start.y) || start.x != std::round(start.x) ||
          start.y != std::round(start.y) || std::fabs(start.x) > 1000 || std::fabs(start.y) > 1000)
        return fail(at + ": \"start\" must be whole grid numbers");
      st.pieces.push_back({*kind, start});
    }
    out.stages.push_back(std::move(st));
  }
  return out;
}

// Puts the file's name in front of each reason, shortened by Excerpt to 200 characters.
std::optional<Solution> LoadSolutionFile(const std::string& path, std::string* why) {
  const std::string name = Excerpt(path, 200);
  auto fail = [&](const std::string& reason) -> std::optional<Solution> {
    if (why) *why = name + ": " + reason;
    return std::nullopt;
  };
  // Non-blocking, so a pipe with no writer is refused instead of waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::string("cannot read (") + std::strerror(errno) + ")");
  // Closes the descriptor on each way out below, the early failures included.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Examines the opened descriptor and not the path, so the file checked is the one that is read.
  // Directories, pipes and devices are refused.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file");
  // Read one byte past the cap to tell a file at the cap from a longer one (a file may grow as it is read).
  std::string text(kMaxSolutionBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    // A signal that interrupts the read is no failure; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::string("cannot read (") + std::strerror(errno) + ")");
    // Zero bytes means the end of the file. The loop otherwise stops when the buffer is full,
    // which is one byte more than the cap allows.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > kMaxSolutionBytes)
    return fail("larger than " + std::to_string(kMaxSolutionBytes / 1024) + " KiB; a solution is far smaller");
  // Cuts off the unused zero bytes, which the JSON parser would reject as text after the document.
  text.resize(got);
  std::string reason;
  auto s = ParseSolution(text, &reason);
  if (!s) return fail(reason);
  return s;
}

// ---------------------------------------------------------------- output

namespace {

// Sets whether story triggers open their scenes for one scope, then puts the old setting back.
struct StorySwitch {
  // Takes the old value before the constructor body changes it, because member initializers run
  // first. Nested switches therefore unwind correctly, as when Begin calls Frame.
  bool was = StoryHandler::playStories;
  explicit StorySwitch(bool on) { StoryHandler::playStories = on; }
  ~StorySwitch() { StoryHandler::playStories = was; }
};

// Fixed decimals so a result prints the same wherever it was computed.
ojson Fixed(double v, int decimals) {
  // With two decimals, 2.346 becomes 234.6, is rounded to 235 and comes out as 2.35.
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

}  // namespace

// Uses the ordered JSON type, so keys print in the order they are set here. "firstBreak" and
// "peakLoad" are present for each stage, as null when there is nothing to report, while "error"
// appears only when there is one.
std::string ToJsonLine(const PlayResult& r) {
  ojson out = ojson::object();
  if (r.level > 0) out["level"] = r.level;
  else out["level"] = nullptr;  // no level could be read from the arguments
  ojson stages = ojson::array();
  for (const StageResult& s : r.stages) {
    ojson st = {{"stage", s.stage}, {"outcome", s.outcome}, {"placed", s.placed}, {"seconds", Fixed(s.seconds, 2)}};
    if (s.firstBreak) {
      const BreakRecord& b = *s.firstBreak;
      st["firstBreak"] = {{"piece", b.piece},
                          {"kind", b.kind},
                          {"end", b.end},
                          {"at", {Fixed(b.at.x, 2), Fixed(b.at.y, 2)}},
                          {"force", Fixed(b.force, 1)},
                          {"breakForce", Fixed(b.breakForce, 1)},
                          {"seconds", Fixed(b.seconds, 2)}};
    } else {
      st["firstBreak"] = nullptr;
    }
    if (s.peakLoad) {
      const PeakLoad& p = *s.peakLoad;
      st["peakLoad"] = ojson{{"piece", p.piece}, {"ratio", Fixed(p.ratio, 2)}, {"at", {Fixed(p.at.x, 2), Fixed(p.at.y, 2)}}};
    } else {
      st["peakLoad"] = nullptr;
    }
    stages.push_back(std::move(st));
  }
  out["stages"] = std::move(stages);
  out["won"] = r.won;
  out["CurrentLevel"] = r.currentLevel;
  out["NextLevelToLoad"] = r.nextLevelToLoad;
  if (!r.error.empty()) out["error"] = r.error;
  // Outside text in an error must not keep the line from printing.
  return out.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

// ---------------------------------------------------------------- hinge breaks

namespace {

// One log is shared by the watches of a stage. Positions are stored relative to the origin, the
// grid's start position, and so are in the coordinates a solution file uses for its pieces.
struct BreakLog {
  std::optional<BreakRecord> first;
  std::optional<PeakLoad> peak;
  double startTime = 0;
  glm::vec2 origin{0};
};

// Added to every live piece: hears its hinge breaks after the piece's own handlers.
class BreakWatch : public engine::Behaviour {
 public:
  // Shared ownership keeps the log alive for watches that are still on their pieces after RunStage
  // has let go of it.
  std::shared_ptr<BreakLog> log;

  // A broken road drops its hinges' limits to 0 before this hears of the break: keep the limits the
  // physics step was run with.
  void FixedUpdate() override {
    // Looked up once: a search of the object's behaviours each fixed step showed in the frame's cost.
    if (!piece_) piece_ = GetComponent<BuildObjects::BuildObject>();
    // The object may carry no build object, and then there is nothing to measure.
    auto* piece = piece_.get();
    if (!piece) return;
    // The forces of the step just run, against the limits it ran with.
    Consider(*piece, piece->startJoint.get(), startLimit_, true);
    Consider(*piece, piece->endJoint.get(), endLimit_, false);
    // Stored after the comparison, so the next fixed step measures against the values read here.
    // On the first call both are still 0, which Consider ignores.
    startLimit_ = piece->startJoint ? piece->startJoint->breakForce() : 0;
    endLimit_ = piece->endJoint ? piece->endJoint->breakForce() : 0;
  }

  // Records the first break of the stage and ignores later ones, which may only follow from it.
  // The watch must have been given its log before.
  void OnJointBreak2D(engine::Joint2D& joint) override {
    if (!log || log->first) return;
    auto* piece = GetComponent<BuildObjects::BuildObject>();
    BreakRecord r;
    r.piece = gameObject().name();
    r.breakForce = joint.breakForce();
    if (piece) {
      r.kind = Data::ObjectTypeName(piece->objectType);
      // The joint is matched by address. Any joint other than the start hinge is reported as the
      // "end" one.
      const bool atStart = piece->startJoint.get() == &joint;
      r.end = atStart ? "start" : "end";
      r.at = (atStart ? piece->startPoint : piece->endPoint) - log->origin;
      // Replaces the joint's present limit, which may already have been dropped, with the one
      // remembered from the last fixed step.
      r.breakForce = atStart ? startLimit_ : endLimit_;
    }
    r.force = glm::length(joint.reactionForce());
    r.seconds = static_cast<float>(engine::Time::time() - log->startTime);
    log->first = r;
    // Consider stops once a break is recorded, so the load that broke the hinge has to enter the
    // peak here. A force of 50 on a limit of 40 gives 1.25.
    if (r.breakForce > 0 && (!log->peak || r.force / r.breakForce > log->peak->ratio))
      log->peak = PeakLoad{r.piece, r.force / r.breakForce, r.at};
  }

 private:
  // Keeps the highest ratio of force to limit seen before the first break: 30 on a limit of 40
  // gives 0.75, and a later 0.6 leaves it alone. Writing the test as not greater than zero also
  // rejects NaN, and an infinite limit has no useful ratio.
  void Consider(const BuildObjects::BuildObject& piece, const engine::HingeJoint2D* joint, float limit, bool atStart) {
    if (!log || log->first || !joint || !(limit > 0) || !std::isfinite(limit)) return;
    const float ratio = glm::length(joint->reactionForce()) / limit;
    if (!std::isfinite(ratio) || (log->peak && ratio <= log->peak->ratio)) return;
    log->peak = PeakLoad{gameObject().name(), ratio, (atStart ? piece.startPoint : piece.endPoint) - log->origin};
  }

  float startLimit_ = 0, endLimit_ = 0;
  engine::Ref<BuildObjects::BuildObject> piece_;
};

// Set only while RunStage is at work; the watches hold their own reference to the same log.
std::shared_ptr<BreakLog> g_breaks;

}  // namespace

// ---------------------------------------------------------------- play

HeadlessPlayer::HeadlessPlayer(engine::World& world) : world_(world) { engine::Reachability::Force(true); }

// Undoes what the constructor and Join set up. The subscription captures this object, so it must
// not outlive it.
HeadlessPlayer::~HeadlessPlayer() {
  DraggingManager::OnSuccessSnap.Unsubscribe(this);
  engine::Reachability::Force(std::nullopt);
}

// Advances the game by one fixed step of kFrame and then runs the callback, which sees the
// finished frame and may take a screenshot or inspect the world.
void HeadlessPlayer::Frame() {
  // A scene load inside the frame (a reload key, the next level) meets the player's choice too.
  StorySwitch stories(playStories);
  world_.Step(kFrame);
  ++frames_;
  if (afterFrame) afterFrame();
}

// Every failure other than a fallen or stuck hero is reported as "broken".
const char* OutcomeOf(StageFailure failure) {
  switch (failure) {
    case StageFailure::HeroFell: return "fell";
    case StageFailure::HeroStuck: return "stalled";
    default: return "broken";
  }
}

bool StageTakesPieces(int index) {
  // True only when the stage with this index is the current one, the game is neither held nor
  // lost, and no drag is under way. It changes nothing, so it can be asked each frame.
  GameplayController* gc = GameplayController::Instance.get();
  // A finger waits for a scripted camera move (a boss introduction) to end: the strip is hidden meanwhile.
  const CameraController* cam = CameraController::Instance.get();
  return gc && gc->bridgeCount == index && !gc->gameHold() && !gc->bridgeBreak() && DraggingManager::Instance &&
         DraggingManager::Instance->canDrag && !DraggingManager::Instance->isDrag && !(cam && cam->isOnCinematic);
}

// A point in the middle of the screen's width, 6 percent up from its bottom edge: on 1920 by 1080
// pixels that is (960, 64.8).
glm::vec2 StripPoint() { return {engine::Screen::width() * 0.5f, engine::Screen::height() * 0.06f}; }

glm::vec2 ScreenCentre(const engine::RectTransform& rect) {
  // Corners 0 and 2 lie on a diagonal, so their average is the middle of the rectangle.
  const auto c = rect.GetWorldCorners();
  return glm::vec2(c[0] + c[2]) * 0.5f;
}

// Press and release fall in separate frames, so the game gets a step with the finger down before
// it comes up. A tap takes two frames.
bool HeadlessPlayer::Tap(glm::vec2 screen) {
  auto& input = world_.GetSystem<engine::InputSystem>();
  input.Press(screen);
  Frame();
  input.Release(screen);
  Frame();
  return true;
}

bool HeadlessPlayer::TapButton(engine::SceneObject* button) {
  // A missing button, one without a rectangle and an inactive one all give false, and no frame
  // passes.
  auto* rect = button ? button->GetComponent<engine::RectTransform>() : nullptr;
  if (!rect || !button->activeInHierarchy()) return false;
  return Tap(ScreenCentre(*rect));
}

// Tests before each frame and once more after the last, so a condition met in the final frame
// still counts. With a limit of 0 it is tested once and no time passes.
bool HeadlessPlayer::WaitFrames(const std::function<bool()>& until, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (until()) return true;
    Frame();
  }
  return until();
}

// Reports where a kind's slot is and what to press to bring it nearer, without running a frame. A
// result with no slot means the strip does not show that kind.
StripReach ReachSlot(ObjectType kind) {
  StripReach out;
  UI::ItemView* view = UI::ItemView::Instance.get();
  UI::UIScrollingInventory* strip = UI::UIScrollingInventory::Instance.get();
  UI::ItemSlot* slot = view ? view->SlotOf(kind) : nullptr;
  if (!slot || !strip || !slot->gameObject().activeInHierarchy()) return out;
  out.slot = slot;
  // A strip whose scroll rectangle has no viewport is measured by its own rectangle.
  auto* viewport = strip->scrollRect && strip->scrollRect->viewport ? strip->scrollRect->viewport.get()
                                                                     : strip->GetComponent<engine::RectTransform>();
  auto* rect = slot->GetComponent<engine::RectTransform>();
  const auto v = viewport->GetWorldCorners();
  // In screen pixels: the canvas scales its units with the screen.
  const auto c = rect->GetWorldCorners();
  // The middle half of the slot has to be in view. A slot 80 pixels wide centred at 100 has a
  // quarter of 20, so 80 to 120 must lie inside the viewport.
  const float x = ScreenCentre(*rect).x, quarter = std::fabs(c[2].x - c[0].x) * 0.25f;
  out.at = ScreenCentre(*rect);
  if (x - quarter >= v[0].x && x + quarter <= v[2].x) {
    out.inView = true;
  } else {
    // Slides left when the slot sticks out on the left, otherwise right. A hidden slide button
    // leaves the field unset, and SlotInView then gives up.
    engine::Button* slide = x < v[0].x + quarter ? strip->btnLeftSlide.get() : strip->btnRightSlide.get();
    if (slide && slide->gameObject().activeInHierarchy()) out.slide = &slide->gameObject();
  }
  return out;
}

UI::ItemSlot* HeadlessPlayer::SlotInView(ObjectType kind, std::string& error) {
  // Scrolled by the slide buttons, as a finger would.
  for (int tries = 0; tries < 12; ++tries) {
    // Looked up again on each try, because the last slide moved the slots.
    const StripReach r = ReachSlot(kind);
    if (!r.slot) {
      error = "the strip shows no slot of that kind";
      return nullptr;
    }
    if (r.inView) return r.slot;
    if (!r.slide || !TapButton(r.slide)) break;
    // Gives the strip 20 frames to finish scrolling before its position is read again.
    for (int i = 0; i < 20; ++i) Frame();
  }
  error = "the slot could not be scrolled into view";
  return nullptr;
}

// Works out where to release a piece so that its start end lands on the wanted grid point, and
// checks the answer with the game's own snapping. It moves nothing, so CheckSolution can use it
// for stages not yet reached by passing the stage in.
bool DropPoint(const PiecePlacement& piece, glm::vec2 origin, glm::vec2& target, std::string& error,
               BridgeController* on) {
  DraggingManager* dm = DraggingManager::Instance.get();
  BridgeController* stage = on ? on : dm ? dm->currentBridgeController.get() : nullptr;
  if (!dm || !stage || !stage->grid) {
    error = "no stage to build on";
    return false;
  }
  // The drop target whose snap puts the piece's start end on `start`: a cell's middle where the kind
  // snaps down, the lattice line itself where it rounds.
  engine::SceneObject* tpl = nullptr;
  // Finds the placement's template for the kind, whose offsets are needed to work back from the
  // start end to the drop target.
  for (auto& t : dm->buildObj)
    if (t && t->GetComponent<BuildObjects::BuildObject>() &&
        t->GetComponent<BuildObjects::BuildObject>()->objectType == piece.kind)
      tpl = t.get();
  auto* proto = tpl ? tpl->GetComponent<BuildObjects::BuildObject>() : nullptr;
  if (!proto) {
    error = "the placement has no template of that kind";
    return false;
  }
  const glm::vec2 start = origin + piece.start;
  // Reverses the snap: the placed start end is the snapped point plus the template's start offset,
  // so both offsets come off here.
  const glm::vec2 lattice = start - proto->startPointOffset - proto->snapOffset;
  // Half a span into the piece's cell: the snap floors along the axes it spans and rounds the others.
  const glm::vec2 span = BuildObjects::BuildObject::SpanOf(piece.kind);
  // The sign of the span is dropped, so a span of (2, 0) or (-2, 0) moves the target 1 to the
  // right.
  target = lattice + glm::vec2(std::fabs(span.x), std::fabs(span.y)) * 0.5f;
  // A target on the grid's left or right edge line (a vertical strut or balloon at x 0, say) lies on
  // the inclusive bound itself, and the trip through screen pixels may land a hair outside it. A
  // finger releases a little inside; so does this, by less than the snap rounds back.
  if (std::fabs(target.x - stage->gridCord.leftBot.x) < 1e-3f) target.x += 0.25f;
  else if (std::fabs(target.x - stage->gridCord.topRight.x) < 1e-3f) target.x -= 0.25f;
  // Runs the forward calculation on the target found. If the start end misses the wanted point by
  // more than a thousandth of a unit, no release can be trusted to put the piece there and it is
  // refused.
  const glm::vec2 snapped =
      DraggingManager::SnapToGrid(target, piece.kind, stage->grid->startPos.x, dm->snapSize, proto->snapOffset);
  if (glm::length(snapped + proto->startPointOffset - start) > 1e-3f) {
    error = "no grid position puts the piece there";
    return false;
  }
  // Tests the release target and not the snapped position, with the vertical offset that belongs
  // to the kind.
  if (!DraggingManager::IsInGrid(target, stage->gridCord, DraggingManager::OffSetYOf(piece.kind))) {
    error = "off the grid";
    return false;
  }
  return true;
}

// Selects the level, loads the scene and runs one frame for the loader to work in. Each way this
// can fail leaves its own message, and success ends in Join.
bool HeadlessPlayer::Begin(int level, std::string& error) {
  DataManager::SetCurrentLevel(level);
  DataManager::SetNextLevelToLoad(Home::GameManager::LevelMode::BRIDGE_BUILDING);
  // The level itself is played: a story its template triggers is not opened, unless asked for.
  StorySwitch stories(playStories);
  if (!world_.scenes().LoadSceneNow(SceneNames::kGameplay)) {
    error = "the scene \"GameplayScene\" cannot be loaded";
    return false;
  }
  // Cleared before the frame in which the loader runs, so a message found afterwards belongs to
  // this attempt.
  LevelLoader::lastLoadError.clear();
  Frame();  // start steps: the loader creates the level
  LevelLoader* loader = LevelLoader::Instance.get();
  if (!loader && !LevelLoader::lastLoadError.empty()) {
    // The loader refused the level and sent the game home.
    error = LevelLoader::lastLoadError;
    // Play passes this on as errorLogged, and RunHeadless then does not log the same message
    // again.
    loaderLogged_ = true;
    return false;
  }
  if (!loader) {
    error = "\"GameplayScene\" has no level loader";
    return false;
  }
  if (!loader->levelCopy()) {
    error = loader->loadError().empty() ? "level " + std::to_string(level) + " could not be loaded" : loader->loadError();
    loaderLogged_ = true;
    return false;
  }
  return Join(error);
}

bool HeadlessPlayer::Join(std::string& error) {
  // The later steps dereference these instances without testing them again, so Join has to succeed
  // before a stage is played.
  if (!GameplayController::Instance || !DraggingManager::Instance || !UI::UIManager::Instance ||
      !Character::CharacterController::Instance || !engine::Camera::main()) {
    error = "\"GameplayScene\" lacks the controller, placement, UI, hero or camera";
    return false;
  }
  // Unsubscribing first keeps a second Join from counting each snap twice. The counter itself is
  // not reset here; its users compare it before and after a step.
  DraggingManager::OnSuccessSnap.Unsubscribe(this);
  DraggingManager::OnSuccessSnap.Subscribe(this, [this] { ++snaps_; });
  return true;
}

bool HeadlessPlayer::WaitUntilReady(int index, std::string& error) {
  engine::Camera* cam = engine::Camera::main();
  glm::vec3 last = cam ? cam->transform().position() : glm::vec3(0);
  // Counts checks in a row with the camera at exactly the same position; any movement sets it back
  // to 0. The first check compares the position with itself and counts, so a resting camera passes
  // on the second.
  int still = 0;
  for (int i = 0; i < 3000; ++i) {
    const bool ready = StageTakesPieces(index);
    glm::vec3 now = cam ? cam->transform().position() : glm::vec3(0);
    still = (now == last) ? still + 1 : 0;
    last = now;
    // The camera must be at rest because PlacePiece converts its target to screen pixels once and
    // then moves the finger over several frames.
    if (ready && still >= 2) {
      // Names the moment the player first sees the stage's building phase, so a screenshot can be
      // taken of each stage (tools/contact_sheet.sh).
      engine::Log("Headless: stage " + std::to_string(index) + " ready for building at " +
                  std::to_string(world_.time().time) + " s of game time");
      return true;
    }
    Frame();
  }
  error = "stage " + std::to_string(index) + " never became ready for building";
  return false;
}

namespace {
std::string PieceName(const PiecePlacement& piece) {
  return std::string(Data::ObjectTypeName(piece.kind)) + " at [" + std::to_string(static_cast<int>(piece.start.x)) +
         ", " + std::to_string(static_cast<int>(piece.start.y)) + "]";
}

}  // namespace

// Places one piece by a simulated drag and succeeds only if the game reports a snap. The origin is
// the grid's start position, to which the piece's coordinates are relative. Join must have
// succeeded, since the dragging manager is used unchecked.
bool HeadlessPlayer::PlacePiece(const PiecePlacement& piece, glm::vec2 origin, std::string& error) {
  DraggingManager& dm = *DraggingManager::Instance;
  BridgeController* stage = dm.currentBridgeController.get();
  engine::Camera* cam = engine::Camera::main();
  auto& input = world_.GetSystem<engine::InputSystem>();
  const std::string what = PieceName(piece);
  if (!stage || !stage->grid || !cam) {
    error = what + ": no stage to build on";
    return false;
  }

  glm::vec2 target;
  std::string why;
  // Worked out before the finger goes down, so an impossible placement fails without disturbing
  // the strip.
  if (!DropPoint(piece, origin, target, why)) {
    error = what + ": " + why;
    return false;
  }

  // The finger: down on the kind's slot, pulled up out of the strip, moved to the spot, released.
  if (!WaitFrames([&] { return dm.canDrag && !dm.isDrag; }, 200)) {
    // The wait allows up to 200 frames for an earlier drag to end or for dragging to be switched
    // on.
    error = what + ": building is not allowed";
    return false;
  }
  UI::ItemSlot* slot = SlotInView(piece.kind, why);
  if (!slot) {
    error = what + ": " + why;
    return false;
  }
  // Read only after SlotInView has finished scrolling, since that moves the slot.
  const glm::vec2 strip = ScreenCentre(*slot->GetComponent<engine::RectTransform>());
  // The finger aims kFingerLift below the target, to make up for the height at which a dragged
  // piece is held above it.
  const glm::vec2 spot = glm::vec2(cam->WorldToScreenPoint(glm::vec3(target - glm::vec2(0, DraggingManager::kFingerLift), 0)));
  // The orthographic size is half the visible height in world units: 1080 pixels at size 5 give
  // 108 pixels per unit.
  const float pixelsPerUnit = engine::Screen::height() / (2 * cam->orthographicSize());
  const int before = snaps_;
  input.Press(strip);
  Frame();
  // Goes 0.3 units past the pull distance, so the pull clears the strip's threshold and does not
  // just meet it.
  const glm::vec2 pulled = strip + glm::vec2(0, pixelsPerUnit * (UI::UIScrollingInventory::kPullDistance + 0.3f));
  input.MoveTo(pulled);
  Frame();
  if (!dm.isDrag) {
    // Lets go even on failure, so the input system is not left with a finger held down.
    input.Release(pulled);
    Frame();
    error = what + ": the pull out of the strip started no drag";
    return false;
  }
  constexpr int kMoves = 4;
  // Moves in four equal parts, at 25, 50, 75 and 100 percent of the way, so the drag passes
  // through frames as a finger's would and ends exactly on the spot.
  for (int k = 1; k <= kMoves; ++k) {
    input.MoveTo(pulled + (spot - pulled) * (static_cast<float>(k) / kMoves));
    Frame();
  }
  input.Release(spot);
  Frame();
  // The release itself returns no verdict; an unchanged snap count is the sign that the piece was
  // not accepted.
  if (snaps_ == before) {
    error = what + ": the placement refused the piece";
    return false;
  }
  return true;
}

namespace {

// What a finger could not do with a stage's pieces: more of a kind than its inventory holds.
bool CheckInventory(int index, const StageSolution& pieces, BridgeController& stage, std::string& error) {
  // Counts the pieces by kind first, since the inventory holds a number for each kind. Three
  // pieces of a kind with two in stock fail before any is placed.
  std::map<ObjectType, int> wanted;
  for (const PiecePlacement& p : pieces.pieces) ++wanted[p.kind];
  for (auto& [kind, n] : wanted) {
    const int held = stage.inventoryData.CountOf(kind);
    if (n > held) {
      error = "stage " + std::to_string(index) + ": " + std::to_string(n) + " pieces of " + Data::ObjectTypeName(kind) +
              ", the inventory holds " + std::to_string(held);
      return false;
    }
  }
  return true;
}

}  // namespace

bool HeadlessPlayer::CheckSolution(const Solution& solution, std::string& error) {
  GameplayController& gc = *GameplayController::Instance;
  // Stops at the shorter of the two lists. Stages the solution does not mention need no check, as
  // no pieces are placed there.
  for (size_t i = 0; i < solution.stages.size() && i < gc.BridgeStages.size(); ++i) {
    BridgeController* stage = gc.BridgeStages[i].get();
    const int index = static_cast<int>(i);
    if (!stage || !stage->grid) {
      error = "stage " + std::to_string(i) + ": no stage to build on";
      return false;
    }
    if (!CheckInventory(index, solution.stages[i], *stage, error)) return false;
    for (const PiecePlacement& p : solution.stages[i].pieces) {
      glm::vec2 target;
      std::string why;
      // Uses this stage's own grid as origin and passes the stage explicitly, because the dragging
      // manager's current stage is just the one being built.
      if (!DropPoint(p, stage->grid->startPos, target, why, stage)) {
        error = "stage " + std::to_string(i) + ": " + PieceName(p) + ": " + why;
        return false;
      }
    }
  }
  return true;
}

// Waits for the stage, then places its pieces in the order the solution lists them. It stops at
// the first that fails, and the error then names both stage and piece.
bool HeadlessPlayer::PlaceStage(int index, const StageSolution& pieces, StageResult& result, std::string& error) {
  result.stage = index;
  if (!WaitUntilReady(index, error)) return false;
  // Fetched after the wait, when this stage has become the current one.
  BridgeController* stage = GameplayController::Instance->currentBridgeController();
  if (!CheckInventory(index, pieces, *stage, error)) return false;
  const glm::vec2 origin = stage->grid->startPos;
  for (const PiecePlacement& p : pieces.pieces) {
    const int before = snaps_;
    if (!PlacePiece(p, origin, error)) {
      error = "stage " + std::to_string(index) + ": " + error;
      return false;
    }
    // Adds the snaps that really happened instead of assuming one for each piece.
    result.placed += snaps_ - before;
  }
  return true;
}

bool HeadlessPlayer::PressStart() {
  // Calls the button's handler directly instead of tapping it; the frame after it lets the hero
  // start to walk.
  UI::UIManager::Instance->OnStartButton();
  Frame();
  auto* hero = Character::CharacterController::Instance.get();
  if (hero && hero->isWalking) return true;
  // A bridge that gives way in its first live step was started all the same: the stage is lost, not unbuilt.
  GameplayController* gc = GameplayController::Instance.get();
  return gc && gc->bridgeBreak();
}

// Runs frames until the hero crosses, the stage is lost or the time limit passes, and fills in the
// result. It expects PressStart to have succeeded.
void HeadlessPlayer::RunStage(int index, StageResult& result) {
  GameplayController& gc = *GameplayController::Instance;
  BridgeController* stage = gc.currentBridgeController();
  g_breaks = std::make_shared<BreakLog>();
  g_breaks->startTime = engine::Time::time();
  g_breaks->origin = stage && stage->grid ? stage->grid->startPos : glm::vec2(0);
  // The watches are added once all pieces are built. A null entry in the list is passed over.
  if (stage)
    for (auto& piece : stage->allBuiltObject)
      if (piece) piece->gameObject().AddComponent<BreakWatch>()->log = g_breaks;

  const double start = engine::Time::time();
  // Stands unless the loop finds another outcome before the limit in game time is reached.
  result.outcome = "timeout";
  while (engine::Time::time() - start < kStageTimeLimit) {
    Frame();
    // The controller's count moves past this index when the stage is done. It is tested before the
    // break, so a bridge that gives way in the frame of the crossing still counts as crossed.
    if (gc.bridgeCount > index) {
      result.outcome = "crossed";
      break;
    }
    if (gc.bridgeBreak()) {
      result.outcome = OutcomeOf(gc.stageFailure());
      break;
    }
  }
  result.seconds = static_cast<float>(engine::Time::time() - start);
  result.firstBreak = g_breaks->first;
  result.peakLoad = g_breaks->peak;
  // The findings have been copied into the result, so the global reference can go.
  g_breaks.reset();
}

PlayResult HeadlessPlayer::Play(int level, const Solution& solution) {
  PlayResult r;
  r.level = level;
  loaderLogged_ = false;
  // Each return goes through here, so the subscription ends and the stored level numbers are read
  // back whether the run was won, lost or refused.
  auto finish = [&] {
    DraggingManager::OnSuccessSnap.Unsubscribe(this);
    r.errorLogged = !r.error.empty() && loaderLogged_;
    r.currentLevel = DataManager::CurrentLevel();
    r.nextLevelToLoad = DataManager::NextLevelToLoad();
    return r;
  };
  // A solution level of 0 fits any level; another number must match the one being played.
  if (solution.level != 0 && solution.level != level) {
    r.error = "the solution is for level " + std::to_string(solution.level);
    return finish();
  }
  if (!Begin(level, r.error)) return finish();
  GameplayController& gc = *GameplayController::Instance;
  const int stages = static_cast<int>(gc.BridgeStages.size());
  // Too many stages is an error, but too few is not: the remaining ones are played with the empty
  // solution below.
  if (static_cast<int>(solution.stages.size()) > stages) {
    r.error = "the solution has " + std::to_string(solution.stages.size()) + " stages, the level " +
              std::to_string(stages);
    return finish();
  }
  // Every stage's pieces are checked before the first is played, so a fault in a later stage is
  // reported even when an earlier one is lost.
  if (!CheckSolution(solution, r.error)) return finish();
  for (int i = 0; i < stages; ++i) {
    StageResult st;
    static const StageSolution kEmpty;
    const StageSolution& pieces = i < static_cast<int>(solution.stages.size()) ? solution.stages[i] : kEmpty;
    // A failure here sets the error and leaves this stage out of the result list, unlike a stage
    // that was started and lost.
    if (!PlaceStage(i, pieces, st, r.error)) return finish();
    // A finger looks at the bridge before pressing start (the guide hand shows on level 1 meanwhile).
    for (int f = 0; f < kPauseBeforeStartFrames; ++f) Frame();
    if (!PressStart()) {
      // The hero did not set off and nothing broke. That is an outcome and not an error, so
      // RunHeadless returns 1 for it, not 2.
      st.outcome = "no_road";
      r.stages.push_back(st);
      return finish();
    }
    RunStage(i, st);
    r.stages.push_back(st);
    if (st.outcome != "crossed") return finish();
  }
  // Reached only when the loop ended without an early return, that is, after each stage was
  // crossed.
  r.won = gc.bridgeCount >= stages;
  return finish();
}

// Makes a fresh folder and points the game's data at it, so a run neither reads nor changes the
// player's saved progress. If the folder cannot be made the path stays empty and nothing is
// redirected.
ScratchDataFolder::ScratchDataFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "spanfolk-play-XXXXXX").string();
  // mkdtemp replaces the six X characters in the buffer itself, which is why it needs a writable
  // string.
  if (char* made = ::mkdtemp(pattern.data())) path_ = made;
  if (!path_.empty()) {
    engine::PrefsStore::ResetDefault();
    engine::DataFolder::SetOverride(path_);
  }
}

// Takes the override away before deleting the folder, so the data path does not point at a removed
// directory. The error code keeps a failed deletion from throwing out of the destructor.
ScratchDataFolder::~ScratchDataFolder() {
  if (path_.empty()) return;
  engine::PrefsStore::ResetDefault();
  engine::DataFolder::ClearOverride();
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

int RunHeadless(int level, const std::optional<std::string>& solutionFile, bool useDataFolder, std::ostream& out,
                const std::function<bool(engine::World&)>& afterFrame,
                const std::function<void(engine::World&)>& onPlayed) {
  PlayResult result;
  result.level = level;
  // Ends a run that never got as far as a world. The JSON line is still printed, so a script
  // reading the output finds one result in this case too.
  auto refuse = [&](const std::string& why) {
    result.error = why;
    engine::LogError("Headless player: " + why);
    out << ToJsonLine(result) << std::endl;
    return 2;
  };
  // Declared outside the block that holds the world, so the temporary folder is removed only after
  // the world has been destroyed.
  std::optional<ScratchDataFolder> scratch;
  if (!useDataFolder) {
    scratch.emplace();
    if (scratch->path().empty()) return refuse("cannot make a temporary data folder");
  }
  Solution solution;
  if (solutionFile) {
    std::string why;
    auto loaded = LoadSolutionFile(*solutionFile, &why);
    if (!loaded) return refuse(why);
    solution = *loaded;
  }
  {
    // Declared before the player, which keeps a reference to it, so the player is destroyed first.
    engine::World world(std::make_unique<engine::ManualClock>());
    HeadlessPlayer player(world);
    // Starts true when there is a callback and then holds its latest answer. Answers given while
    // the level is being played do not cut the play short.
    bool wantsMore = static_cast<bool>(afterFrame);
    if (afterFrame) player.afterFrame = [&] { wantsMore = afterFrame(world); };
    result = player.Play(level, solution);
    // Called after a failed play as well, while the world still exists.
    if (onPlayed) onPlayed(world);
    // Runs extra frames after the level for as long as the callback asks for them, up to a
    // million, so a callback that never says no cannot keep the process going for good.
    for (int i = 0; wantsMore && result.error.empty() && i < 1000000; ++i) player.Frame();
    // Dropped before the world quits, since the lambda holds references to locals of this block.
    player.afterFrame = nullptr;
    world.Quit();
  }
  if (!result.error.empty() && !result.errorLogged) engine::LogError("Headless player: " + result.error);
  out << ToJsonLine(result) << std::endl;
  // The return value is 0 for a won level, 1 for one played but not won, and 2 when an error kept
  // the run from being carried out.
  if (!result.error.empty()) return 2;
  return result.won ? 0 : 1;
}

}  // namespace Spanfolk::Gameplay::Development
