// The digest service.
#pragma once

#include "runtime/text/text.h"

// Algorithm 22 is SHA-256 of the bytes, as lower-case hexadecimal; other numbers give an
// empty text.
Text DigestText(const Bytes& bytes, int algorithm);
