/*
 * Defines the link table with null entries until the program fills it.
 */
#include "app/core/GameLinks.h"

GameLinks gGameLinks = {};
