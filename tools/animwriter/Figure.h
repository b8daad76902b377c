// The generated skinned test character: a jointed figure of eleven bones
// (pelvis, torso, head, two arms and two legs of two segments each), each
// part a box that follows its bone, about 18 units tall, standing on z = 0
// with z up and facing -y. Its clips pose every bone in model space (a
// child's orientation includes its parent's), as the skeleton expects.
#pragma once

#include <string>
#include <vector>

#include "animwriter/AnimWriter.h"
#include "kmic/KmiCompiler.h"

namespace AnimTool {

enum FigureBone {
  cPelvis = 0,
  cTorso,
  cHead,
  cLeftUpperArm,
  cLeftForearm,
  cRightUpperArm,
  cRightForearm,
  cLeftThigh,
  cLeftShin,
  cRightThigh,
  cRightShin,
  cFigureBones
};

// The mesh, bones in depth-first pre-order (bone 0 the pelvis).
Kmic::Mesh FigureMesh();
// The bind-pose pivot of each bone in model space.
KyrMath::Vector3 FigurePivot(int bone);
int FigureParent(int bone);

// A walk cycle of 16 frames (8-bit packing), a wave of 12 frames (16-bit
// packing) and a two-frame squat (8-bit packing).
std::vector<ClipFrame> WalkClip();
std::vector<ClipFrame> WaveClip();
std::vector<ClipFrame> SquatClip();

// A linear track that carries the figure around a circle of the given
// radius in `frames` frames at 30 Hz (scale, rotation and translation).
LinearTrack CircleTrack(float radius, int frames);

struct FigureFiles {
  std::vector<uint8_t> kmi, walk, wave, squat, circle;
};
// Everything above written out; the model's pointers computed for `target`.
bool BuildFigureFiles(uint32_t target, FigureFiles* files, std::string* error);

}  // namespace AnimTool
