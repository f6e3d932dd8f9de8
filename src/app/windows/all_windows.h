// The program's nine windows, made known to the toolkit in one call.
#pragma once

// Registers every window definition with the toolkit (again is harmless).
void RegisterAppWindows();
// Destroys every loaded window of the program but `keep`, each with its about-to-be-destroyed
// handler, owned windows before their owners (the reader before its pick dialog).
void DestroyOtherAppWindows(int keep);
