// The built-in pictures the program carries (our own art, made by tools/assets and embedded
// from this folder). Each returns the picture file's bytes, exactly as generated.
#pragma once

#include "runtime/text/text.h"

const Bytes& MagnifierPicture();            // GIF, 22 x 27, 1,088 bytes (side panel)
const Bytes& DefaultCoverPicture();         // JPEG, 165 x 225 (stands in for a site placeholder)
const Bytes& SitePlaceholderPicture();      // GIF89a, 165 x 225, 17,543 bytes (a site's "no cover")
const Bytes& LogoPicture();                 // PNG, 256 x 256
const Bytes& StartupBackgroundPicture();    // 24-bit BMP, 583 x 601, 1,053,006 bytes
const Bytes& HotLinkRefusalPicture();       // GIF89a, 508 x 391, 10,976 bytes (image host refusal)
const Bytes& HotLinkReplacementPicture();   // GIF89a, 500 x 400 (shown instead of the refusal)
