// The download service: the body of an HTTP GET as bytes.
#pragma once

#include <atomic>

#include "runtime/text/text.h"

// Blocks its thread. Only http:// and https:// addresses are fetched (an address cut from a
// page must never make the program open a local file); empty on any failure. With
// responseBegun, *responseBegun is set once the response's header block is in: a caller that
// waits for it can bound the connect and the server's first answer by itself.
Bytes DownloadBytes(const Text& address, std::atomic<bool>* responseBegun = nullptr);
