#include "game/cutscene/postprocessing_blur.h"

#include "engine/render/blur.h"

namespace Spanfolk::Cutscene {

engine::Material* PostprocessingBlur::material() {
  if (postprocessMaterial != madeFrom_) {
    madeFrom_ = postprocessMaterial;
    material_ = postprocessMaterial.empty() ? nullptr : engine::Material::Instantiate(postprocessMaterial);
  }
  return material_.get();
}

void PostprocessingBlur::OnRenderImage(const engine::FrameImage& source, engine::FrameImage& destination) {
  engine::Material* mat = material();
  if (!mat) return;  // the frame goes through as drawn
  const float radius = engine::BlurRadiusPixels(*mat, source.height);
  engine::BlurPass(source, temporary_, 0, radius);
  engine::BlurPass(temporary_, destination, 1, radius);
  // Only held for the frame: a frame-sized buffer is not kept between frames.
  temporary_ = {};
}

SPANFOLK_REGISTER_COMPONENT(PostprocessingBlur);

}  // namespace Spanfolk::Cutscene
