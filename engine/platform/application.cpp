/*
 * Keeps the frame-rate cap in one file-local variable; rates outside 1 to 1000 become -1.
 */
#include "engine/platform/application.h"

namespace engine {

namespace {
int gTargetFrameRate = -1;
}

int Application::targetFrameRate() { return gTargetFrameRate; }

void Application::SetTargetFrameRate(int fps) { gTargetFrameRate = fps >= 1 && fps <= 1000 ? fps : -1; }

}  // namespace engine
