/*
 * Finds recipe files under the Resources folder, renders them to samples and keeps the results by
 * clip path. Failed clips are kept too, as empty ones, so a later lookup neither retries nor logs
 * again. LoadFolders renders whole folders ahead of time on several threads, while Get renders a
 * single clip when it is first asked for. Both go through Synthesize, which uses no member data
 * and can therefore run on the workers; the clip map has no lock and is touched on the calling
 * thread alone.
 */
#include "engine/audio/sound_bank.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace engine {

namespace {

std::optional<std::string> ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<nlohmann::json> ReadRecipeJson(const AudioClip& clip, std::string* error) {
  auto path = SoundBank::RecipePath(clip);
  if (!path) {
    *error = "a clip path must stay inside Resources";
    return std::nullopt;
  }
  auto text = ReadText(*path);
  if (!text) {
    *error = "no sound recipe at " + path->string();
    return std::nullopt;
  }
  // With exceptions turned off, parse reports bad text as a discarded value, so the failure can be
  // returned through error with the path in it.
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded()) {
    *error = "sound recipe " + path->string() + " is not valid JSON";
    return std::nullopt;
  }
  return j;
}

}  // namespace

std::optional<std::filesystem::path> SoundBank::RecipePath(const AudioClip& clip) {
  std::filesystem::path rel(clip);
  if (clip.empty() || rel.is_absolute()) return std::nullopt;
  // A .. part is refused wherever it stands, even if the path would end up back inside Resources.
  for (auto& part : rel)
    if (part == "..") return std::nullopt;
  // The suffix is appended, not swapped in, so a dot in the name survives: Sounds/v1.2 reads
  // v1.2.json.
  return AssetStore::Root() / "Resources" / (clip + ".json");
}

std::optional<SynthClip> SoundBank::Synthesize(const AudioClip& clip, int sampleRate, std::string* error) {
  auto j = ReadRecipeJson(clip, error);
  if (!j) return std::nullopt;
  try {
    // The reason a base recipe could not be read is dropped here; the recipe that names it fails
    // with a message of its own.
    auto resolve = [](const std::string& base) -> std::optional<nlohmann::json> {
      std::string ignored;
      return ReadRecipeJson(base, &ignored);
    };
    return SoundSynth::Render(SoundRecipe::FromJson(*j, resolve), sampleRate);
  } catch (const std::exception& e) {
    *error = std::string("sound recipe refused: ") + e.what();
    return std::nullopt;
  }
}

const SynthClip& SoundBank::Get(const AudioClip& clip) {
  if (auto it = clips_.find(clip); it != clips_.end()) return it->second;
  std::string error;
  auto made = Synthesize(clip, sampleRate_, &error);
  if (!made) {
    LogError(clip + ": " + error + "; the clip stays silent");
    made.emplace();
    made->sampleRate = sampleRate_;
  }
  // References to unordered_map elements survive later insertions, so a returned clip stays valid
  // while others are added.
  return clips_.emplace(clip, std::move(*made)).first->second;
}

namespace {
constexpr size_t kBackgroundThreads = 2;
constexpr int kBackgroundNice = 10;

// Lowers the calling thread's scheduling priority (Linux keeps a nice value per thread).
void GiveWay() {
#if defined(__linux__)
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kBackgroundNice);
#endif
}
}  // namespace

size_t SoundBank::LoadFolders(const std::vector<std::string>& folders, Pace pace) {
  std::vector<AudioClip> todo;
  const std::filesystem::path resources = AssetStore::Root() / "Resources";
  for (auto& folder : folders) {
    std::error_code ec;
    // A folder that cannot be opened sets ec, which ends the loop before its first pass.
    for (auto it = std::filesystem::directory_iterator(resources / folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      if (it->path().extension() != ".json") continue;
      AudioClip clip = folder + "/" + it->path().stem().string();
      if (!clips_.count(clip)) todo.push_back(clip);
    }
  }
  // Directory order is unspecified; sorting gives the error lines below a stable order.
  std::sort(todo.begin(), todo.end());

  struct Result {
    std::optional<SynthClip> clip;
    std::string error;
  };
  // Sized before the threads start and never resized: a worker writes just the slots whose index
  // it drew from next, so no lock is needed.
  std::vector<Result> results(todo.size());
  std::atomic<size_t> next{0};
  const bool background = pace == Pace::Background;
  auto work = [&] {
    if (background) GiveWay();
    for (size_t i; (i = next++) < todo.size();) results[i].clip = Synthesize(todo[i], sampleRate_, &results[i].error);
  };
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // With 8 cores and 20 clips this gives 8 threads, or 2 in the background; with no clips it is 0
  // and nothing is started.
  const size_t threads = std::min<size_t>(todo.size(), background ? std::min(cores, kBackgroundThreads) : cores);
  // The caller's own thread keeps its priority: the pool does the background work.
  std::vector<std::thread> pool;
  for (size_t t = background ? 0 : 1; t < threads; ++t) pool.emplace_back(work);
  if (!background) work();
  for (auto& th : pool) th.join();

  size_t sounding = 0;
  for (size_t i = 0; i < todo.size(); ++i) {
    if (!results[i].clip) {
      // Logged here, on the caller's thread, one line per refused clip.
      LogError(todo[i] + ": " + results[i].error + "; the clip stays silent");
      results[i].clip.emplace();
      results[i].clip->sampleRate = sampleRate_;
    } else {
      ++sounding;
    }
    clips_.emplace(todo[i], std::move(*results[i].clip));
  }
  return sounding;
}

}  // namespace engine
