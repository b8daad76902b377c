// The UI framework's graphics manager. Only the port sync that the main loop
// calls exists yet: the graphics port it brings up to date comes with the
// framework's drawing.
#pragma once

// Brings the graphics port up to date with the render context, the packet
// writer of the frame under construction and the debug font.
void UxGraphicsMgr_SyncPort();
