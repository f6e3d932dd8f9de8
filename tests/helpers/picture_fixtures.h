// Pictures for graphics tests, made at run time with GDI+ itself (no sample files), and GDI+
// start-up for a test program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using ByteVector = std::vector<uint8_t>;

// Starts GDI+ once for the process (both library instances) and returns.
void StartGdiplusOnce();

enum class PictureKind { Png, Jpeg, Gif, Bmp, Tiff };

// A width x height picture of the given kind: a red left half and a blue right half
// (GIF from an 8-bit indexed source, the only one Wine's encoder takes).
ByteVector MakePicture(PictureKind kind, int width, int height);
// An 8-bit indexed BMP with a 256-entry grey palette.
ByteVector MakeIndexedBmp(int width, int height);
// A 3-frame animated GIF, 4 x 4, with frame delays of 10, 20 and 30 hundredths of a second.
ByteVector AnimatedGif3Frames();

// Writes bytes to a file; true when all were written.
bool WriteFileBytes(const std::string& path, const ByteVector& bytes);
// The JPEG start-of-image and PNG signature tests.
bool LooksLikeJpeg(const ByteVector& b);
bool LooksLikePng(const ByteVector& b);

}  // namespace fixtures
