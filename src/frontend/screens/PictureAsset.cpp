#include "frontend/screens/PictureAsset.h"

// Pictures are not drawn yet.
void Screen_DrawPictureAsset(uxview*, int32_t) {}
