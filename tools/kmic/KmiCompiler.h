// The model compiler: turns a simple mesh description into a .kmi image whose
// packet lists the engine draws as they stand.
//
// A rigid model is drawn by the main VU1 program: one upload of the position
// scale and offset (draw-context qwords 16 and 17), then per material its
// context (texture registers, patched when the model is loaded) and its
// triangles as Z3DGTV strips of 16-bit positions, the first packet through the
// merging entry and the rest through its twin. Vertex colours carry the
// lighting: with a light given, each colour is multiplied by ambient plus
// diffuse from the vertex normal.
//
// A skinned model is drawn by the skinned-model program: the scale and
// offset, the bone matrices (an UploadBoneMatrixAll packet in each frame's
// packet data, the places of its matrices recorded per bone), the contexts,
// strips with per-vertex bone weights (and normals for the lit entries), and
// last a packet that moves the VU1 input buffers back under the bone area.
//
// Materials marked `sorted` become depth-sorted parts of a rigid model: their
// packets (behind their own scale and offset upload) form the model's dynamic
// list, filed by the order table at the centre of their triangles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Math/La.h"

namespace Kmic {

struct Color {
  uint8_t r = 255, g = 255, b = 255, a = 255;  // 255 is full intensity
};

struct Vertex {
  KyrMath::Vector3 pos{0.0f, 0.0f, 0.0f};
  Color color;
  KyrMath::Vector2 uv{0.0f, 0.0f};       // texture repeats per unit; -8 to 8
  KyrMath::Vector3 normal{0.0f, 0.0f, 0.0f};
  // Skinned models: up to four bones and weights (the weights are
  // normalised; a vertex with none follows bone 0).
  int bones[4] = {-1, -1, -1, -1};
  float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct Material {
  std::string texture;  // texture name; empty: untextured
  bool clamp = false;   // clamp the texture instead of repeating it
  bool sorted = false;  // a depth-sorted part (transparent surfaces)
};

struct Triangle {
  uint32_t v[3] = {0, 0, 0};
  uint32_t material = 0;
};

struct Bone {
  std::string name;
  int parent = -1;                          // -1 for the root (bone 0 only)
  KyrMath::Vector3 pivot{0.0f, 0.0f, 0.0f};  // in model space
};

struct Mesh {
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<Triangle> triangles;
  std::vector<Material> materials;
  // Empty for a rigid model. Bones are listed parent before children, each
  // subtree whole (depth-first pre-order); bone 0 is the root.
  std::vector<Bone> bones;

  // Appends another mesh (its materials after this one's).
  void Append(const Mesh& other);
};

struct Options {
  uint32_t target = 0;            // base address the image's pointers are computed for
  bool light = false;             // bake lighting into the vertex colours (rigid models)
  KyrMath::Vector3 lightDir{0.0f, 0.0f, -1.0f};  // direction the light travels
  float ambient = 0.35f;
  float diffuse = 0.75f;
  // Untextured rigid materials at full scale: a colour of 255 draws at full
  // brightness (by default every colour is halved for the texture's
  // modulation, which leaves an untextured one at half brightness).
  bool fullUntextured = false;
};

// Builds the image. False, with the reason in *error, when the mesh is
// unusable (bad indices, too many bones, a bone order that is not pre-order,
// no triangles ...).
bool Compile(const Mesh& mesh, const Options& options, std::vector<uint8_t>* image, std::string* error);

// Moves every pointer of an image made by Compile to a new base.
bool Retarget(std::vector<uint8_t>& image, uint32_t newTarget, std::string* error);

// Reads a mesh description (text, see ParseMesh in KmiText.cpp).
bool ParseMesh(const std::string& text, Mesh* mesh, std::string* error);

// Generated shapes (model space, z up). Each has one material.
Mesh Box(const std::string& name, const KyrMath::Vector3& mn, const KyrMath::Vector3& mx, Color color,
         const std::string& texture, float uvScale = 1.0f);
Mesh Cylinder(const std::string& name, float radius, float height, int segments, Color color,
              const std::string& texture);
Mesh Ramp(const std::string& name, float width, float length, float height, Color color, const std::string& texture);
// A buoy: a cylinder with a cone on top, striped in two colours.
Mesh Buoy(const std::string& name, float radius, float height, Color a, Color b, const std::string& texture);
// A boat hull: a pointed bow, a flat transom, a deck.
Mesh Hull(const std::string& name, float length, float beam, float depth, Color color, const std::string& texture);
// A flat grid (water or ground) of n x n quads.
Mesh Plane(const std::string& name, float size, int n, float uvRepeat, Color color, const std::string& texture);
// Appends a part to a mesh with every vertex of the part bound wholly to one
// bone and every triangle on material 0 (figures built of rigid limbs).
void AppendRigid(Mesh& mesh, const Mesh& part, uint32_t bone);
// A jointed arm of `segments` boxes along x, one bone per segment, each
// vertex weighted to its segment's bone and (near a joint) the next.
Mesh SkinnedArm(const std::string& name, int segments, float segmentLength, float thickness, Color color,
                const std::string& texture);

}  // namespace Kmic
