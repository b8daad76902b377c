// Test kit of the world library: what the diagnostic print wrote while one
// case ran.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/KyrCore/ZLog.h"

namespace WorldTest {

// Switches the diagnostic print on and captures standard error until Text()
// is first asked for (or the report ends).
struct Report {
  bool wasEnabled = KyrCore::DiagnosticsEnabled();
  std::string text;
  bool done = false;
  Report() {
    KyrCore::SetDiagnosticsEnabled(true);
    testing::internal::CaptureStderr();
  }
  ~Report() { Text(); }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  const std::string& Text() {
    if (!done) {
      text = testing::internal::GetCapturedStderr();
      KyrCore::SetDiagnosticsEnabled(wasEnabled);
      done = true;
    }
    return text;
  }
  bool Has(const char* s) { return Text().find(s) != std::string::npos; }
};

}  // namespace WorldTest
