// The text tokenizer: free functions that walk a character buffer (not
// necessarily terminated) with an index the caller keeps. The environment
// sounds read their ".ES" files with it; the world loader's text lists may
// use it too.
//
// Every function takes the buffer, the current index (by reference where it
// moves) and the buffer's length `max`, and never reads at or past `max`.
// White space is space, tab, line feed and carriage return. A token runs to
// the next white space.
//
// How it fails: nothing here fails loudly. A number token longer than 127
// characters (kMaxToken) or an empty one (end of buffer) reads as 0 and
// leaves the index at the token's start, so a reader that needs to know
// checks TokenLength first. Copies into caller buffers never overrun them:
// a token that does not fit gives 0 and an empty result.
#pragma once

namespace Tokenizer {
inline constexpr int kMaxToken = 127;  // longest token the number readers convert
}

// Index past the white space starting at index.
int SkipWhitespace(const char* buf, int index, int max);
// Index of the next white space at or after index (max when none).
int FindWhitespace(const char* buf, int index, int max);
// Index of the next line feed at or after index (max when none).
int FindNewline(const char* buf, int index, int max);
// Index just past the last non-white character of [start, end) (start when
// all white).
int TrimWhitespace(const char* buf, int start, int end);
// Length of the next token after white space (0 at the end).
int TokenLength(const char* buf, int index, int max);

// The next token as a number (atoi / atof); 0 and the index unmoved for a
// missing token or one longer than 127 characters.
int GetNextInt(const char* buf, int& index, int max);
float GetNextFloat(const char* buf, int& index, int max);

// Copies the next token into retBuf (retBufSize bytes); 1 and the index
// moved past it, or 0 with an empty retBuf (no token, or it does not fit;
// the index stays).
int getNextToken(const char* buf, int& index, int max, char* retBuf, int retBufSize);
// Copies the rest of the line after leading blanks, without trailing white
// space, and moves the index to the next line. A line too long for retBuf
// is cut to fit.
void getNextLine(const char* buf, int& index, int max, char* retBuf, int retBufSize);
// Whether the next line / token equals text, ignoring case (index moves).
bool nextLineEquals(const char* buf, int& index, int max, const char* text);
bool nextTokenEquals(const char* buf, int& index, int max, const char* text);
// The same, logging "expecting: %s , found: %s" on a mismatch.
bool expectNextToken(const char* buf, int& index, int max, const char* text);
bool expectNextLine(const char* buf, int& index, int max, const char* text);

// Case-insensitive equality (false when either is null).
bool TokenEquals(const char* a, const char* b);

// Keeps only the part of path after its last backslash and drops the last
// four characters (the extension with its dot), in place, within size
// bytes. A name of four characters or fewer becomes empty.
void SetFilenameFromPath(char* path, int size);

// Finds token (ignoring case) from index on and copies the token after it
// into retBuf; 1 when found and copied, else 0 and an empty retBuf.
int GetKeyValue(const char* token, const char* buf, int& index, int max, char* retBuf, int retBufSize);
