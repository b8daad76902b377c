// The movie player: plays one full-screen movie from a ".PSS" file (an
// MPEG-2 program stream with one video stream and, optionally, one PCM
// sound stream) and returns when it has ended or the player has skipped it.
//
// Who calls it: the application shell, for the intro movies and the victory
// and making-of movies (through its links, after HyApp::MoviePlayerInit has
// reset the game heap, and before the engine is warm-booted again); the
// movie demo and the tests through PlayMovieWith.
//
// What it owns while a movie plays: the display (interlaced NTSC fields of
// 720 x 240, a buffer each), the image processing unit and DMA channels 2
// (GIF) and 4 (to the IPU), the vertical-blank interrupt and a DMA-end
// handler, the sound driver's movie-sound channel, two threads (the decoder
// and an idle thread) and about 5.8 MB of buffers taken from the caller's
// heap for every movie (never freed: the heap is reset by the next phase).
// The rest of the game does not run. Each picture shows for two fields
// (30 pictures a second); Start or Cross on any controller skips the movie
// once more than bypassFrame pictures have been decoded.
//
// How it fails: a file that cannot be found or opened plays as an empty
// movie (PlayMovie returns at once); damaged pictures and stream bytes that
// cannot be parsed are skipped; a sound stream that is not 48 kHz 16-bit
// stereo plays silently. Nothing here ends the program.
#pragma once

#include <cstdint>

// Plays the movie at path when the compiled-in configuration allows movies
// (Config::FW playMovieFlag). path: "cdrom0:..." streams from the disc;
// another "device:" prefix opens the file on that device; no prefix opens it
// on "host0:". volume: 0 to 100 (clamped; 0 plays without sound);
// bypassFrame: pictures before a skip is allowed (negative: never).
void PlayMovie(const char* path, int volume, int bypassFrame);

// Where the buffers come from: bump allocation of size bytes aligned to
// 2^alignLog2 in main memory, never freed by the player. The game's is its
// data store's game heap (MemStore::Alloc).
using MovieAlloc = void* (*)(unsigned int size, int alignLog2);
// Plays the movie with buffers from alloc, without looking at the game's
// configuration (programs without the application: the demo, tests).
void PlayMovieWith(MovieAlloc alloc, const char* path, int volume, int bypassFrame);

// What the last movie did, for the demo's report and the tests (pictures
// counts up while a movie plays).
struct MovieReport {
  bool opened = false;        // the file was found and opened
  int pictures = 0;           // pictures decoded
  int shown = 0;              // pictures whose two fields were put on the display
  int fields = 0;             // vertical blanks counted while the movie played
  int missedFields = 0;       // of those, blanks that found no picture ready
  bool skipped = false;       // ended by Start or Cross
  bool sound = false;         // its sound played (a good header, volume above 0)
  int64_t soundBytes = 0;     // sound bytes sent to the driver
  int64_t soundTaken = 0;     // sound bytes taken from the stream
};
const MovieReport& LastMovieReport();
