// The view manager: operations on a view or on a chain of views (drawing,
// finding by id, moving, resizing, colours, transitions, destruction) and the
// default slide transitions.
#pragma once

#include <cstdint>

#include "common/fw/UxView.h"

// Installs the default transitions (UxViewMgr_SlideIn, UxViewMgr_SlideOut).
// Every constructor calls it first.
void UxViewMgr_InitView(uxview* view);
// Copies size bytes of the attribute record behind the head and puts the
// view at (startX, startY). Every constructor calls it second.
void UxViewMgr_SetAttr(uxview* view, const UxViewAttr* attr, uint32_t size);

// Draws every visible view that has a draw procedure, in chain order.
void UxViewMgr_DrawViews(uxview* first);
void UxViewMgr_DrawView(uxview* view);
// The first view of the chain with that id, null if none.
uxview* UxViewMgr_FindView(uxview* first, uint16_t id);

void UxViewMgr_Locate(uxview* view, int32_t x, int32_t y);
void UxViewMgr_LocateRel(uxview* view, int32_t dx, int32_t dy);
void UxViewMgr_Resize(uxview* view, int32_t width, int32_t height);
void UxViewMgr_ResizeRel(uxview* view, int32_t dw, int32_t dh);
// The view's colours: both outputs cleared, then asked of its colour
// procedure when it has one.
void UxViewMgr_RGBA(uxview* view, UxColor** colors, int32_t* count);

// AND of the entry (exit) procedures of the chain; true for an empty chain.
int16_t UxViewMgr_EntryViews(uxview* first);
int16_t UxViewMgr_ExitViews(uxview* first);

// Calls the destructor registered for the view's type (the memory goes
// back with the pool).
void UxViewMgr_DestroyView(uxview* view);
void UxViewMgr_DestroyViews(uxview* first);

// Moves the graphics port's pen: mode 0 to (x, y), 1 to (x, pen y), 2 to
// (pen x, y), any other mode to (0, 0).
void UxViewMgr_SetPen(uxview* view, int32_t mode);

// The default transitions: slide toward (targetX, targetY), or back to
// (startX, startY), by accelX and accelY pixels a step, never past the goal;
// true once both axes are there.
int16_t UxViewMgr_SlideIn(uxview* view);
int16_t UxViewMgr_SlideOut(uxview* view);
