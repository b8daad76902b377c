// The front end's pictures: a texture file stored as a UI asset behind a
// 48-byte head (the team pictures of the rider select, the track and rescue
// previews of the track select), drawn as one textured quad over a view's
// rectangle in the view's colour, its alpha scaled by the port's.
//
// Callers: the draw procedures of the selection screens. The asset comes
// from the UI asset manager (the UI compiler's "picture" kind: a blob whose
// first 32 bytes after the asset header are the marker word, -1 as stored,
// then depth, width, height and palette as in a texture asset). On its first
// use the texture file's offsets are checked against the asset's size and
// made addresses, its first texture is named by the asset id in decimal and
// the marker takes the view's texture index. A missing asset, one of another
// kind or one whose texture file does not fit draws nothing and is logged
// once by id (zprintf); it is then skipped.
#pragma once

#include <cstdint>

struct uxview;
struct UxTextureAsset;

// Draws picture `assetId` over `view` (see above). The view's attribute
// bytes shade, pad1 and pad2 pick a square of pad2 + 1 texels at texel
// (shade, pad1) when any is set, else the whole texture is drawn.
void Screen_DrawPictureAsset(uxview* view, int32_t assetId);

// The picture `assetId` of the current database, prepared on first use as
// above (texIndex becomes its marker); null when it cannot be drawn.
UxTextureAsset* Screen_PreparePictureAsset(int32_t assetId, int32_t texIndex);
// Forgets which ids were refused (a database was replaced).
void Screen_ForgetRefusedPictures();

// The quad a picture is drawn as over a texture view: corners top-left,
// top-right, bottom-left, bottom-right of the view's rectangle, texture
// coordinates in sixteenths of a texel, the view's colour with alpha = view
// alpha x port alpha / 512.
struct PictureQuad {
  float x[4], y[4];
  int16_t u[4], v[4];
  uint8_t rgba[4];
};
PictureQuad Screen_PictureQuad(const uxview* view, const UxTextureAsset* picture, int32_t portAlpha);
