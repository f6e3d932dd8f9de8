// The built-in pictures, embedded from the files in this folder.
//
// The assembler pulls each file into .rdata with .incbin; the path is relative to the
// source root, which the build passes as an include directory (g++ hands its -I options
// on to the assembler). A label after each file gives its end. picture_files.h, written
// by tools/assets/generate.py together with the pictures, lists them (with sizes and
// checksums, so this unit is rebuilt whenever a picture changes).

#include "assets/assets.h"

#include <cstdint>

#include "assets/picture_files.h"

#define FW_STR(x) #x
#define FW_EMBED(function, symbol, file, size)                              \
    asm(".section .rdata,\"dr\"\n"                                          \
        ".balign 4\n"                                                       \
        ".globl fablewick_picture_" FW_STR(symbol) "\n"                     \
        "fablewick_picture_" FW_STR(symbol) ":\n"                           \
        ".incbin \"assets/" file "\"\n"                                     \
        ".globl fablewick_picture_" FW_STR(symbol) "_end\n"                 \
        "fablewick_picture_" FW_STR(symbol) "_end:\n"                       \
        ".text\n");
FW_PICTURES(FW_EMBED)

namespace {

// The two labels belong to one block of the assembler's output; compare them as addresses
// rather than subtracting pointers into what C++ sees as two different arrays.
Bytes Embedded(const unsigned char* begin, const unsigned char* end) {
    const auto size = reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(begin);
    return Bytes(begin, begin + size);
}

}  // namespace

// Assembler labels are given literally, so no platform symbol prefix comes into play.
// Function-local statics: built once, on first use, safely from any thread (cover
// workers ask for the default cover).
#define FW_ACCESSOR(function, symbol, file, size)                                            \
    extern const unsigned char fw_begin_##symbol[] asm("fablewick_picture_" FW_STR(symbol)); \
    extern const unsigned char fw_end_##symbol[] asm("fablewick_picture_" FW_STR(symbol) "_end"); \
    const Bytes& function() {                                                                \
        static const Bytes bytes = Embedded(fw_begin_##symbol, fw_end_##symbol);             \
        return bytes;                                                                        \
    }
FW_PICTURES(FW_ACCESSOR)
