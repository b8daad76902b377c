// Uploads of VU0 microprograms over DMA channel 0 (VIF0), remembering which
// program is resident so that a repeated upload costs nothing.
#pragma once

namespace KyrEngine {

class VU0_MPG_Manager {
 public:
  // The chain last sent to VU0 (null at start).
  static const void* currentlyLoadedMPG;

  // Starts the upload of a program chain unless it is the loaded one.
  static void Kick_VU0_MPG_XFer(const void* chain);
  // Waits for channel 0; after 16,777,216 polls reports a timeout and stops
  // the channel.
  static void Sync_VU0_MPG_XFer();
  // Kick, then sync.
  static void Download_MPG(const void* chain);
  // Kick only: the caller syncs before it uses VU0.
  static void Download_MPG_ASYNC(const void* chain);
  // Forgets the loaded program.
  static void ForceInvalidate();
};

}  // namespace KyrEngine
