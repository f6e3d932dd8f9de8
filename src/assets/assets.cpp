// The built-in pictures, embedded from the files in this folder.
//
// The assembler pulls each file into .rdata with .incbin; the path is relative to the
// source root, which the build passes as an include directory (g++ hands its -I options
// on to the assembler). A label after each file gives its end. picture_files.h carries
// each file's size and checksum, so this unit is rebuilt whenever tools/assets/generate.py
// rewrites a picture.

#include "assets/assets.h"

#include <cstdint>

#include "assets/picture_files.h"

#define FW_EMBED(symbol, file)                  \
    asm(".section .rdata,\"dr\"\n"        \
        ".balign 4\n"                           \
        ".globl " #symbol "\n" #symbol ":\n"    \
        ".incbin \"assets/" file "\"\n"         \
        ".globl " #symbol "_end\n" #symbol "_end:\n" \
        ".text\n")

FW_EMBED(fablewick_picture_magnifier, "magnifier.gif");
FW_EMBED(fablewick_picture_default_cover, "default_cover.jpg");
FW_EMBED(fablewick_picture_site_placeholder, "site_placeholder.gif");
FW_EMBED(fablewick_picture_logo, "logo.png");
FW_EMBED(fablewick_picture_startup_background, "startup_background.bmp");
FW_EMBED(fablewick_picture_hotlink_refusal, "hotlink_refusal.gif");
FW_EMBED(fablewick_picture_hotlink_replacement, "hotlink_replacement.gif");

// Assembler labels are given literally, so no platform symbol prefix comes into play.
extern const unsigned char kMagnifier[] asm("fablewick_picture_magnifier");
extern const unsigned char kDefaultCover[] asm("fablewick_picture_default_cover");
extern const unsigned char kSitePlaceholder[] asm("fablewick_picture_site_placeholder");
extern const unsigned char kLogo[] asm("fablewick_picture_logo");
extern const unsigned char kStartupBackground[] asm("fablewick_picture_startup_background");
extern const unsigned char kHotLinkRefusal[] asm("fablewick_picture_hotlink_refusal");
extern const unsigned char kHotLinkReplacement[] asm("fablewick_picture_hotlink_replacement");
extern const unsigned char kMagnifierEnd[] asm("fablewick_picture_magnifier_end");
extern const unsigned char kDefaultCoverEnd[] asm("fablewick_picture_default_cover_end");
extern const unsigned char kSitePlaceholderEnd[] asm("fablewick_picture_site_placeholder_end");
extern const unsigned char kLogoEnd[] asm("fablewick_picture_logo_end");
extern const unsigned char kStartupBackgroundEnd[] asm("fablewick_picture_startup_background_end");
extern const unsigned char kHotLinkRefusalEnd[] asm("fablewick_picture_hotlink_refusal_end");
extern const unsigned char kHotLinkReplacementEnd[] asm("fablewick_picture_hotlink_replacement_end");

// The two labels belong to one block of the assembler's output; compare them as addresses
// rather than subtracting pointers into what C++ sees as two different arrays.
static Bytes Embedded(const unsigned char* begin, const unsigned char* end) {
    const auto size = reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(begin);
    return Bytes(begin, begin + size);
}

// Function-local statics: built once, on first use, safely from any thread (cover
// workers ask for the default cover).
const Bytes& MagnifierPicture() {
    static const Bytes bytes = Embedded(kMagnifier, kMagnifierEnd);
    return bytes;
}

const Bytes& DefaultCoverPicture() {
    static const Bytes bytes = Embedded(kDefaultCover, kDefaultCoverEnd);
    return bytes;
}

const Bytes& SitePlaceholderPicture() {
    static const Bytes bytes = Embedded(kSitePlaceholder, kSitePlaceholderEnd);
    return bytes;
}

const Bytes& LogoPicture() {
    static const Bytes bytes = Embedded(kLogo, kLogoEnd);
    return bytes;
}

const Bytes& StartupBackgroundPicture() {
    static const Bytes bytes = Embedded(kStartupBackground, kStartupBackgroundEnd);
    return bytes;
}

const Bytes& HotLinkRefusalPicture() {
    static const Bytes bytes = Embedded(kHotLinkRefusal, kHotLinkRefusalEnd);
    return bytes;
}

const Bytes& HotLinkReplacementPicture() {
    static const Bytes bytes = Embedded(kHotLinkReplacement, kHotLinkReplacementEnd);
    return bytes;
}
