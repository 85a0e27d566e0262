#pragma once
// Application-wide settings the game sets at run time.
namespace engine {

struct Application {
  // Frames per second the window loop aims at; -1 (the default) runs at the display's rate.
  static int targetFrameRate();
  // Values from 1 to 1000 cap the rate; anything else means the display's rate.
  static void SetTargetFrameRate(int fps);
};

}  // namespace engine
