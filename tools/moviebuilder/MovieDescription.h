// A movie's readable description (assets/movies/*.movie) and its parser.
//
// One statement a line; '#' starts a comment; texts are in double quotes.
//   length SECONDS                       the movie's length (0.5 to 30 s)
//   background R G B [R G B]             the backdrop, top to bottom
//   chime SECONDS HZ [LENGTH]            a bell struck at a time (50 to 4,000 Hz)
//   say SECONDS "TEXT"                   a line spoken by espeak-ng
//   ELEMENT [KEY VALUES ...]             something drawn, in order, back to front
// Elements: text "TEXT", rect, ring, star, model hull|buoy|box, particles N.
// Keys any element takes: at X Y (its centre, in the 640 x 448 picture),
// colour R G B, colour2 R G B, from SECONDS, to SECONDS, fade SECONDS,
// move DX DY (a drift over its life, eased). Keys of some:
//   text:      font HYARL|HYARLBNO|HYARLB|HYCOMS, size SCALE
//   rect:      size W H
//   ring:      radius R, width W, sweep SECONDS (the arc drawing itself)
//   star:      radius R, points N, spin DEGREES_PER_SECOND
//   model:     size W H, angle X Y Z (degrees, at the start), turn X Y Z
//              (degrees a second), zoom FROM TO
//   particles: speed PIXELS_PER_SECOND, gravity PIXELS_PER_SECOND2, seed N,
//              spread DEGREES (of the burst, upwards), life SECONDS
//
// Who calls it: the movie builder; its tests.
// How it fails: Parse returns false with "line N: what is wrong" naming the
// statement or key; nothing is thrown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace MovieBuilder {

struct Rgb {
  uint8_t r = 255, g = 255, b = 255;
};

enum class Kind { Text, Rect, Ring, Star, Model, Particles };

struct Element {
  Kind kind = Kind::Rect;
  std::string text;   // text: what it says; model: the shape
  std::string font = "HYARLB";
  float size = 1.0f;  // text: the font scale
  float x = 320, y = 224;
  float w = 100, h = 100;  // rect, model
  Rgb colour, colour2;
  bool hasColour2 = false;
  float from = 0, to = -1;  // -1: the movie's end
  float fade = 0;
  float dx = 0, dy = 0;
  float radius = 60, width = 10, sweep = 0;  // ring, star
  int points = 5;
  float spin = 0;
  float angle[3] = {0, 0, 0};
  float turn[3] = {0, 0, 0};
  float zoom0 = 1, zoom1 = 1;
  int count = 0;  // particles
  float speed = 150, gravity = 120, spread = 360, life = 2;
  uint32_t seed = 1;
  int line = 0;  // in the description
};

struct Chime {
  float at = 0, hz = 880, length = 2.5f;
  int line = 0;
};

struct Line {
  float at = 0;
  std::string text;
  int line = 0;
};

struct Description {
  float length = 0;
  Rgb top{0, 0, 0}, bottom{0, 0, 0};
  std::vector<Chime> chimes;
  std::vector<Line> lines;
  std::vector<Element> elements;
  int Pictures() const;  // the pictures of `length` at 29.97 a second
};

bool Parse(const std::string& text, Description* out, std::string* error);

}  // namespace MovieBuilder
