/*
 * Runs the fourth story as one timed coroutine, from the joy over the beaten boss to the alien's
 * escape with the girl. The boss is posed in the set-up step; OnPlayingStory then reports unset
 * references and starts Play, which skips the action of an actor that is not there. Waits are
 * matched to the tweens or cut short of them to overlap two actions.
 */
#include "game/cutscene/story4.h"

#include "engine/time/sequence.h"
#include "engine/tween/tween.h"
#include "game/cutscene/story_moves.h"
#include "game/scene_names.h"

namespace Spanfolk::Cutscene {

void Story4::Start() { StoryBase::Start(); }

// Puts the boss into his fall apart from Play, which gives him no animation of its own and just
// lifts him away.
void Story4::SetUpBeforePlayingStory() {
  if (char_boss) char_boss->PlayDieFall();
}

void Story4::OnPlayingStory() {
  ReportMissing(SceneNames::kStory4, {{"char_boy", bool(char_boy)},
                           {"char_girl", bool(char_girl)},
                           {"char_boss", bool(char_boss)},
                           {"char_bossAlien", bool(char_bossAlien)},
                           {"anchorPos_bossFlying", bool(anchorPos_bossFlying)},
                           {"renderLightUFO", bool(renderLightUFO)}});
  StartSequence(Play());
}

engine::Sequence Story4::Play() {
  namespace tw = engine::tweens;
  co_await engine::NextFrame();
  if (char_boy) char_boy->PlayHappyJumping();
  if (char_girl) char_girl->PlayHappyJumping();
  co_await engine::Wait(1.5f);
  // 3, 4: the saucer's light lifts the beaten boss away.
  if (renderLightUFO) FadeSprite(*renderLightUFO, 1, 0.3f);
  if (char_boss) {
    if (anchorPos_bossFlying) tw::MoveY(char_boss->transform(), anchorPos_bossFlying->transform().position().y, 2);
    tw::Scale(char_boss->transform(), 0.75f, 2);
  }
  if (char_girl) char_girl->PlayScare();
  if (char_boy) char_boy->PlayScareLookUp();
  // Lasts as long as the rise and the shrinking to three quarters, so the light goes out once he
  // is up.
  co_await engine::Wait(2);
  if (renderLightUFO) FadeSprite(*renderLightUFO, 0, 0.5f);
  co_await engine::Wait(0.5f);
  // 5-8: the alien drops in, knocks the hero down, roars and runs off with her.
  if (char_bossAlien) {
    char_bossAlien->gameObject().SetActive(true);
    char_bossAlien->PlayFallDown();
  }
  co_await engine::Wait(0.6f);
  if (char_boy) char_boy->PlayFallToGround();
  if (char_girl) {
    char_girl->PlayScare();
    // She is pushed half a unit aside over 0.5 s; the roar starts after 0.25 s, halfway through.
    tw::MoveX(char_girl->transform(), char_girl->transform().position().x + 0.5f, 0.5f);
  }
  co_await engine::Wait(0.25f);
  if (char_bossAlien) char_bossAlien->PlayRoar();
  co_await engine::Wait(1.1f);
  if (char_bossAlien) {
    ChangeDirection(char_bossAlien->transform(), -1);
    char_bossAlien->PlayRunKiddnap();
  }
  // Hidden as the alien's run begins, so she does not stay behind in the scene.
  if (char_girl) char_girl->gameObject().SetActive(false);
  // 5 units in 3 s. The hero turns angry after 2 s, with the run still going, and the 3.5 s of
  // waits let it finish before the story ends.
  if (char_bossAlien) tw::MoveX(char_bossAlien->transform(), char_bossAlien->transform().position().x + 5, 3);
  co_await engine::Wait(2);
  if (char_boy) char_boy->PlayAngry();
  co_await engine::Wait(1.5f);
  // Ending here without leaving would hold the player in this scene for ever.
  OnFinish();
}

SPANFOLK_REGISTER_COMPONENT(Story4);

}  // namespace Spanfolk::Cutscene
