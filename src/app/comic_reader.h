// The comic reader: a volume's page list, one page picture at a time re-encoded as JPEG into
// "1.jpg" beside the program and shown in the reader's HTML view, and the page hot keys.
#pragma once

#include <windows.h>

#include "runtime/text/text.h"

// Forgets the previous volume's pages (no names, no count, page 0), so nothing asks for one
// of them before the new list is read.
void ResetReaderPages();
// Reads g_volumeUrl's page list into g_pageNames and both selectors, then shows page 1.
void LoadVolumePageList();
// Downloads page n (1-based) and shows it. A page without a name does nothing.
void ShowReaderPage(int n);

// The page list of a volume page ("PicListUrl = "a|b|c";"): its first kMaxListEntries names
// (app/page_cuts.h), so the selectors and g_pageNames never take more.
TextList VolumePageNames(const Text& volumePage);
// g_imageHostPrefix + "dm" + g_volumeNumber + "/" + the name.
Text ReaderPageAddress(const Text& pageName);
// The image host's refusal picture becomes the built-in replacement; anything else stays.
Bytes ApplyRefusalRule(Bytes picture);
// The picture re-encoded by GDI+'s JPEG encoder; empty when the bytes are no picture.
Bytes EncodePageAsJpeg(const Bytes& picture);
// RunDirectory() + "/1.jpg".
Text ReaderPageFile();

// The Left and Right hot keys' callbacks: the top previous and next buttons.
LRESULT PreviousPageHotKeyCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT NextPageHotKeyCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Each reader window's life has its own number (advanced when one is created and when one
// is about to be destroyed): a fetch that returns into another life writes nothing.
unsigned ReaderLife();
void NextReaderLife();
