// Test kit of the AI map tests: courses written by the map writer, placed in
// console main memory and inflated as the race loader does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "aimapwriter/AiMapWriter.h"
#include "game/ai/AI.h"
#include "platform/mem/Memory.h"

namespace maptest {

// A small course: a start segment to a fork, two routes and a shortcut to a
// join, and a last segment to the finish.
inline const char kFork[] = R"(
map FORK
grid 2.5 0 0
runout 20
node ainodestart
node fork
node join
node ainodefinish
segment approach ainodestart fork time 5
path approach 10 10
point 0 0
point 0 50
path approachleft 8 12
point -4 0
point -4 50
segment left fork join
path left 10 10
point 0 50
point -30 80
point 0 110
segment right fork join frequency 40
path right 10 10
point 0 50
point 40 80
point 0 110
segment cut fork join shortcut
path cut 3 3
point 0 50
point 0 110
segment home join ainodefinish
path home 10 10
point 0 110
point 0 150
)";

// Images for tests live in main memory from here, one slot of 1 MiB each.
inline uint8_t* ImageSlot(int slot) { return Host::Mem::MainMemory() + 0x1000000 + slot * 0x100000; }

inline uint8_t* Place(const std::vector<uint8_t>& bytes, int slot = 0) {
  uint8_t* at = ImageSlot(slot);
  std::memcpy(at, bytes.data(), bytes.size());
  return at;
}

inline void Build(const char* text, std::vector<uint8_t>* pathMap, std::vector<uint8_t>* zoneMap) {
  AiMapWriter::Course course;
  std::string error;
  ASSERT_TRUE(AiMapWriter::ParseCourse(text, &course, &error)) << error;
  ASSERT_TRUE(AiMapWriter::BuildMaps(course, pathMap, zoneMap, &error)) << error;
}

// Places and inflates an image; fails the test when it is refused.
inline AI::Map* Load(const std::vector<uint8_t>& bytes, int slot = 0) {
  AI::MapCheck check;
  AI::Map* map = AI::InflateMapImage(Place(bytes, slot), static_cast<uint32_t>(bytes.size()), check);
  EXPECT_NE(map, nullptr) << check.message;
  return map;
}

inline AI::Segment* FindSegment(AI::Map* map, const char* name) {
  for (int i = 0; i < map->getNumberSegments(); ++i)
    if (std::strcmp(map->getSegment(i)->getName(), name) == 0) return map->getSegment(i);
  return nullptr;
}

// A path with one leg per stretch between the points given, and the closing leg.
inline AiMapWriter::ImagePath Polyline(const std::vector<AI::Vector2>& points, float width = 10.0f) {
  AiMapWriter::ImagePath p;
  p.name = "p";
  p.start = points[0];
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    AI::Vector2 d = points[i + 1] - points[i];
    float len = std::sqrt(d.Mag2());
    AI::PathElement e;
    e.dir = d / len;
    e.length = len;
    e.time = 0.0f;
    e.leftDist = e.rightDist = width;
    p.elements.push_back(e);
  }
  p.elements.push_back(p.elements.back());
  p.elements.back().length = 0.0f;
  return p;
}

}  // namespace maptest
