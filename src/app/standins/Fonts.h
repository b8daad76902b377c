// Stand-in of the game's fonts: none are loaded yet, so the debug font and
// the UI's font entries stay empty.
#pragma once

class Fonts {};
