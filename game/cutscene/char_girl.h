/*
 * Gives story code one method per action of the girl, each forwarding a name field to the base
 * class's SetAnimation with true as the second argument. The defaults apply unless the scene data
 * sets another name.
 */
#pragma once
// The girl of the stories. The animation names are fields, set on the scene object.
#include <string>

#include "game/cutscene/character_base.h"

namespace Spanfolk::Cutscene {

class CharGirl : public CharacterBase {
 public:
  std::string waving = "waving";
  std::string happy_proposal = "happy_proposal";
  std::string kissing = "kissing";
  std::string scare = "scare";
  std::string happy_jumping = "happy_jumping";

  void PlayWaving() { SetAnimation(waving, true); }
  void PlayHappyProposal() { SetAnimation(happy_proposal, true); }
  void PlayKissing() { SetAnimation(kissing, true); }
  void PlayScare() { SetAnimation(scare, true); }
  void PlayHappyJumping() { SetAnimation(happy_jumping, true); }

  // A new animation field must be listed here as well, or scene data cannot override its default.
  static void Reflect(engine::Fields<CharGirl>& f) {
    CharacterBase::Reflect(f);
    f.Field("waving", &CharGirl::waving).Field("happy_proposal", &CharGirl::happy_proposal).Field("kissing", &CharGirl::kissing).Field("scare", &CharGirl::scare).Field("happy_jumping", &CharGirl::happy_jumping);
  }
};

}  // namespace Spanfolk::Cutscene
