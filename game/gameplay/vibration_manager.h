#pragma once
// The three haptic cues of play; each plays only while the player's vibration switch is on.
class VibrationManager {
 public:
  // Medium impact: a piece snapping into the grid.
  static void PlaySnapInGrid();
  // Success pattern: a crossed stage.
  static void PlaySuccessPassBridge();
  // Failure pattern: the bridge breaking.
  static void PlayBridgeBreak();
};
