// The assertion screen: installed as the assertion callback, it draws the
// failure over the last picture with a direct frame draw, writes it as one
// line to standard error, and stops the program for good.
#pragma once

namespace KyrEngine {

class RenderContext;
class VifDmaConstructor;
class ZGC;

class StandardRezavudize2001 {
 public:
  // The exit status of a program stopped by the assertion screen.
  static constexpr int cAssertExitStatus = 3;

  // Called after every flip with the data writer of the new frame parity.
  static void Setup(ZGC* zgc, RenderContext* rc, VifDmaConstructor* scratchVDC);
  // Returns at once while Setup has not been called; otherwise draws the
  // screen and does not return.
  static void ZAssertScreenDumpCallback(const char* expression, const char* file, int line, const char* text1,
                                        const char* text2);
  // One line of the screen at (x, y) with its shadow, at most 511
  // characters (cut); y moves to the next line.
  static void SpitLine(float& x, float& y, const char* format, ...) __attribute__((format(printf, 3, 4)));

  static ZGC* zgc;
  static RenderContext* rc;
  static VifDmaConstructor* scratchVDC;
};

}  // namespace KyrEngine
