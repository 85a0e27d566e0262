#pragma once
// Batch edits of the fixed anchors in stage and level template files, run by hand
// (tools/bridge_auto_config). The files are edited as text: only the values the operation sets are
// written, every other byte stays as it was, and a file is replaced by writing beside it and renaming.
//
//   UpdateLevel: every anchor of every stage of the given level templates gets the scale (1.5, 1.5, 0).
//   ConfigHinge: every anchor of one stage that shows a sprite gets exactly one child "body" showing that
//                sprite, and its own sprite renderer is switched off.
//
// Anchors are the nodes a stage lists under "Grid/Fixed_hinges" (its "add" entry, or its own
// Grid/Fixed_hinges children). A file that cannot be parsed is reported in one line and left alone.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

class BridgeAutoConfig {
 public:
  struct Edit {
    bool ok = false;
    std::string error;                 // why nothing was done (ok false)
    std::string text;                  // the edited file text (ok true)
    std::vector<std::string> changes;  // one line per value changed; empty: nothing to do
    std::vector<std::string> skipped;  // anchors left alone, with the reason
  };

  // The edits on a file's text. `stageId` picks a stage of a level file by its "id"; empty means the
  // file's root is the stage. `resources` resolves nested templates ("Anchor") to their files.
  static Edit UpdateLevelText(const std::string& text);
  static Edit ConfigHingeText(const std::string& text, const std::string& stageId,
                              const std::filesystem::path& resources);

  // The operations on files (a path, or a resource path such as "Level/Level5"). With dryRun the
  // changes are printed and nothing is written. Returns the number of files that could not be handled.
  static int UpdateLevel(const std::vector<std::string>& levels, bool dryRun, std::ostream& out);
  static int ConfigHinge(const std::string& targetObject, const std::string& stageId, bool dryRun, std::ostream& out);
  static void ConfigLevel() {}

  // Writes `text` beside `file` and renames it over the file; false with `error` set on failure.
  static bool ReplaceFile(const std::filesystem::path& file, const std::string& text, std::string& error);
  static std::filesystem::path Resolve(const std::string& pathOrResource);
};
