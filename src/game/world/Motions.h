// The motions of placed models: the world holds one manager; no model is
// moved by a motion yet, so it holds nothing.
#pragma once

class MotManager {
 public:
  void Destroy() {}
};
