// The one-time update check and opening an address through the shell.
#pragma once

#include "runtime/text/text.h"

// Compares the announcement page with "Fablewick" + the digest of the program's own
// executable; shows the main windows or the update dialog. Does nothing once it has run.
void CheckForUpdate();
// Opens the address through the shell ("explorer.exe" passes it to the default browser).
// False only when the shell reports that the file was not found.
bool OpenWithExplorer(const Text& address);
// "Fablewick" followed by the digest text of these bytes; empty when the digest service
// gives no digest (the check then counts the marker as not found).
Text UpdateMarker(const Bytes& executable);
// The digest service the check uses (DigestText); tests stand in a failing one. nullptr
// restores DigestText.
using DigestFunction = Text (*)(const Bytes& bytes, int algorithm);
void SetUpdateDigestFunction(DigestFunction digest);
// Test seam: the file whose bytes make the marker. Empty (the default) is the product's own
// file, RunDirectory() + "/Fablewick.exe", whatever the running program is called.
void SetUpdateCheckExecutablePath(const Text& path);
