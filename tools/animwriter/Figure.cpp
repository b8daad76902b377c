#include "animwriter/Figure.h"

#include <cmath>

using KyrMath::Quaternion;
using KyrMath::Vector3;

namespace AnimTool {
namespace {

struct PartDef {
  const char* name;
  int parent;
  Vector3 pivot;          // model space, bind pose
  Vector3 mn, mx;         // the part's box, model space
  Kmic::Color color;
};

// Pre-order: each bone is followed by the whole subtree of its children.
const PartDef kParts[cFigureBones] = {
    {"pelvis", -1, {0, 0, 9}, {-2.2f, -1.2f, 8}, {2.2f, 1.2f, 10}, {60, 60, 160, 255}},
    {"torso", cPelvis, {0, 0, 10}, {-2.5f, -1.4f, 10}, {2.5f, 1.4f, 15}, {210, 60, 50, 255}},
    {"head", cTorso, {0, 0, 15}, {-1.2f, -1.2f, 15.3f}, {1.2f, 1.2f, 18}, {240, 200, 160, 255}},
    {"l_upper_arm", cTorso, {-2.9f, 0, 14.5f}, {-3.7f, -0.6f, 11.8f}, {-2.6f, 0.6f, 14.8f}, {210, 60, 50, 255}},
    {"l_forearm", cLeftUpperArm, {-3.15f, 0, 11.8f}, {-3.6f, -0.5f, 9.2f}, {-2.7f, 0.5f, 11.8f}, {240, 200, 160, 255}},
    {"r_upper_arm", cTorso, {2.9f, 0, 14.5f}, {2.6f, -0.6f, 11.8f}, {3.7f, 0.6f, 14.8f}, {210, 60, 50, 255}},
    {"r_forearm", cRightUpperArm, {3.15f, 0, 11.8f}, {2.7f, -0.5f, 9.2f}, {3.6f, 0.5f, 11.8f}, {240, 200, 160, 255}},
    {"l_thigh", cPelvis, {-1.2f, 0, 8}, {-2.0f, -0.8f, 4.2f}, {-0.4f, 0.8f, 8}, {50, 50, 120, 255}},
    {"l_shin", cLeftThigh, {-1.2f, 0, 4.2f}, {-1.9f, -1.6f, 0}, {-0.5f, 0.7f, 4.2f}, {40, 40, 40, 255}},
    {"r_thigh", cPelvis, {1.2f, 0, 8}, {0.4f, -0.8f, 4.2f}, {2.0f, 0.8f, 8}, {50, 50, 120, 255}},
    {"r_shin", cRightThigh, {1.2f, 0, 4.2f}, {0.5f, -1.6f, 0}, {1.9f, 0.7f, 4.2f}, {40, 40, 40, 255}},
};

const Vector3 kXAxis(1, 0, 0), kYAxis(0, 1, 0), kZAxis(0, 0, 1);

// Local rotations (relative to the parent) to model-space orientations.
std::vector<Quaternion> ToModelSpace(const Quaternion (&local)[cFigureBones]) {
  std::vector<Quaternion> q(cFigureBones);
  for (int i = 0; i < cFigureBones; ++i) {
    const int p = kParts[i].parent;
    q[i] = p < 0 ? local[i] : q[p] * local[i];
    q[i].Normalize();
  }
  return q;
}

ClipFrame Frame(const Quaternion (&local)[cFigureBones], const Vector3& root) {
  ClipFrame f;
  f.rootOffset = root;
  f.bones = ToModelSpace(local);
  // The marker rides on the right hand.
  f.marker = Vector3(3.15f, 0.0f, 9.2f);
  f.markerRotation = f.bones[cRightForearm];
  return f;
}

}  // namespace

Vector3 FigurePivot(int bone) { return kParts[bone].pivot; }
int FigureParent(int bone) { return kParts[bone].parent; }

Kmic::Mesh FigureMesh() {
  Kmic::Mesh m;
  m.name = "figure";
  m.materials.push_back(Kmic::Material{});
  for (int i = 0; i < cFigureBones; ++i) {
    Kmic::Bone b;
    b.name = kParts[i].name;
    b.parent = kParts[i].parent;
    b.pivot = kParts[i].pivot;
    m.bones.push_back(b);
  }
  for (int i = 0; i < cFigureBones; ++i) {
    Kmic::Mesh box = Kmic::Box(kParts[i].name, kParts[i].mn, kParts[i].mx, kParts[i].color, "");
    Kmic::AppendRigid(m, box, i);
  }
  return m;
}

std::vector<ClipFrame> WalkClip() {
  constexpr int n = 16;
  constexpr float kTwoPi = 6.2831853f;
  std::vector<ClipFrame> frames;
  for (int f = 0; f < n; ++f) {
    const float ph = kTwoPi * static_cast<float>(f) / n;
    const float s = std::sin(ph);
    Quaternion local[cFigureBones];
    local[cTorso] = Quaternion(kZAxis, 0.12f * s);
    local[cLeftUpperArm] = Quaternion(kXAxis, 0.6f * s);
    local[cLeftForearm] = Quaternion(kXAxis, -0.5f);
    local[cRightUpperArm] = Quaternion(kXAxis, -0.6f * s);
    local[cRightForearm] = Quaternion(kXAxis, -0.5f);
    local[cLeftThigh] = Quaternion(kXAxis, -0.55f * s);
    local[cLeftShin] = Quaternion(kXAxis, 0.5f * (1.0f - std::cos(ph)) * 0.6f);
    local[cRightThigh] = Quaternion(kXAxis, 0.55f * s);
    local[cRightShin] = Quaternion(kXAxis, 0.5f * (1.0f + std::cos(ph)) * 0.6f);
    frames.push_back(Frame(local, Vector3(0.0f, 0.0f, 9.0f + 0.25f * std::fabs(std::cos(ph)))));
  }
  return frames;
}

std::vector<ClipFrame> WaveClip() {
  constexpr int n = 12;
  constexpr float kTwoPi = 6.2831853f;
  std::vector<ClipFrame> frames;
  for (int f = 0; f < n; ++f) {
    const float s = std::sin(kTwoPi * static_cast<float>(f) / n);
    Quaternion local[cFigureBones];
    // The right arm raised out and forward of the shoulders (turned 0.9
    // about z from straight out to the side), the forearm upright and
    // swinging in that plane: the hand comes level with the top of the
    // head, clear of it seen from the front and, in front of the face,
    // seen from the side. (Raised straight out to the side, the arm lay
    // behind the head in profile and looked as if it went through it.)
    local[cRightUpperArm] = Quaternion(kZAxis, -0.9f) * Quaternion(kYAxis, -2.0f);
    local[cRightForearm] = Quaternion(kYAxis, -0.75f - 0.35f * s);
    local[cHead] = Quaternion(kZAxis, 0.25f * s);
    local[cLeftUpperArm] = Quaternion(kYAxis, 0.15f);
    frames.push_back(Frame(local, Vector3(0.0f, 0.0f, 9.0f)));
  }
  return frames;
}

std::vector<ClipFrame> SquatClip() {
  std::vector<ClipFrame> frames;
  for (int f = 0; f < 2; ++f) {
    const float k = static_cast<float>(f);
    Quaternion local[cFigureBones];
    local[cLeftThigh] = Quaternion(kXAxis, -1.1f * k);
    local[cRightThigh] = Quaternion(kXAxis, -1.1f * k);
    local[cLeftShin] = Quaternion(kXAxis, 1.9f * k);
    local[cRightShin] = Quaternion(kXAxis, 1.9f * k);
    local[cTorso] = Quaternion(kXAxis, -0.4f * k);
    frames.push_back(Frame(local, Vector3(0.0f, 0.0f, 9.0f - 2.6f * k)));
  }
  return frames;
}

LinearTrack CircleTrack(float radius, int frames) {
  LinearTrack t;
  t.channels = 7;
  t.frameHZ = 30.0f;
  t.looped = true;
  for (int f = 0; f < frames; ++f) {
    const float a = 6.2831853f * static_cast<float>(f) / static_cast<float>(frames);
    SrtKey k;
    k.S = 1.0f;
    // Face along the path: it runs anticlockwise, along (-sin a, cos a),
    // and the figure faces -y at rest, so it turns by a + pi.
    k.R = Quaternion(kZAxis, a + 3.14159265f);
    k.T = Vector3(radius * std::cos(a), radius * std::sin(a), 0.0f);
    t.keys.push_back(k);
  }
  return t;
}

bool BuildFigureFiles(uint32_t target, FigureFiles* files, std::string* error) {
  Kmic::Options o;
  o.target = target;
  if (!Kmic::Compile(FigureMesh(), o, &files->kmi, error)) return false;
  return WriteClip(WalkClip(), false, &files->walk, error) && WriteClip(WaveClip(), true, &files->wave, error) &&
         WriteClip(SquatClip(), false, &files->squat, error) &&
         WriteLinearAnimation(CircleTrack(12.0f, 90), &files->circle, error);
}

}  // namespace AnimTool
