// The game's diagnostic output: banners for notices and warnings, one-line
// application-flow marks, and three level functions. Everything goes through
// KyrCore::zprintf (or is dropped), so nothing reaches the screen.
#pragma once

// The banner line: four spaces, 67 '#' and a newline.
extern const char* markerLine;

// Each formats its message into 512 bytes (a longer message is cut at 511
// characters) before writing it.
void debugBigNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugBigWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugAppFlow(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Dropped.
void debugError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
