// Texts and byte arrays of the run time.
//
// A text is a GBK byte string; positions are 1-based and count bytes, lengths count bytes.
// A byte array is a counted block of bytes. Nothing here includes a Windows header, so the
// unit also builds natively for the sanitizer and benchmark builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// <windows.h> maps FindText to the common dialog's FindTextA; ours is the text search.
// Include this header after any Windows header.
#ifdef FindText
#undef FindText
#endif

using Text = std::string;
using Bytes = std::vector<uint8_t>;
using TextList = std::vector<Text>;

// ---- texts ----
int LengthOfText(const Text& text);
Text LeftOfText(const Text& text, int n);
Text RightOfText(const Text& text, int n);
// Cut at the end; a count below 1 gives an empty text; a start below 1 counts as 1.
Text MidText(const Text& text, int start, int count);
// Position of the first match at or after start, or -1; a start below 1 counts as 1.
// Case folding is ASCII only and never folds a GBK trail byte.
int FindText(const Text& text, const Text& what, int start = 1, bool ignoreCase = false);
Text CharToText(int code);
Text UpperCase(const Text& text);
Text LowerCase(const Text& text);
Text ToFullWidth(const Text& text);
Text TrimSpaces(const Text& text);
Text RemoveSpaces(const Text& text);
double TextToNumber(const Text& text);
Text ToText(long long number);
Text ToText(int number);
Text ToText(double number);
// The bytes up to the first zero byte, no charset conversion.
Text ToText(const Bytes& bytes);
Text ReplaceMid(const Text& text, int start, int count, const Text& replacement = Text());
Text SpaceText(int n);
// At most maxPieces pieces, the first ones: the split stops there.
TextList SplitText(const Text& text, const Text& separator, size_t maxPieces = SIZE_MAX);
Text ToHexText(long long number);

// ---- byte arrays ----
int ByteCount(const Bytes& bytes);
Bytes LeftBytes(const Bytes& bytes, int n);
Bytes RightBytes(const Bytes& bytes, int n);
Bytes MidBytes(const Bytes& bytes, int start, int count);
Bytes ZeroBytes(int n);
Bytes ToBytes(int32_t number);
Bytes ToBytes(const Text& text);
// Reads a little-endian integer of `size` bytes (1, 2, 4) at 1-based `position`; 0 past the end.
int64_t ReadTypedValue(const Bytes& bytes, int position, int size);
Bytes BytesFromAddress(const void* address, int n);
