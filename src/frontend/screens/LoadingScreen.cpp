#include "frontend/screens/LoadingScreen.h"

#include "app/core/HyApp.h"
#include "frontend/FeDB.h"

int DetermineLoadingScreenAsset() {
  if ((g_HyApp && g_HyApp->uxApp.demoMode) || g_HyAppFeDB.mode == cModeRescue) return 4053;
  const int track = g_HyAppFeDB.track;
  return track >= 1 && track <= 8 ? 4053 + track : 4053;
}
