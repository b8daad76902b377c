// The program's links to the subsystems (app/core/GameLinks.h): each entry
// calls the subsystem's own code, today the stand-ins of src/app/standins.
// The application object installs them when it is made. Beside them, the
// presentation camera of the screen presentation helpers
// (common/fw/UxScreenPresentation.h): the current world's presentation
// camera manager behind the helpers' interface.
#pragma once

#include "app/core/GameLinks.h"

class UxPresentationCamera;

GameLinks ProgramLinks();

// The presentation camera manager of the current world (the game's world
// when a game exists, else the application's), adapted to the screens'
// interface; null when there is no world or it has no manager. The
// framework's start-up installs it with UxScreenPresentation_SetCameraProc.
UxPresentationCamera* CurrentPresentationCamera();
