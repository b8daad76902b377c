// The model view (type 25): a model of the UI asset database shown inside
// the view's rectangle, fitted to it and turning about its centre, drawn with
// depth writing and testing on in front of the 2-D views. The model-fit
// drawing is shared with the metafile's model primitive.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "common/fw/UxViewTypes.h"

namespace KyrEngine {
struct ZModel;
}

struct UxKmiView {
  uxview head;
  UxKmiViewAttr attr;
  KyrMath::Vector3 rotate;  // current angles, radians
  KyrEngine::ZModel* kmi;   // null when the id names no model
};

void UxKmiView_Init(uxview* view, const UxViewAttr* attr);
void UxKmiView_Destroy(uxview* view);
void UxKmiView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list);
void UxKmiView_DrawProc(uxview* view);

// The scale that stretches a projected box of the given size onto a
// rectangle of the given size, each axis on its own. A box of no width (or
// height) takes the other axis's scale, so a flat model keeps its aspect;
// with neither, the scale is 0 and the model is drawn as nothing. Negative
// rectangle sizes count as 0.
KyrMath::Vector2 UxModelFit_Scale(float boxW, float boxH, float rectW, float rectH);

// The model's draw matrix: fitted to (x0, y0)-(x1, y1) at depth z, turned by
// the angles `rotate` (radians). Depth is stretched with the picture (by the
// larger of the two scales, kept within z / 4 of z for the whole model) so
// that the depth buffer tells the model's surfaces apart as finely as the
// screen shows them.
KyrMath::Matrix44 UxModelFit_Matrix(const KyrEngine::ZModel* model, float x0, float y0, float x1, float y1, float z,
                                    const KyrMath::Vector3& rotate);

// Draws the model fitted to the rectangle through the graphics port, at the
// angles *rotate, and when `rotating` advances them by steps / unitsPerDegree
// degrees for the next frame. `primitiveContexts` adds the initial and alpha
// contexts that the metafile's model primitive sends before its matrices.
void UxModelFit_Draw(KyrEngine::ZModel* model, float x0, float y0, float x1, float y1, float z,
                     KyrMath::Vector3* rotate, bool rotating, float unitsPerDegree, const KyrMath::Vector3& steps,
                     bool primitiveContexts);
