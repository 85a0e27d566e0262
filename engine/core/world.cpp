/*
 * Owns the scene objects and drives their life: creation and cloning, waking, the frame loop,
 * sequences and destruction. Step fixes the order of a frame, from starts and fixed steps through
 * updates and rendering to the queued destroys. Game code called on the way may create, disable or
 * destroy almost anything, so walks use snapshots of Refs or lists that are not altered meanwhile.
 * Destruction therefore has two stages: DestroyNow and DestroyComponentNow run the last calls and
 * mark things dead, and CollectGarbage frees the memory once no walk or GarbageHold is active.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/guarded_call.h"
#include "engine/core/log.h"

namespace engine {

namespace {
// Live Worlds in creation order; Current() is the newest.
std::vector<World*>& LiveWorlds() {
  static std::vector<World*> worlds;
  return worlds;
}

// Lists a parent before its children, in sibling order. ActivateTrees depends on this to wake
// parents first.
void CollectTree(SceneObject& obj, std::vector<SceneObject*>& out) {
  out.push_back(&obj);
  for (auto* c : obj.transform().children()) CollectTree(c->gameObject(), out);
}

// Lower execution order goes first, and equal orders go by registration number.
bool Before(const Behaviour* a, int orderA, uint64_t seqA, int orderB, uint64_t seqB) {
  return orderA != orderB ? orderA < orderB : seqA < seqB;
}
}  // namespace

// While at least one hold exists CollectGarbage does nothing, so pointers to destroyed behaviours
// and objects stay readable. Holds nest by counting; a copy would count down twice, so copying is
// disabled.
struct World::GarbageHold {
  explicit GarbageHold(World& w) : world(w) { ++world.holdGarbage_; }
  ~GarbageHold() { --world.holdGarbage_; }
  GarbageHold(const GarbageHold&) = delete;
  GarbageHold& operator=(const GarbageHold&) = delete;
  World& world;
};

World::World(std::unique_ptr<Clock> clock) : clock_(clock ? std::move(clock) : std::make_unique<SteadyClock>()) {
  // Registered before the managers are built, so Current() already returns this world in their
  // constructors.
  LiveWorlds().push_back(this);
  scenes_ = std::make_unique<SceneManager>(*this);
  assets_ = std::make_unique<AssetStore>(*this);
}

World::~World() {
  for (auto& s : sequences_) {
    s->stopped = true;
    // A sequence that is running keeps its root until Resume gets control back and clears it.
    if (!s->running) s->root = Sequence();
  }
  sequences_.clear();
  // Objects that the destroy calls create get theirs too.
  for (int round = 0; round < 16; ++round) {
    std::vector<Ref<SceneObject>> roots;
    for (auto* r : roots_)
      if (!r->isTemplate() && !r->destroyPending_) roots.emplace_back(r);
    if (roots.empty()) break;
    for (auto& r : roots)
      if (r) DestroyNow(*r);
  }
  // Covers sequences that the destroy calls above have started.
  for (auto& s : sequences_) s->root = Sequence();
  sequences_.clear();
  // What is left, such as templates, is marked dead before any memory goes, so Refs between these
  // objects read as null during the teardown.
  for (auto& o : objects_) {
    for (auto& c : o->components_) c->MarkDestroyed();
    o->MarkDestroyed();
  }
  // The lists of raw pointers are emptied before the objects that own the behaviours.
  behaviours_.clear();
  for (auto& list : frameLists_) list.clear();
  objects_.clear();
  roots_.clear();
  scenes_.reset();
  assets_.reset();
  systems_.clear();
  std::erase(LiveWorlds(), this);
}

World* World::Current() { return LiveWorlds().empty() ? nullptr : LiveWorlds().back(); }

// ---- objects ----

SceneObject* World::CreateObject(std::string name, Transform* parent) {
  auto obj = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject* raw = obj.get();
  objects_.push_back(std::move(obj));
  if (parent) {
    // Linked directly instead of through SetParent: the new transform has nothing cached, and its
    // first read notices the parent.
    raw->transform_.parent_ = parent;
    parent->children_.push_back(&raw->transform_);
  } else {
    roots_.push_back(raw);
  }
  return raw;
}

// While the flag is set the object reads as inactive, so components can be attached without
// waking.
SceneObject* World::CreateTemplateObject(std::string name, Transform* parent) {
  SceneObject* raw = CreateObject(std::move(name), nullptr);
  raw->template_ = true;
  if (parent) {
    std::erase(roots_, raw);
    raw->transform_.parent_ = parent;
    parent->children_.push_back(&raw->transform_);
  }
  return raw;
}

void World::MarkAsTemplate(SceneObject& root, const std::string& path) {
  std::vector<SceneObject*> tree;
  CollectTree(root, tree);
  for (auto* o : tree) o->template_ = true;
  // The root alone carries the path, and Destroy refuses objects that have one.
  root.templatePath_ = path;
}

// Clears the flags but wakes nothing; the caller activates the tree once it is ready.
void World::MakeLive(SceneObject& root) {
  std::vector<SceneObject*> tree;
  CollectTree(root, tree);
  for (auto* o : tree) {
    o->template_ = false;
    o->templatePath_.clear();
  }
}

// Copies objects, transforms and empty components, and records each source and copy in `remap` and
// `pairs`. Field values come later, in CloneTree. Children that are not in `sources` are left out,
// so objects added to the tree during the copy are not copied themselves.
SceneObject* World::CloneRecursive(SceneObject& original, Transform* parent, bool asTemplate, RemapContext& remap,
                                   std::vector<std::pair<Behaviour*, Behaviour*>>& pairs,
                                   const std::unordered_set<const SceneObject*>& sources) {
  // The copy may be going into the tree being copied: walk the children as they were at the start.
  const std::vector<Transform*> children = original.transform_.children_;
  SceneObject* clone = CreateTemplateObject(original.name_, parent);
  clone->tag_ = original.tag_;
  clone->layer_ = original.layer_;
  clone->activeSelf_ = original.activeSelf_;
  // Written past the setters, which is allowed because the clone has nothing cached yet.
  clone->transform_.localPosition_ = original.transform_.localPosition_;
  clone->transform_.localEuler_ = original.transform_.localEuler_;
  clone->transform_.localScale_ = original.transform_.localScale_;
  remap.map[&original] = clone;
  remap.map[&original.transform_] = &clone->transform_;
  for (auto& c : original.components_) {
    if (c->destroyed_) continue;
    const TypeInfo& type = c->typeInfo();
    if (!type.create) {
      LogError("Instantiate: " + type.name + " cannot be copied");
      continue;
    }
    // The clone is still a template, so Attach does not wake the copy.
    Behaviour* copy = clone->Attach(type.create(), type);
    copy->enabled_ = c->enabled_;
    remap.map[c.get()] = copy;
    pairs.emplace_back(copy, c.get());
  }
  for (auto* child : children) {
    if (child->owner_->destroyPending_ || !sources.count(child->owner_)) continue;
    CloneRecursive(*child->owner_, &clone->transform_, asTemplate, remap, pairs, sources);
  }
  return clone;
}

// Works in two passes: the whole tree is built first and the fields are copied after that, so the
// map is complete even for a field that refers to an object later in the tree.
SceneObject* World::CloneTree(SceneObject& original, Transform* parent, bool asTemplate) {
  RemapContext remap;
  std::vector<std::pair<Behaviour*, Behaviour*>> pairs;
  std::vector<SceneObject*> tree;
  CollectTree(original, tree);
  const std::unordered_set<const SceneObject*> sources(tree.begin(), tree.end());
  SceneObject* root = CloneRecursive(original, parent, asTemplate, remap, pairs, sources);
  for (auto& [dst, src] : pairs) {
    try {
      CopyFields(dst->typeInfo().fields, dst, src, remap);
    } catch (const std::exception& e) {
      // A component whose copy throws stays in the clone with what it has so far, and the others
      // are still copied.
      LogError("Instantiate: copying " + dst->typeInfo().name + " failed: " + e.what());
    }
  }
  if (!asTemplate) MakeLive(*root);
  return root;
}

SceneObject* World::Instantiate(SceneObject& original, Transform* parent) {
  if (!original.IsAlive()) {
    LogError("Instantiate: the object to copy has been destroyed");
    return nullptr;
  }
  SceneObject* root = CloneTree(original, parent, /*asTemplate=*/false);
  root->name_ += "(Clone)";
  // Waking runs game code that may destroy the copy, so the result is read back through a Ref.
  Ref<SceneObject> copy(root);
  if (root->activeInHierarchy()) ActivateTree(*root);
  return copy.get();  // null when it destroyed itself while waking
}

SceneObject* World::Instantiate(SceneObject& original, const glm::vec3& position, const glm::vec3& euler,
                                Transform* parent) {
  if (!original.IsAlive()) {
    LogError("Instantiate: the object to copy has been destroyed");
    return nullptr;
  }
  SceneObject* root = CloneTree(original, parent, /*asTemplate=*/false);
  root->name_ += "(Clone)";
  // The pose is given in world values, also under a parent, and is set before waking so that Awake
  // and OnEnable already see it.
  root->transform_.SetPosition(position);
  root->transform_.SetEulerAngles(euler);
  Ref<SceneObject> copy(root);
  if (root->activeInHierarchy()) ActivateTree(*root);
  return copy.get();
}

// Queues the object for ProcessDestroys at the end of a frame. With no delay that is the next time
// it runs; a delay of 2 given at time 10 waits for the first frame whose time reaches 12.
void World::Destroy(SceneObject* obj, float delaySeconds) {
  if (!obj || !obj->IsAlive()) return;
  if (obj->isTemplate() && !obj->templatePath().empty()) {
    LogError("Destroy: templates cannot be destroyed (" + obj->templatePath() + ")");
    return;
  }
  // Written so that NaN counts as no delay, as it does in the max below. The flag keeps RunStarts
  // from starting anything under the object.
  if (!(delaySeconds > 0)) obj->destroyQueued_ = true;
  pendingDestroys_.push_back({Ref<SceneObject>(obj), {}, time_.time + std::max(0.0f, delaySeconds)});
}

void World::Destroy(Behaviour* component) {
  if (!component || !component->IsAlive()) return;
  // The component stays live until the queue is processed.
  pendingDestroys_.push_back({{}, Ref<Behaviour>(component), time_.time});
}

void World::DestroyImmediate(SceneObject* obj) {
  if (obj && obj->IsAlive()) DestroyNow(*obj);
  // Frees the memory right away unless a walk or a hold is active; then a later collection does
  // it.
  CollectGarbage();
}

void World::DestroyImmediate(Behaviour* component) {
  if (component && component->IsAlive()) DestroyComponentNow(*component);
  CollectGarbage();
}

void World::DontDestroyOnLoad(SceneObject* obj) {
  if (!obj || !obj->IsAlive()) return;
  // The flag goes on the root because DestroySceneObjects looks at roots alone.
  obj->transform().root().gameObject().persistent_ = true;
}

SceneObject* World::Find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) {
    std::string_view path = nameOrPath;
    if (path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    // Several roots may share a name, so the search goes on until one of them has the rest of the
    // path and the object found is active.
    for (auto* r : roots_) {
      if (r->isTemplate() || !r->IsAlive() || r->name() != rootName) continue;
      Transform* t = r->transform().Find(path.substr(slash + 1));
      if (t && t->gameObject().activeInHierarchy()) return &t->gameObject();
    }
    return nullptr;
  }
  // A plain name is looked up in creation order at any depth, and the first active match wins.
  for (auto& o : objects_)
    if (!o->isTemplate() && !o->destroyPending_ && o->name() == nameOrPath && o->activeInHierarchy()) return o.get();
  return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (!o->isTemplate() && !o->destroyPending_ && o->tag() == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<SceneObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (auto& o : objects_)
    if (!o->isTemplate() && !o->destroyPending_ && o->tag() == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

std::vector<SceneObject*> World::RootObjects() const {
  std::vector<SceneObject*> out;
  for (auto* r : roots_)
    if (!r->isTemplate() && r->IsAlive() && !r->destroyPending_) out.push_back(r);
  return out;
}

// ---- lifecycle ----


void World::Guard(const Behaviour& b, const char* what, const std::function<void()>& call) { CallGuarded(b, what, call); }

void World::RegisterBehaviour(Behaviour& b) {
  // Numbers follow the order of waking. The behaviour joins the sorted lists at the next
  // MergePending.
  b.seq_ = nextSeq_++;
  pendingBehaviours_.push_back(&b);
}

// Keeps a list sorted by execution order then registration; most arrive last.
void World::InsertOrdered(std::vector<Behaviour*>& list, Behaviour* b) {
  // Appending keeps the list sorted when the new entry belongs after the last. With orders 0, 0,
  // 10 a new behaviour of order 0 is placed before the 10 and after both zeros, as its number is
  // higher.
  if (list.empty() || !Before(b, b->order_, b->seq_, list.back()->order_, list.back()->seq_)) {
    list.push_back(b);
    return;
  }
  auto it = std::upper_bound(list.begin(), list.end(), b, [](const Behaviour* x, const Behaviour* y) {
    return Before(x, x->order_, x->seq_, y->order_, y->seq_);
  });
  list.insert(it, b);
}

void World::MergePending() {
  // An insertion would shift the entries under a running ForEachIn, so new behaviours wait until
  // it has finished.
  if (iterating_ > 0) return;
  if (behavioursDirty_) {
    std::erase(behaviours_, nullptr);
    for (auto& list : frameLists_) std::erase(list, nullptr);
    behavioursDirty_ = false;
  }
  if (pendingBehaviours_.empty()) return;
  for (Behaviour* b : pendingBehaviours_) {
    if (!b || b->destroyed_) continue;
    InsertOrdered(behaviours_, b);
    // Each frame list holds just the behaviours whose type has that call, so the others cost
    // nothing per frame.
    for (size_t c = 0; c < frameLists_.size(); ++c)
      if (b->typeInfo().HasFrameCall(static_cast<FrameCall>(c))) InsertOrdered(frameLists_[c], b);
  }
  pendingBehaviours_.clear();
}

void World::EnableBehaviour(Behaviour& b) {
  // One on its way out (a call made while it is destroyed re-enabling it) stays off.
  if (b.live_ || b.destroyed_ || b.destroyPending_ || b.owner_->destroyPending_) return;
  GarbageHold hold(*this);  // b stays readable if OnEnable destroys it at once
  // Set before the call, so a nested enable of the same behaviour returns at the top.
  b.live_ = true;
  CallGuarded(b, "OnEnable", [&] { b.OnEnable(); });
  // Start comes once in a behaviour's life and later, from RunStarts. One that OnEnable has
  // switched off again is not queued.
  if (!b.started_ && !b.inStartQueue_ && b.live_) {
    b.inStartQueue_ = true;
    startQueue_.push_back(&b);
  }
}

void World::DisableBehaviour(Behaviour& b) {
  if (!b.live_) return;
  GarbageHold hold(*this);
  // Cleared before the call, so disabling it again from within OnDisable does nothing. `started_`
  // is kept, so enabling it later does not run Start twice.
  b.live_ = false;
  CallGuarded(b, "OnDisable", [&] { b.OnDisable(); });
}

void World::ActivateTree(SceneObject& root, bool byExecutionOrder) { ActivateTrees({&root}, byExecutionOrder); }

// Runs Awake and then OnEnable on one behaviour before going to the next. Without
// `byExecutionOrder` they go in tree order; with it they are sorted by order, and equal ones keep
// their tree order.
void World::ActivateTrees(const std::vector<SceneObject*>& roots, bool byExecutionOrder) {
  GarbageHold hold(*this);
  std::vector<SceneObject*> tree;
  for (auto* r : roots)
    if (r->activeInHierarchy()) CollectTree(*r, tree);
  std::vector<Behaviour*> list;
  for (auto* o : tree) {
    if (!o->activeInHierarchy()) continue;
    for (auto& c : o->components_)
      if (!c->destroyed_ && (!c->awoken_ || (c->enabled_ && !c->live_))) list.push_back(c.get());
  }
  if (byExecutionOrder)
    std::stable_sort(list.begin(), list.end(), [](const Behaviour* a, const Behaviour* b) { return a->order_ < b->order_; });
  std::vector<Ref<Behaviour>> refs(list.begin(), list.end());
  for (auto& r : refs) {
    Behaviour* b = r.get();
    // Checked again for each one, because calls made earlier in this loop may have destroyed or
    // deactivated it.
    if (!b || b->destroyed_ || b->destroyPending_ || b->owner_->destroyPending_ || !b->owner_->activeInHierarchy())
      continue;
    if (!b->awoken_) {
      // Set before Awake, so a component added from within it, which activates the tree again,
      // does not wake this one a second time.
      b->awoken_ = true;
      RegisterBehaviour(*b);
      CallGuarded(*b, "Awake", [&] { b->Awake(); });
      if (!r || b->destroyed_ || !b->owner_->activeInHierarchy()) continue;
    }
    if (b->enabled_ && !b->live_) EnableBehaviour(*b);
  }
}

void World::DeactivateTree(SceneObject& obj) {
  std::vector<SceneObject*> tree;
  CollectTree(obj, tree);
  DisableObjects(tree);
}

void World::DisableObjects(const std::vector<SceneObject*>& objects) {
  GarbageHold hold(*this);
  // On-disable calls may add or destroy behaviours and objects: walk a snapshot, skip what has gone.
  std::vector<Ref<Behaviour>> list;
  for (auto* o : objects)
    for (auto& c : o->components_)
      if (!c->destroyed_) list.emplace_back(c.get());
  for (auto& r : list) {
    Behaviour* b = r.get();
    if (!b || b->destroyed_) continue;
    // Reactivated by an earlier call of this walk: it stays as it is now.
    if (b->owner_->activeInHierarchy() && !b->owner_->destroyPending_) continue;
    if (b->live_) DisableBehaviour(*b);
    // Sequences stop here even if the behaviour itself was already disabled.
    StopSequencesOf(*b);
  }
}

void World::OnActiveChanged(SceneObject& obj, bool nowActive) {
  if (obj.isTemplate()) return;
  if (nowActive) ActivateTree(obj);
  else DeactivateTree(obj);
}

void World::RunStarts() {
  MergePending();
  if (startQueue_.empty()) return;
  std::vector<Behaviour*> queue;
  // Behaviours enabled during these Starts go into the emptied queue and wait for the next
  // RunStarts.
  queue.swap(startQueue_);
  std::stable_sort(queue.begin(), queue.end(), [](const Behaviour* a, const Behaviour* b) {
    return Before(a, a->order_, a->seq_, b->order_, b->seq_);
  });
  std::vector<Ref<Behaviour>> refs(queue.begin(), queue.end());
  for (size_t i = 0; i < refs.size(); ++i) {
    Behaviour* b = refs[i].get();
    if (!b) continue;
    // Cleared even if it cannot start now, so that enabling it later queues it again.
    b->inStartQueue_ = false;
    if (b->started_ || b->destroyed_ || !b->live_) continue;
    // An object destroyed during its creation (a duplicate singleton) never starts.
    bool queued = false;
    for (Transform* t = &b->owner_->transform_; t && !queued; t = t->parent_) queued = t->owner_->destroyQueued_;
    if (queued) continue;
    b->started_ = true;
    CallGuarded(*b, "Start", [&] { b->Start(); });
  }
}

template <class Fn>
void World::ForEachIn(const std::vector<Behaviour*>& list, Fn&& fn) {
  // Pending behaviours are merged before the depth rises, as MergePending does nothing after that.
  MergePending();
  struct Iterating {
    int& depth;
    explicit Iterating(int& d) : depth(d) { ++depth; }
    // The destructor lowers the depth even when `fn` throws; a depth left above zero would block
    // merging and collection from then on.
    ~Iterating() { --depth; }
  } iterating(iterating_);
  // While iterating_ is up nothing is merged or collected: the list keeps its length and entries.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    // Looked at for each entry, so one that is disabled or destroyed by an earlier call in the
    // same pass is skipped.
    if (b && b->live_ && b->started_) fn(*b);
  }
}

template <class Fn>
void World::ForEachLive(Fn&& fn) {
  ForEachIn(behaviours_, std::forward<Fn>(fn));
}

template <class Fn>
void World::ForEachLive(FrameCall call, Fn&& fn) {
  ForEachIn(frameLists_[static_cast<size_t>(call)], std::forward<Fn>(fn));
}

// Runs OnDisable and OnDestroy over the tree, tells the systems, then marks components and objects
// dead and unlinks them. The calls see the object alive and still in its place. Templates get
// neither the calls nor the notice to systems.
void World::DestroyNow(SceneObject& obj) {
  if (!obj.IsAlive() || obj.destroyPending_) return;
  // Memory of whatever the calls below destroy stays until the walk is over.
  GarbageHold hold(*this);
  std::vector<SceneObject*> tree;
  CollectTree(obj, tree);
  // Marked before the calls: DisableObjects passes over objects that are still active unless they
  // carry this flag.
  for (auto* o : tree) o->destroyPending_ = true;
  // Everything under the object goes, with what a call moved out of the tree.
  auto collectDoomed = [&] {
    std::vector<SceneObject*> roots{&obj};
    for (auto* o : tree)
      if (o != &obj && o->IsAlive() && !o->transform_.IsChildOf(obj.transform_)) roots.push_back(o);
    std::vector<SceneObject*> doomed;
    for (auto* r : roots)
      if (r->IsAlive()) CollectTree(*r, doomed);
    // An object that was moved out may hold another one that was moved too, which would list it
    // twice, so duplicates are dropped.
    if (roots.size() > 1) {
      std::unordered_set<SceneObject*> seen;
      std::erase_if(doomed, [&](SceneObject* o) { return !seen.insert(o).second; });
    }
    return std::pair(roots, doomed);
  };
  if (!obj.template_) {
    // On-disable for the live ones, then destroyed for everything that woke, from a snapshot: the
    // calls may add behaviours or destroy objects of the tree. Objects a call creates in the tree
    // (or moves into it) go too, after their own calls.
    std::unordered_set<const SceneObject*> called;
    std::vector<SceneObject*> batch = tree;
    // A first round covers the tree, and later ones cover objects its calls added. The limit stops
    // calls that keep creating more.
    for (int round = 0; round < 16 && !batch.empty(); ++round) {
      DisableObjects(batch);
      std::vector<Ref<Behaviour>> woke;
      for (auto* o : batch)
        for (auto& c : o->components_)
          if (!c->destroyed_ && c->awoken_) woke.emplace_back(c.get());
      for (auto& r : woke) {
        Behaviour* b = r.get();
        if (!b || b->destroyed_ || b->destroyCalled_) continue;
        // Set before the call, so OnDestroy runs at most once per behaviour, even through nested
        // destroys.
        b->destroyCalled_ = true;
        CallGuarded(*b, "OnDestroy", [&] { b->OnDestroy(); });
      }
      called.insert(batch.begin(), batch.end());
      batch.clear();
      for (auto* o : collectDoomed().second)
        if (!called.count(o)) {
          o->destroyPending_ = true;
          batch.push_back(o);
        }
    }
  }
  // Collected afresh, since the last calls may have changed the tree.
  auto [roots, doomed] = collectDoomed();
  if (!obj.template_)
    for (auto* o : doomed)
      for (auto& sys : systems_) sys->OnObjectDestroyed(*o);
  for (auto* o : doomed) {
    o->destroyPending_ = true;
    for (auto& c : o->components_) {
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      c->live_ = false;
      StopSequencesOf(*c);
      c->MarkDestroyed();
    }
  }
  // Links are cut at the top of each doomed tree; those inside it stay until the memory goes.
  for (auto* r : roots) {
    if (!r->IsAlive()) continue;
    if (Transform* p = r->transform_.parent_) std::erase(p->children_, &r->transform_);
    else std::erase(roots_, r);
    r->transform_.parent_ = nullptr;
  }
  for (auto* o : doomed) o->MarkDestroyed();
  garbage_ = true;
}

// Same order as for objects: OnDisable, sequences stopped, OnDestroy, then marked dead. A
// component that never woke gets no OnDestroy.
void World::DestroyComponentNow(Behaviour& b) {
  if (b.destroyed_ || b.destroyPending_) return;
  GarbageHold hold(*this);
  b.destroyPending_ = true;
  if (b.live_) DisableBehaviour(b);
  StopSequencesOf(b);
  if (b.awoken_ && !b.destroyCalled_) {
    b.destroyCalled_ = true;
    CallGuarded(b, "OnDestroy", [&] { b.OnDestroy(); });
  }
  b.destroyed_ = true;
  b.live_ = false;
  b.MarkDestroyed();
  garbage_ = true;
}

void World::ProcessDestroys() {
  // Destroy calls may queue further destroys, which go in the same frame for up to 16 rounds; what
  // remains waits for the next frame.
  for (int round = 0; round < 16 && !pendingDestroys_.empty(); ++round) {
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (auto& p : pendingDestroys_) (p.at <= time_.time + kTimeTolerance ? due : later).push_back(p);
    // Swapped before anything is destroyed, so entries added by the calls land in the live queue
    // and not in the list being walked.
    pendingDestroys_.swap(later);
    if (due.empty()) break;
    for (auto& p : due) {
      if (p.component) DestroyComponentNow(*p.component);
      else if (p.obj) DestroyNow(*p.obj);
    }
  }
}

void World::CollectGarbage() {
  // `garbage_` stays set on this early return, so a later call does the work.
  if (!garbage_ || iterating_ > 0 || holdGarbage_ > 0) return;
  garbage_ = false;
  // Lists of raw pointers drop destroyed behaviours before their memory goes.
  auto gone = [](const Behaviour* b) { return !b || b->destroyed_; };
  std::erase_if(behaviours_, gone);
  for (auto& list : frameLists_) std::erase_if(list, gone);
  std::erase_if(pendingBehaviours_, gone);
  std::erase_if(startQueue_, gone);
  behavioursDirty_ = false;
  // Living objects lose their dead components first; dead objects then take theirs with them.
  for (auto& o : objects_)
    if (o->IsAlive())
      std::erase_if(o->components_, [](const std::unique_ptr<Behaviour>& c) { return c->destroyed_; });
  std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return !o->IsAlive(); });
}

void World::DestroySceneObjects() {
  for (auto& sys : systems_) sys->OnSceneUnload();
  // Held as Refs because destroying one root may destroy another.
  std::vector<Ref<SceneObject>> roots(roots_.begin(), roots_.end());
  for (auto& r : roots)
    if (r && !r->isTemplate() && !r->persistent_) DestroyNow(*r);
  CollectGarbage();
}

void World::SetApplicationPaused(bool paused) {
  ForEachLive([&](Behaviour& b) { CallGuarded(b, "OnApplicationPause", [&] { b.OnApplicationPause(paused); }); });
}

void World::SetApplicationFocus(bool focused) {
  ForEachLive([&](Behaviour& b) { CallGuarded(b, "OnApplicationFocus", [&] { b.OnApplicationFocus(focused); }); });
}

void World::Quit() {
  quitRequested_ = true;
  ForEachLive([&](Behaviour& b) { CallGuarded(b, "OnApplicationQuit", [&] { b.OnApplicationQuit(); }); });
}

// ---- frame ----

void World::Frame() {
  double now = clock_->Now();
  // A negative `lastClock_` gives a step of 0 instead of the whole clock reading.
  double dt = lastClock_ < 0 ? 0.0 : now - lastClock_;
  lastClock_ = now;
  Step(static_cast<float>(dt));
}

template <class Fn>
void World::ForEachSystem(const char* what, Fn&& fn) {
  // Systems call game code (contacts, joint breaks, tween callbacks) while walking their own lists:
  // what that code destroys at once keeps its memory until the end of the frame.
  GarbageHold hold(*this);
  // An exception is logged and the next system still gets its turn.
  for (size_t i = 0; i < systems_.size(); ++i) {
    WorldSystem* sys = systems_[i].get();
    try {
      fn(*sys);
    } catch (const std::exception& e) {
      LogError(std::string("Exception in the ") + what + " of " + DottedTypeName(typeid(*sys)) + ": " + e.what());
    } catch (...) {
      LogError(std::string("Exception in the ") + what + " of " + DottedTypeName(typeid(*sys)) +
               ": an exception of unknown type");
    }
  }
}

bool World::GuardedFrame() {
  try {
    Frame();
    return true;
  } catch (const std::exception& e) {
    LogError(std::string("A frame ended early: ") + e.what());
  } catch (...) {
    LogError("A frame ended early: an exception of unknown type");
  }
  // An exception inside the fixed loop would otherwise leave this set.
  time_.inFixedStep = false;
  return false;
}

// Advances the world by one frame. Sequences resume at three points: after each fixed step, after
// Update and after the render calls.
void World::Step(float realDt) {
  if (!(realDt >= 0)) realDt = 0;  // also rejects NaN
  TimeState& t = time_;
  ++t.frameCount;
  t.unscaledDeltaTime = realDt;
  t.unscaledTime += realDt;
  // Limited first and scaled second: 0.5 s with a maximum of 0.1 and a scale of 2 gives 0.2, while
  // the unscaled time still gains 0.5.
  t.deltaTime = std::min(realDt, t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;

  ForEachSystem("frame start", [](WorldSystem& sys) { sys.BeginFrame(); });
  RunStarts();

  t.fixedAccumulator += t.deltaTime;
  const float fixed = t.fixedDeltaTime;
  // With 0.05 accumulated and a step of 0.02 this runs twice and carries 0.01 over. The small
  // margin stops rounding from delaying a step that is due, and the clamp below removes the
  // slightly negative rest it can leave. A step size of 0 or less runs none.
  while (fixed > 0 && t.fixedAccumulator + 1e-6f >= fixed) {
    t.fixedAccumulator -= fixed;
    if (t.fixedAccumulator < 0) t.fixedAccumulator = 0;
    t.fixedTime += fixed;
    t.inFixedStep = true;
    ForEachLive(FrameCall::FixedUpdate, [](Behaviour& b) { CallGuarded(b, "FixedUpdate", [&] { b.FixedUpdate(); }); });
    ForEachSystem("fixed step", [fixed](WorldSystem& sys) { sys.FixedStep(fixed); });
    ResumeSequences(WaitCondition::Kind::FixedStep);
    t.inFixedStep = false;
  }

  // Behaviours enabled since the first RunStarts get their Start before their first Update.
  RunStarts();
  ForEachLive(FrameCall::Update, [](Behaviour& b) { CallGuarded(b, "Update", [&] { b.Update(); }); });
  ResumeSequences(WaitCondition::Kind::NextFrame);
  ForEachSystem("frame update", [&t](WorldSystem& sys) { sys.FrameUpdate(t.deltaTime, t.unscaledDeltaTime); });
  ForEachLive(FrameCall::LateUpdate, [](Behaviour& b) { CallGuarded(b, "LateUpdate", [&] { b.LateUpdate(); }); });
  ForEachSystem("render", [](WorldSystem& sys) { sys.Render(); });
  ForEachLive(FrameCall::PostRender, [](Behaviour& b) { CallGuarded(b, "OnPostRender", [&] { b.OnPostRender(); }); });
  ResumeSequences(WaitCondition::Kind::EndOfFrame);
  ProcessDestroys();
  scenes_->ProcessPending();
  // Runs last, outside the walks and holds of this frame, when nothing here still points at the
  // dead.
  CollectGarbage();
}

// ---- sequences ----

SequenceHandle World::StartSequence(Behaviour& owner, Sequence sequence) {
  if (!sequence.valid()) return {};
  auto state = std::make_shared<SequenceState>();
  state->world = this;
  state->owner = &owner;
  state->ownerToken = owner.lifeToken();
  state->root = std::move(sequence);
  // The promise keeps a raw pointer to the state, which the shared pointer in `sequences_` keeps
  // alive.
  state->root.handle().promise().state = state.get();
  state->current = state->root.handle();
  sequences_.push_back(state);
  // The sequence runs to its first wait before this returns, so the handle may already be
  // finished.
  Resume(*state);
  return SequenceHandle(state);
}

void World::Resume(SequenceState& s) {
  // As in the per-frame calls, what the sequence destroys at once (its own object too) stays readable
  // until the walks of this frame are over.
  GarbageHold hold(*this);
  // While set, stopping the sequence just marks it; its root is cleared below, after resume has
  // returned.
  s.running = true;
  s.wait = {};
  auto h = s.current;
  h.resume();
  s.running = false;
  if (s.root.valid() && s.root.handle().done()) s.finished = true;
  if (s.stopped || s.finished) s.root = Sequence();
}

// Tells whether the wait is over in this phase. Fixed-step and end-of-frame waits are tested in
// their own phase, and the others in the NextFrame phase.
bool World::Ready(SequenceState& s, WaitCondition::Kind phase) {
  using K = WaitCondition::Kind;
  const WaitCondition& w = s.wait;
  switch (phase) {
    case K::FixedStep:
      return w.kind == K::FixedStep && time_.fixedTime > w.target;
    case K::EndOfFrame:
      return w.kind == K::EndOfFrame;
    default:
      break;
  }
  // A wait with frame 7 is not ready in frame 7 and can be in frame 8 at the earliest.
  if (time_.frameCount <= w.frame) return false;
  switch (w.kind) {
    case K::NextFrame: return true;
    case K::Seconds: return time_.time + kTimeTolerance >= w.target;
    case K::Realtime: return time_.unscaledTime + kTimeTolerance >= w.target;
    case K::Until: {
      // A condition that throws stops its sequence: what follows the wait assumed it had come true.
      std::string error;
      try {
        return !w.predicate || w.predicate();
      } catch (const std::exception& e) {
        error = std::string(": ") + e.what();
      } catch (...) {
        error = ": an exception of unknown type";
      }
      // The owner is read only while its token says it is alive.
      std::string owner = s.ownerToken && s.ownerToken->alive && s.owner
                              ? " of " + s.owner->typeInfo().name + " on '" + s.owner->name() + "'"
                              : std::string();
      LogError("Exception in the wait condition of a sequence" + owner + error);
      s.stopped = true;
      if (!s.running) s.root = Sequence();
      return false;
    }
    default: return false;
  }
}

void World::ResumeSequences(WaitCondition::Kind phase) {
  // Sequences started during the pass are left for the next one, as they have already run to their
  // first wait.
  const size_t n = sequences_.size();
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    // The copy keeps the state alive and stays valid when a new sequence makes the vector
    // reallocate.
    std::shared_ptr<SequenceState> s = sequences_[i];
    if (s->finished || s->stopped || s->running) {
      any = true;
      continue;
    }
    if (!s->ownerToken->alive) {
      s->stopped = true;
      s->root = Sequence();
      any = true;
      continue;
    }
    if (Ready(*s, phase)) Resume(*s);
    if (s->finished || s->stopped) any = true;
  }
  if (any)
    std::erase_if(sequences_, [](const std::shared_ptr<SequenceState>& s) { return (s->finished || s->stopped) && !s->running; });
}

void World::StopSequence(const SequenceHandle& handle) {
  auto s = handle.lock();
  if (!s || s->finished || s->stopped) return;
  s->stopped = true;
  if (!s->running) s->root = Sequence();
}

void World::StopSequencesOf(const Behaviour& owner) {
  for (size_t i = 0; i < sequences_.size(); ++i) {
    auto s = sequences_[i];
    if (s->owner != &owner || s->finished || s->stopped) continue;
    // Marked, then cleared at once unless it is running, as when a behaviour is destroyed from its
    // own sequence.
    s->stopped = true;
    if (!s->running) s->root = Sequence();
  }
}

// ---- static helpers ----

SceneObject* Instantiate(SceneObject& original, Transform* parent) {
  // Needs a live World, unlike the Destroy helpers below, which do nothing without one.
  return World::Current()->Instantiate(original, parent);
}
SceneObject* Instantiate(SceneObject& original, const glm::vec3& position, const glm::vec3& euler, Transform* parent) {
  return World::Current()->Instantiate(original, position, euler, parent);
}
void Destroy(SceneObject* obj, float delaySeconds) {
  if (World* w = World::Current()) w->Destroy(obj, delaySeconds);
}
void Destroy(Behaviour* component) {
  if (World* w = World::Current()) w->Destroy(component);
}
void DontDestroyOnLoad(SceneObject* obj) {
  if (World* w = World::Current()) w->DontDestroyOnLoad(obj);
}
SceneObject* Find(std::string_view nameOrPath) {
  World* w = World::Current();
  return w ? w->Find(nameOrPath) : nullptr;
}

float Random::Range(float lo, float hi) {
  // An empty or reversed range gives `lo` without drawing a number, so the generator does not
  // advance.
  if (hi <= lo) return lo;
  std::uniform_real_distribution<float> d(lo, hi);
  return d(World::Current()->random());
}
int Random::Range(int lo, int hiExclusive) {
  // Range(0, 3) gives 0, 1 or 2; Range(3, 4) has one possible value and returns 3 without a draw.
  if (hiExclusive <= lo + 1) return lo;
  std::uniform_int_distribution<int> d(lo, hiExclusive - 1);
  return d(World::Current()->random());
}
float Random::value() { return Range(0.0f, 1.0f); }

}  // namespace engine
