#pragma once
// A blur of the whole rendered world (the UI stays sharp), on the camera's object: pass 0 of the
// material across into a temporary image, pass 1 down into the frame shown. The material's "_Size"
// and "_BumpAmt" (engine/render/blur.h) set how far it spreads; both may be ramped while it runs.
#include <memory>
#include <string>

#include "engine/reflect/type_info.h"
#include "engine/render/image_effect.h"
#include "engine/render/material.h"

namespace Spanfolk::Cutscene {

class PostprocessingBlur : public engine::ImageEffect {
 public:
  // Resource path of a "Blur" material.
  std::string postprocessMaterial;

  // This camera's instance of the material, made on first use; null when the path gives none.
  engine::Material* material();
  void OnRenderImage(const engine::FrameImage& source, engine::FrameImage& destination) override;

  static void Reflect(engine::Fields<PostprocessingBlur>& f) {
    f.Field("postprocessMaterial", &PostprocessingBlur::postprocessMaterial);
  }

 private:
  std::shared_ptr<engine::Material> material_;
  std::string madeFrom_;
  engine::FrameImage temporary_;
};

}  // namespace Spanfolk::Cutscene
