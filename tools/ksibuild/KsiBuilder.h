// The scene builder: packs .kmi model images back to back into a .ksi scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ksi {

// Concatenates the models; each is moved to the base it will have when the
// scene is loaded at `target` (so a scene loaded there needs no relocation).
// Every model keeps its size a multiple of 16, so each next model starts on
// the qword boundary its packets need. False, with the reason, for an image
// that the model loader's checks refuse (CheckKmiFileImage) or whose size
// breaks the rule.
bool Build(const std::vector<std::vector<uint8_t>>& models, uint32_t target, std::vector<uint8_t>* scene,
           std::string* error);

}  // namespace Ksi
