// The contact-hull writer: builds a ".HCP" image (ContactPointArray in
// common/Ondel/WaterCraft.h) from a readable description, for the craft
// tests, the sandbox and the sample disc.
//
// A description (HullDesc) lists the contact points (body space: +x forward,
// y across, +z up; each with its outward normal) and the edges between them
// by point index. Write refuses a hull the game would refuse: no points, more
// than 256, an edge index past the points, a value that is not finite. The
// two table references of the header are written as 0 (the game binds them
// on loading).
//
// The text form (ParseDescription, used by the command `hcpwriter`) is one
// statement a line, '#' starting a comment:
//   point X Y Z NX NY NZ     appends a contact point (index from 0)
//   edge I J                 appends an edge between points I and J
//   ring N RX RY Z           appends N points on an ellipse of radii RX, RY
//                            at height Z (the first on +x, counter-clockwise),
//                            normals pointing outward in plan, and the N
//                            edges joining them in turn
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Math/La.h"

namespace HcpWriter {

struct PointDesc {
  KyrMath::Vector3 p{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 n{0.0f, 0.0f, 1.0f};
};

struct HullDesc {
  std::vector<PointDesc> points;
  std::vector<std::pair<int, int>> edges;

  int AddPoint(const KyrMath::Vector3& p, const KyrMath::Vector3& n);
  void AddEdge(int a, int b) { edges.emplace_back(a, b); }
  // N points on an ellipse at height z and the edges around it.
  void AddRing(int n, float rx, float ry, float z);
};

// Parses the text form; false with "line N: why" in *error.
bool ParseDescription(const std::string& text, HullDesc* desc, std::string* error);
// Writes the image; false with the reason in *error.
bool Write(const HullDesc& desc, std::vector<uint8_t>* image, std::string* error);

}  // namespace HcpWriter
