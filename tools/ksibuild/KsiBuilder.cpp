/*
 * Appends checked models to one growing buffer, pointing each at the address where its bytes will
 * land; the first bad model stops the work.
 */
#include "ksibuild/KsiBuilder.h"

#include <cstring>

#include "common/KyrEngine/ZModel.h"
#include "kmic/KmiCompiler.h"

namespace Ksi {

bool Build(const std::vector<std::vector<uint8_t>>& models, uint32_t target, std::vector<uint8_t>* scene,
           std::string* error) {
  scene->clear();
  for (size_t i = 0; i < models.size(); ++i) {
    std::vector<uint8_t> m = models[i];
    char why[200];
    if (!KyrEngine::CheckKmiFileImage(m.data(), m.size(), why, sizeof why)) {
      *error = "model " + std::to_string(i) + " is not a model: " + why;
      return false;
    }
    if (m.size() & 15) {
      *error = "model " + std::to_string(i) + " is not a model image of a size that is a multiple of 16";
      return false;
    }
    // The base follows the scene's length so far: at target 0x1000, after a first model of 0x120
    // bytes, the second gets 0x1120. Only the copy m is moved.
    if (!Kmic::Retarget(m, target + static_cast<uint32_t>(scene->size()), error)) {
      *error = "model " + std::to_string(i) + ": " + *error;
      return false;
    }
    scene->insert(scene->end(), m.begin(), m.end());
  }
  return true;
}

}  // namespace Ksi
