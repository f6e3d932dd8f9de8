// Every class of the graphics library, for users that want them all.
#pragma once

#include "graphics/objects/gdi_brush_pen.h"
#include "graphics/objects/gdiplus_bitmap.h"
#include "graphics/objects/gdiplus_brush.h"
#include "graphics/objects/gdiplus_font.h"
#include "graphics/objects/gdiplus_font_family.h"
#include "graphics/objects/gdiplus_image.h"
#include "graphics/objects/gdiplus_object.h"
#include "graphics/objects/gdiplus_pen.h"
#include "graphics/objects/gdiplus_region.h"
#include "graphics/objects/gdiplus_string_format.h"
#include "graphics/objects/graphics_library.h"
#include "graphics/objects/memory_stream.h"
