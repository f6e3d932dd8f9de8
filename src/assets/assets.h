// The built-in pictures the program carries (our own art, made by tools/assets and embedded
// from this folder). Each returns the picture file's bytes, exactly as generated.
#pragma once

#include "runtime/text/text.h"

const Bytes& MagnifierPicture();            // GIF, 22 x 27, 1,088 bytes (side panel)
const Bytes& DefaultCoverPicture();         // JPEG, 165 x 225, 8,237 bytes (stands in for a site placeholder)
const Bytes& SitePlaceholderPicture();      // GIF89a, 165 x 225, 17,543 bytes (a site's "no cover")
const Bytes& LogoPicture();                 // PNG, 256 x 256
const Bytes& StartupBackgroundPicture();    // 24-bit BMP, 583 x 601, 1,053,006 bytes
const Bytes& HotLinkRefusalPicture();       // GIF89a, 508 x 391, 10,976 bytes (image host refusal)
const Bytes& HotLinkReplacementPicture();   // GIF89a, 500 x 400, 12,127 bytes (shown instead of the refusal)

// The skin's title-bar buttons: PNG with alpha, 19 pixels high; close 39 wide, chat 28,
// the others 27. White glyphs on a transparent ground; hover and pressed on a lighter and a
// darker ground (red for close).
const Bytes& CloseNormalPicture();          // 3,327 bytes
const Bytes& CloseHoverPicture();           // 3,408 bytes
const Bytes& ClosePressedPicture();         // 3,394 bytes
const Bytes& MaximizeNormalPicture();       // 3,119 bytes
const Bytes& MaximizeHoverPicture();        // 3,090 bytes
const Bytes& MaximizePressedPicture();      // 3,086 bytes
const Bytes& MinimizeNormalPicture();       // 3,025 bytes
const Bytes& MinimizeHoverPicture();        // 3,015 bytes
const Bytes& MinimizePressedPicture();      // 3,018 bytes
const Bytes& MenuNormalPicture();           // 3,214 bytes
const Bytes& MenuHoverPicture();            // 3,193 bytes
const Bytes& MenuPressedPicture();          // 3,200 bytes
const Bytes& ChatNormalPicture();           // 3,433 bytes
const Bytes& ChatHoverPicture();            // 3,461 bytes
const Bytes& ChatPressedPicture();          // 3,461 bytes
const Bytes& GlossStripPicture();           // PNG 30 x 30, 2,974 bytes: white, more transparent at the top
const Bytes& ResizeGripPicture();           // PNG 9 x 8, 2,838 bytes

// The hot-titles panel: the five cards' pictures and the two button sprites (three 63 x 23
// slices stacked: normal, hover, pressed).
const Bytes& HotTitlePicture1();            // JPEG 1024 x 768, 160,185 bytes
const Bytes& HotTitlePicture2();            // JPEG 794 x 1027, 267,311 bytes
const Bytes& HotTitlePicture3();            // JPEG 240 x 320, 28,428 bytes
const Bytes& HotTitlePicture4();            // JPEG 1024 x 768, 174,643 bytes
const Bytes& HotTitlePicture5();            // JPEG 120 x 160, 12,280 bytes
const Bytes& ComicButtonSprite();           // PNG 63 x 69, 2,299 bytes, each slice "漫画"
const Bytes& AnimationButtonSprite();       // PNG 63 x 69, 2,266 bytes, each slice "动画"
