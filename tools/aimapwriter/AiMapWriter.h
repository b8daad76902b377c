// Writer of AI map images (.mp path maps and .mpz zone maps).
//
// A course is described in a small text source (ParseCourse, format below) or
// built directly (tests). BuildMaps resamples each path into legs of
// AiParams::pathSampleLn units plus a zero-length closing leg, adds a run-out
// segment after every "ainodefinish..." node, marks a failure route out of
// every node that has none, puts the eight grid slots across the start gate,
// and writes the path map and the zone map derived from it (path 0 of each
// segment and its pylons, ending at the finish line, each segment linked to
// its zone by zoneSegmentName). WriteMapImage lays a resolved graph out as an image with
// the map magic in word 0 and offsets in every pointer field; every image it
// returns has passed AI::CheckMapImage.
//
// Used by the aimapwriter command (the sample disc) and by the AI's tests to
// make fixtures. Every failure is returned as one line naming the source line
// or the fault; nothing is thrown.
//
// Source format, one statement a line, '#' starts a comment:
//   map NAME
//   grid SPACING BACK Z            slot spacing across the gate, distance
//                                  behind it, water height
//   runout LENGTH                  length of the run-out after each finish
//   node NAME                      the first node is "ainodestart"; a route
//                                  ends at a node named "ainodefinish..."
//   segment NAME FROM TO [shortcut] [failure] [frequency N] [speed F] [time T]
//   path NAME LEFT RIGHT           a line of the last segment (first: main),
//                                  water widths left and right
//   point X Y [LEFT RIGHT]         a point of the last path (widths from here on)
//   pylon X Y DX DY                a marker post of the last segment
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/ai/Map.h"

namespace AiMapWriter {

struct SourcePoint {
  float x, y, left, right;
};

struct SourcePath {
  std::string name;
  std::vector<SourcePoint> points;
};

struct SourceSegment {
  std::string name, from, to;
  bool shortcut = false;
  bool failure = false;
  int32_t frequency = 100;
  float speedFactor = 1.0f;
  float nominalTime = 0.0f;
  std::vector<SourcePath> paths;
  std::vector<AI::Pylon> pylons;
};

struct Course {
  std::string name;
  float gridSpacing = 2.5f, gridBack = 0.0f, gridZ = 0.0f;
  float runout = 30.0f;
  std::vector<std::string> nodes;
  std::vector<SourceSegment> segments;
};

bool ParseCourse(const std::string& text, Course* course, std::string* error);

// A resolved graph, laid out as it is written.
struct ImagePath {
  std::string name;
  AI::Vector2 start{0.0f, 0.0f};
  std::vector<AI::PathElement> elements;  // N records, the last closing
};

struct ImageSegment {
  std::string name, zoneName;
  int from = 0, to = 0;  // node indices
  bool hasAttrs = true;
  AI::Segment::Attrs attrs{0, 1, {1.0f, 1.0f, 1.0f}, 1.0f, 100};
  float nominalTime = 0.0f;
  std::vector<ImagePath> paths;
  std::vector<AI::Pylon> pylons;
};

struct ImageGraph {
  std::string name;
  std::vector<std::string> nodes;
  std::vector<ImageSegment> segments;  // listed by their nodes in this order
  int startNode = 0, finishNode = -1;
  bool hasGrid = true;
  AI::Map::Attrs grid{};
};

// Points resampled into legs of `legLength` (the last may be shorter) and the
// closing element; widths follow the source points.
ImagePath ResamplePath(const SourcePath& path, float legLength);

// The image of a graph (offsets, not yet inflated).
std::vector<uint8_t> WriteMapImage(const ImageGraph& graph);

// The path map and the zone map of a course.
bool BuildMaps(const Course& course, std::vector<uint8_t>* pathMap, std::vector<uint8_t>* zoneMap,
               std::string* error);

}  // namespace AiMapWriter
