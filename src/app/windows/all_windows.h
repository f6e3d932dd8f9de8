// The program's nine windows, made known to the toolkit in one call.
#pragma once

// Registers every window definition with the toolkit (again is harmless).
void RegisterAppWindows();
