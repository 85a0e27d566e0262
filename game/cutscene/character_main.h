/*
 * Gives the story hero one named call per mood or move, so that a story script never spells out an
 * animation name. Each call hands its string field to CharacterBase::SetAnimation, which ignores a
 * name that is already current and otherwise plays it on the skeleton. The names are reflected, so
 * a scene can point a call at another animation without a code change.
 */
#pragma once
// The story hero (a class apart from the mini-game's hero). The animation names are fields, set on the scene object.
#include <string>

#include "game/cutscene/character_base.h"

namespace Spanfolk::Cutscene {

class CharacterMain : public CharacterBase {
 public:
  // Each default equals its field's name, odd spellings included, so an animation renamed in the
  // skeleton needs a new value here or in the scene.
  std::string thinking_fail = "thinking_fail";
  std::string thinking_succes = "thinking_succes";
  std::string sad = "sad";
  std::string happy_crying = "happy_crying";
  std::string thinking_love = "thinking_love";
  std::string kissing = "kissing";
  std::string walking_proposal = "walking_proposal";
  std::string angry = "angry";
  std::string flying_scare = "flying_scare";
  std::string flying_angry = "flying_angry";
  std::string happy_jumping = "happy_jumping";
  std::string scare_lookUp = "scare_lookUp";
  std::string proposing = "proposing";
  std::string fall_to_ground = "fall_to_ground";

  void PlayThinkingFail() { SetAnimation(thinking_fail, true); }
  void PlayThinkingSuccess() { SetAnimation(thinking_succes, true); }
  void PlaySad() { SetAnimation(sad, true); }
  void PlayHappyCrying() { SetAnimation(happy_crying, true); }
  void PlayThinkingLove() { SetAnimation(thinking_love, true); }
  void PlayKissing() { SetAnimation(kissing, true); }
  void PlayWalkingProposal() { SetAnimation(walking_proposal, true); }
  void PlayAngry() { SetAnimation(angry, true); }
  void PlayFlyingScare() { SetAnimation(flying_scare, true); }
  void PlayFlyingAngry() { SetAnimation(flying_angry, true); }
  void PlayHappyJumping() { SetAnimation(happy_jumping, true); }
  void PlayScareLookUp() { SetAnimation(scare_lookUp, true); }
  // These last two play once instead of looping. The name stays current after the end, so a
  // repeated call does nothing until another animation has been set.
  void PlayProposing() { SetAnimation(proposing, false); }
  void PlayFallToGround() { SetAnimation(fall_to_ground, false); }

  static void Reflect(engine::Fields<CharacterMain>& f) {
    // The base lists its own field, anim; without this call the scene's skeleton reference would
    // not be among the hero's fields.
    CharacterBase::Reflect(f);
    f.Field("thinking_fail", &CharacterMain::thinking_fail).Field("thinking_succes", &CharacterMain::thinking_succes).Field("sad", &CharacterMain::sad).Field("happy_crying", &CharacterMain::happy_crying).Field("thinking_love", &CharacterMain::thinking_love).Field("kissing", &CharacterMain::kissing).Field("walking_proposal", &CharacterMain::walking_proposal).Field("angry", &CharacterMain::angry).Field("flying_scare", &CharacterMain::flying_scare).Field("flying_angry", &CharacterMain::flying_angry).Field("happy_jumping", &CharacterMain::happy_jumping).Field("scare_lookUp", &CharacterMain::scare_lookUp).Field("proposing", &CharacterMain::proposing).Field("fall_to_ground", &CharacterMain::fall_to_ground);
  }
};

}  // namespace Spanfolk::Cutscene
