// The download service: the body of an HTTP GET as bytes.
#pragma once

#include "runtime/text/text.h"

// Blocks its thread. Only http:// and https:// addresses are fetched (an address cut from a
// page must never make the program open a local file); empty on any failure.
Bytes DownloadBytes(const Text& address);
