// The region-file writer: builds a ".CRG" image (common/KyrEngine/
// CollisionRegionFile.h) from a readable description, for the collision
// tests' fixtures, the craft sandbox and course data.
//
// A description (CrgDesc) is a list of regions, each a CollisionRegionParams
// record (frame, surface values, shape code and object type) and, for a
// static mesh, its vertices (int16, in frame units) and faces (three vertex
// indices each). Write lays them out as the loader reads them: the header,
// then each record followed by its mesh blob when it is a static mesh. It
// refuses what the loader would refuse (vertex coordinates or counts that do
// not fit their fields, face indices outside the mesh).
//
// The text form (ParseDescription, used by the command `crgwriter`) is one
// statement a line, '#' starting a comment:
//   version N
// These set the values of the regions made after them:
//   surface FRICTION COR       friction and coefficient of restitution
//   mass M | misc X | weight W (material weight)
//   material N|default|dirt|wood|stone|metal|plastic
//   object N                   object type: 0 static solid, else a trigger
// and these make regions:
//   SHAPE frame R0X R0Y R0Z R1X R1Y R1Z R2X R2Y R2Z OX OY OZ
//   SHAPE box X0 Y0 Z0 X1 Y1 Z1      an axis-aligned frame over the box
//     with SHAPE plane, sphere, cylinder, cube or code N (any shape code)
//   mesh SCALE OX OY OZ        a mesh in a frame of uniform scale SCALE at
//                              (OX, OY, OZ); the vertex and face statements
//                              that follow belong to it:
//   vertex X Y Z               int16 frame units
//   face A B C                 vertex indices from 0, counter-clockwise
//                              seen from the solid side's outside
// A plane's normal points along its frame's third row; its surface lies
// halfway up that row (a plane "box" at z Z0..Z1 lies at (Z0 + Z1) / 2).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/CollisionRegionFile.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace CrgWriter {

struct RegionDesc {
  CollisionRegionParams params{};
  std::vector<KyrMath::SVector3> verts;           // a static mesh's vertices
  std::vector<std::array<int16_t, 3>> faces;      // and faces
  uint16_t meshFlags = 0;
};

struct CrgDesc {
  int32_t version = 1;
  std::vector<RegionDesc> regions;
};

// A record with these values (mass, misc 0).
CollisionRegionParams Params(int shapeCode, int objectType, const KyrMath::Matrix43& tm, float friction, float COR,
                             int material = cMaterialDefault, float materialWeight = 0.0f);
// The frame mapping the unit cube onto the axis-aligned box.
KyrMath::Matrix43 BoxFrame(const KyrMath::Box3& box);
// The frame of uniform scale s at origin o (a mesh's frame).
KyrMath::Matrix43 ScaleFrame(float s, const KyrMath::Vector3& o);

// Parses the text form. False with "line N: what is wrong".
bool ParseDescription(const std::string& text, CrgDesc* desc, std::string* error);
// Lays the description out as a region file. False with what is wrong.
bool Write(const CrgDesc& desc, std::vector<uint8_t>* image, std::string* error);

}  // namespace CrgWriter
