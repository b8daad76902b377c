// The render context's builders of the primitive, sprite and bone-matrix
// kinds: each links its packet from the display list under construction.
#include "common/KyrEngine/RenderContext.h"

namespace KyrEngine {

ZG2* RenderContext::AddZG2(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZG2(data, GetConstructionVDC(), n);
}
ZG3* RenderContext::AddZG3(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZG3(data, GetConstructionVDC(), n);
}
ZG4* RenderContext::AddZG4(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZG4(data, GetConstructionVDC(), n);
}
ZGT3* RenderContext::AddZGT3(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZGT3(data, GetConstructionVDC(), n);
}
ZGT4* RenderContext::AddZGT4(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZGT4(data, GetConstructionVDC(), n);
}
ZFTS* RenderContext::AddZFTS(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZFTS(data, GetConstructionVDC(), n);
}
Z3DG* RenderContext::AddZ3DG(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZ3DG(data, GetConstructionVDC(), n);
}
Z3DGT* RenderContext::AddZ3DGT(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZ3DGT(data, GetConstructionVDC(), n);
}
ZNC3DGT* RenderContext::AddZNC3DGT(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZNC3DGT(data, GetConstructionVDC(), n);
}
ZS3DGT* RenderContext::AddZS3DGT(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZS3DGT(data, GetConstructionVDC(), n);
}
Z3DGTV* RenderContext::AddZ3DGTV(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZ3DGTV(data, GetConstructionVDC(), n);
}
Z3DQuad* RenderContext::AddZ3DQuad(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZ3DQuad(data, GetConstructionVDC(), n);
}
ZSprites1Color1Size* RenderContext::AddZSprites1Color1Size(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZSprites1Color1Size(data, GetConstructionVDC(), n);
}
ZSprites1Tex1Color1Size* RenderContext::AddZSprites1Tex1Color1Size(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZSprites1Tex1Color1Size(data, GetConstructionVDC(), n);
}
ZColorSprites* RenderContext::AddZColorSprites(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZColorSprites(data, GetConstructionVDC(), n);
}
ZTextureSprites* RenderContext::AddZTextureSprites(VifDmaConstructor* data, unsigned n) {
  return Packets::AddZTextureSprites(data, GetConstructionVDC(), n);
}
UploadBoneMatrixA* RenderContext::AddUploadBoneMatrixA(VifDmaConstructor* data) {
  return Packets::AddUploadBoneMatrixA(data, GetConstructionVDC());
}
UploadBoneMatrixAB* RenderContext::AddUploadBoneMatrixAB(VifDmaConstructor* data) {
  return Packets::AddUploadBoneMatrixAB(data, GetConstructionVDC());
}
UploadBoneMatrixABC* RenderContext::AddUploadBoneMatrixABC(VifDmaConstructor* data) {
  return Packets::AddUploadBoneMatrixABC(data, GetConstructionVDC());
}
UploadBoneMatrixDiffuse* RenderContext::AddUploadBoneMatrixDiffuse(VifDmaConstructor* data) {
  return Packets::AddUploadBoneMatrixDiffuse(data, GetConstructionVDC());
}
Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP* RenderContext::AddUpload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP(
    VifDmaConstructor* data) {
  return Packets::AddUpload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP(data, GetConstructionVDC());
}
UploadBoneMatrixAll* RenderContext::AddUploadBoneMatrixAll(VifDmaConstructor* data, unsigned n) {
  return Packets::AddUploadBoneMatrixAll(data, GetConstructionVDC(), n);
}

}  // namespace KyrEngine
