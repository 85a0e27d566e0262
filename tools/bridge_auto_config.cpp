// Batch edits of the fixed anchors in level and stage templates.
//
//   bridge_auto_config update-level [--dry-run] LEVEL...        every anchor of the levels' stages: scale 1.5
//   bridge_auto_config config-hinge [--dry-run] [--stage ID] STAGE   one "body" child per anchor showing its sprite
//
// LEVEL and STAGE are files or resource paths ("Level/Level5", "Stage/TestStage"). --dry-run prints what
// would change and writes nothing. Exit status: 0 done, 1 a file could not be handled, 2 bad arguments.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/gameplay/development/bridge_auto_config.h"

namespace {
int Usage() {
  std::cerr << "usage: bridge_auto_config update-level [--dry-run] LEVEL...\n"
               "       bridge_auto_config config-hinge [--dry-run] [--stage ID] STAGE\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string op = argv[1];
  bool dryRun = false;
  std::string stage;
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dry-run") == 0) dryRun = true;
    else if (std::strcmp(argv[i], "--stage") == 0 && i + 1 < argc) stage = argv[++i];
    else if (argv[i][0] == '-') return Usage();
    else files.emplace_back(argv[i]);
  }
  if (op == "update-level") return BridgeAutoConfig::UpdateLevel(files, dryRun, std::cout) == 0 ? 0 : 1;
  if (op == "config-hinge") {
    if (files.size() != 1) return Usage();
    return BridgeAutoConfig::ConfigHinge(files[0], stage, dryRun, std::cout) == 0 ? 0 : 1;
  }
  return Usage();
}
