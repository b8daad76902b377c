// The front end's pictures: a texture file stored as a UI asset behind a
// 48-byte head (the team pictures of the rider select, the track and rescue
// previews of the track select), drawn as one textured quad over a view's
// rectangle in the view's colour, its alpha scaled by the port's.
//
// Callers: the draw procedures of the selection screens. The asset comes
// from the UI asset manager; on its first use the texture header's offsets
// are checked against the asset's size and made addresses. A missing asset
// or one whose header does not fit draws nothing and is logged once by id.
#pragma once

#include <cstdint>

struct uxview;

// Draws picture `assetId` over `view` (see above). The view's attribute
// bytes shade, pad1 and pad2 pick a square of pad2 + 1 texels at texel
// (shade, pad1) when any is set, else the whole texture is drawn.
void Screen_DrawPictureAsset(uxview* view, int32_t assetId);
