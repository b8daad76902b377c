// The front end's choice of the loading picture, which the application's
// loading view shows while a course loads.
#pragma once

// The asset id of the loading picture: 4053 in the attract demo or in rescue
// mode, otherwise 4054 to 4061 for courses 1 to 8 (4053 for any other).
int DetermineLoadingScreenAsset();
