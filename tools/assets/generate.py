#!/usr/bin/env python3
"""Draws Fablewick's built-in pictures and writes them into src/assets/.

Deterministic and standard-library only: run it again and the files come out byte for byte
the same. `--check` compares instead of writing and fails when a committed file differs.

The pictures, with the formats and sizes the program relies on:
  magnifier.gif            GIF89a 22 x 27, 1,088 bytes   the side panel's magnifying glass
  default_cover.jpg        JPEG 165 x 225, 8,237 bytes   the program's default cover
  site_placeholder.gif     GIF89a 165 x 225, 17,543 bytes a comic site's "no cover" picture
  logo.png                 PNG 256 x 256 (RGBA, no pHYs) the program logo
  startup_background.bmp   BMP 24-bit 583 x 601, 1,053,006 bytes  the skin background
  hotlink_refusal.gif      GIF89a 508 x 391, 10,976 bytes an image host's refusal picture
  hotlink_replacement.gif  GIF89a 500 x 400, 12,127 bytes shown instead of the refusal
  button_<kind>_<state>.png PNG, 19 high (close 39, chat 28, others 27 wide), exact sizes in
                           _BUTTONS: the skin's title-bar buttons
  gloss_strip.png          PNG 30 x 30, 2,974 bytes       the skin's gloss
  resize_grip.png          PNG 9 x 8, 2,838 bytes         the skin's resize grip
  hot_title_<n>.jpg        JPEG, sizes in PICTURES        the recommended titles' pictures
  comic_button_sprite.png  PNG 63 x 69, 2,299 bytes       three 63 x 23 slices, "漫画"
  animation_button_sprite.png PNG 63 x 69, 2,266 bytes    three 63 x 23 slices, "动画"
Exact sizes are reached with GIF comment blocks, JPEG COM segments and a PNG tEXt chunk.
"""

import math
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import imaging as im  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
OUT = os.path.join(ROOT, 'src', 'assets')

WHITE = (255, 255, 255)


def magnifier():
    w, h = 22, 27
    ring, lens, handle, dark = (44, 62, 92), (196, 224, 246), (122, 78, 38), (70, 44, 20)
    c = im.Canvas(w, h, WHITE)
    c.disc(9.5, 9.5, 6.2, lens)
    c.disc(7.6, 7.4, 1.8, WHITE, 0.9)
    c.ring(9.5, 9.5, 6.6, 2.2, ring)
    c.line(14.2, 14.6, 19.6, 24.2, 4.0, handle)
    c.line(14.8, 15.6, 19.2, 23.4, 1.2, dark, 0.6)
    keys = [WHITE, ring, lens, handle, dark]
    pal = im.palette_with_blends(keys, [(0, 1), (1, 2), (0, 2), (0, 3), (1, 3), (3, 4)], 3)
    idx = im.quantise(c.rgb_tuples(), pal)
    return im.gif_encode(w, h, pal, idx, size=1088,
                         comment=b'Fablewick magnifier. Our own art. ')


def _book(c, cx, top, pw, ph, page, edge, spine):
    """An open book seen from the front: two pages and a spine."""
    c.round_rect(cx - pw - 2, top, pw, ph, 4, edge)
    c.round_rect(cx + 2, top, pw, ph, 4, edge)
    c.round_rect(cx - pw, top + 2, pw - 2, ph - 4, 3, page)
    c.round_rect(cx + 2, top + 2, pw - 2, ph - 4, 3, page)
    c.line(cx, top + 1, cx, top + ph - 1, 2.5, spine)
    for k in range(4):
        y = top + 10 + k * (ph - 20) / 3.0
        c.line(cx - pw + 8, y, cx - 8, y, 1.5, edge)
        c.line(cx + 8, y, cx + pw - 8, y, 1.5, edge)


def default_cover():
    w, h = 165, 225
    top, bottom = (104, 150, 206), (36, 58, 118)
    c = im.Canvas(w, h)
    c.shade(lambda x, y: im.mix(top, bottom, y / (h - 1.0)))
    c.round_rect(10, 10, w - 20, h - 20, 10, WHITE, 0.12)
    _book(c, 82.5, 58, 48, 62, (250, 246, 232), (180, 168, 140), (120, 90, 60))
    # A small flame above the book: the wick of the name.
    c.disc(82.5, 44, 7, (255, 196, 64))
    c.line(82.5, 44, 82.5, 28, 6, (255, 196, 64))
    c.disc(82.5, 45, 3.5, (255, 246, 200))
    c.text_centred(150, 'FABLEWICK', 2, WHITE)
    c.text_centred(176, 'NO COVER YET', 1, (220, 230, 250))
    rgb = c.rgb_bytes()
    for quality in range(90, 20, -2):
        data = im.jpeg_encode(w, h, rgb, quality)
        if len(data) + 4 <= 8237:
            break
    return im.jpeg_encode(w, h, rgb, quality, size=8237, comment=b'Fablewick default cover. ')


def site_placeholder():
    w, h = 165, 225
    bg, frame, icon, ink = (238, 238, 238), (186, 186, 186), (206, 206, 206), (140, 140, 140)
    c = im.Canvas(w, h, bg)
    c.rect(0, 0, w, 1, frame)
    c.rect(0, h - 1, w, 1, frame)
    c.rect(0, 0, 1, h, frame)
    c.rect(w - 1, 0, 1, h, frame)
    c.round_rect(50, 44, 65, 86, 6, icon)
    c.round_rect(56, 50, 53, 74, 4, bg)
    c.disc(82.5, 76, 12, icon)
    c.line(70, 108, 95, 108, 3, icon)
    c.line(70, 116, 89, 116, 3, icon)
    c.text_centred(150, 'NO COVER', 2, ink)
    keys = [bg, frame, icon, ink]
    pal = im.palette_with_blends(keys, [(0, 1), (0, 2), (0, 3), (2, 3)], 3)
    idx = im.quantise(c.rgb_tuples(), pal)
    return im.gif_encode(w, h, pal, idx, size=17543,
                         comment=b'Sample comic site: no cover picture. ')


def logo():
    w = h = 256
    top, bottom = (255, 178, 64), (214, 64, 40)
    c = im.Canvas(w, h)
    c.shade(lambda x, y: im.mix(top, bottom, y / (h - 1.0)))
    c.round_rect(8, 8, 240, 240, 46, WHITE, 0.10)
    c.round_rect(16, 16, 224, 224, 40, (255, 255, 255), 0.0)
    _book(c, 128, 128, 86, 84, (255, 250, 236), (224, 196, 150), (150, 96, 54))
    c.disc(128, 96, 16, (255, 214, 80))
    c.line(128, 96, 128, 56, 14, (255, 214, 80))
    c.disc(128, 99, 8, (255, 250, 220))
    c.line(128, 112, 128, 126, 3, (90, 60, 40))
    mask = im.Canvas(w, h, (0, 0, 0))
    mask.round_rect(8, 8, 240, 240, 46, WHITE)
    rgb = c.rgb_bytes()
    alpha = mask.rgb_bytes()
    rgba = bytearray()
    for i in range(w * h):
        rgba += rgb[i * 3:i * 3 + 3]
        rgba.append(alpha[i * 3])
    return im.png_encode_rgba(w, h, bytes(rgba))


def startup_background():
    w, h = 583, 601
    top, bottom = (70, 120, 178), (22, 42, 86)

    def fn(x, y):
        base = im.mix(top, bottom, y / (h - 1.0))
        # A soft diagonal band of light and faint concentric rings from the top-left.
        band = math.exp(-((x - y * 0.8 - 120) / 110.0) ** 2) * 0.18
        ring = (math.sin(math.hypot(x + 40, y + 40) / 9.0) + 1.0) * 0.015
        t = band + ring
        return im.mix(base, WHITE, t)

    c = im.Canvas(w, h)
    c.shade(fn)
    return im.bmp_encode_24(w, h, c.rgb_bytes())


def _picture_icon(c, x, y, w, h, frame, sky, hill, sun):
    c.round_rect(x, y, w, h, 6, frame)
    c.rect(int(x + 8), int(y + 8), int(w - 16), int(h - 16), sky)
    c.disc(x + w * 0.72, y + h * 0.32, h * 0.11, sun)
    c.line(x + 14, y + h - 14, x + w * 0.42, y + h * 0.45, 10, hill)
    c.line(x + w * 0.42, y + h * 0.45, x + w * 0.62, y + h - 14, 10, hill)
    c.line(x + w * 0.55, y + h - 14, x + w * 0.75, y + h * 0.6, 8, hill)
    c.line(x + w * 0.75, y + h * 0.6, x + w - 14, y + h - 14, 8, hill)
    c.rect(int(x + 8), int(y + h - 18), int(w - 16), 10, hill)


def hotlink_refusal():
    w, h = 508, 391
    bg, red, frame, sky, hill, sun, ink = ((255, 250, 234), (204, 36, 36), (120, 120, 120),
                                          (200, 220, 240), (110, 150, 96), (250, 200, 60),
                                          (70, 70, 70))
    c = im.Canvas(w, h, bg)
    for (x, y, ww, hh) in ((0, 0, w, 6), (0, h - 6, w, 6), (0, 0, 6, h), (w - 6, 0, 6, h)):
        c.rect(x, y, ww, hh, red)
    _picture_icon(c, 174, 46, 160, 120, frame, sky, hill, sun)
    c.ring(254, 106, 92, 16, red)
    c.line(254 - 65, 106 - 65, 254 + 65, 106 + 65, 16, red)
    c.text_centred(226, 'NO HOT-LINKING', 5, red)
    c.text_centred(284, 'PICTURES ON THIS HOST ARE SHOWN', 2, ink)
    c.text_centred(306, "ON THE HOST'S OWN PAGES ONLY", 2, ink)
    c.text_centred(350, 'SAMPLE IMAGE HOST', 1, frame)
    keys = [bg, red, frame, sky, hill, sun, ink]
    pal = im.palette_with_blends(keys, [(0, 1), (0, 2), (1, 3), (1, 2), (2, 3), (3, 5), (3, 4),
                                        (1, 4), (0, 6)], 2)
    idx = im.quantise(c.rgb_tuples(), pal)
    return im.gif_encode(w, h, pal, idx, size=10976,
                         comment=b'Sample image host: hot-linking refused. ')


def hotlink_replacement():
    w, h = 500, 400
    bg, panel, blue, sky, hill, sun, ink = ((226, 238, 250), WHITE, (66, 110, 170),
                                           (206, 226, 246), (120, 160, 200), (250, 214, 110),
                                           (60, 76, 100))
    c = im.Canvas(w, h, bg)
    c.round_rect(30, 30, w - 60, h - 60, 18, panel)
    _picture_icon(c, 180, 70, 140, 104, blue, sky, hill, sun)
    c.text_centred(214, 'PICTURE NOT AVAILABLE', 3, blue)
    c.text_centred(262, 'THE IMAGE HOST DID NOT SEND THIS PAGE.', 1, ink)
    c.text_centred(280, 'TRY THE NEXT PAGE OR COME BACK LATER.', 1, ink)
    c.text_centred(318, 'FABLEWICK', 2, blue)
    keys = [bg, panel, blue, sky, hill, sun, ink]
    pal = im.palette_with_blends(keys, [(0, 1), (1, 2), (2, 3), (3, 4), (3, 5), (1, 6), (2, 4),
                                        (0, 2)], 2)
    idx = im.quantise(c.rgb_tuples(), pal)
    return im.gif_encode(w, h, pal, idx, size=12127,
                         comment=b'Fablewick: shown in place of a refused page picture. ')


# ---- the skin: title-bar buttons, gloss strip and resize grip (PNG with alpha) ----------

BUTTON_GROUNDS = {
    # state: (ground colour, ground opacity); close buttons turn red.
    'normal': ((255, 255, 255), 0.0),
    'hover': ((255, 255, 255), 0.28),
    'pressed': ((0, 0, 0), 0.28),
}
CLOSE_GROUNDS = {'normal': ((255, 255, 255), 0.0), 'hover': ((212, 64, 48), 1.0),
                 'pressed': ((150, 36, 28), 1.0)}


def _button(kind, state, width, size):
    h = 19
    grounds = CLOSE_GROUNDS if kind == 'close' else BUTTON_GROUNDS
    ground, opacity = grounds[state]
    c = im.Canvas(width, h, WHITE, alpha=0.0)
    if opacity:
        c.round_rect(0, -6, width, h + 6, 5, ground, opacity)
    ink = WHITE
    cx, cy = width / 2.0, h / 2.0
    if kind == 'close':
        c.line(cx - 4.5, cy - 4.5, cx + 4.5, cy + 4.5, 1.8, ink)
        c.line(cx - 4.5, cy + 4.5, cx + 4.5, cy - 4.5, 1.8, ink)
    elif kind == 'maximize':
        c.round_rect(cx - 5.5, cy - 4.5, 11, 9, 1, ink)
        c.round_rect(cx - 4, cy - 1.5, 8, 4.5, 0.5, ground if opacity == 1.0 else (90, 120, 170), 1.0)
    elif kind == 'minimize':
        c.line(cx - 5, cy + 3, cx + 5, cy + 3, 2.2, ink)
    elif kind == 'menu':
        c.round_rect(cx - 6, cy - 5, 12, 10, 1.5, ink)
        for k in range(3):
            c.line(cx - 3.5, cy - 2 + k * 2.5, cx + 3.5, cy - 2 + k * 2.5, 1.0, (90, 120, 170))
    elif kind == 'chat':
        c.round_rect(cx - 7, cy - 6, 14, 9, 3.5, ink)
        c.line(cx - 3, cy + 2, cx - 5, cy + 6, 2.0, ink)
        for k in (-3.5, 0, 3.5):
            c.disc(cx + k, cy - 1.5, 1.0, (90, 120, 170))
    return im.png_encode_rgba(width, h, c.rgba_bytes(), size=size,
                              comment=b'Fablewick title-bar button: %s, %s. ' % (kind.encode(), state.encode()))


def gloss_strip():
    w = h = 30
    c = im.Canvas(w, h, WHITE, alpha=0.0)
    for y in range(h):
        c.rect(0, y, w, 1, WHITE, 0.04 + 0.36 * y / (h - 1.0))
    return im.png_encode_rgba(w, h, c.rgba_bytes(), size=2974, comment=b'Fablewick gloss strip. ')


def resize_grip():
    w, h = 9, 8
    c = im.Canvas(w, h, WHITE, alpha=0.0)
    for (x, y) in ((7, 1), (4, 4), (7, 4), (1, 7), (4, 7), (7, 7)):
        c.rect(x, y - 1, 2, 2, (236, 240, 246))
    return im.png_encode_rgba(w, h, c.rgba_bytes(), size=2838, comment=b'Fablewick resize grip. ')


# ---- the hot-titles panel: five card pictures (JPEG) and two button sprites (PNG) -------

def _poster(w, h, seed, size, label):
    hue = [205, 20, 150, 280, 45][seed]
    top, bottom = hsv(hue, 0.35, 1.0), hsv((hue + 30) % 360, 0.85, 0.45)
    c = im.Canvas(w, h)
    c.shade(lambda x, y: im.mix(top, bottom, y / (h - 1.0)))
    u = min(w, h) / 100.0
    c.disc(w * 0.7, h * 0.3, 14 * u, hsv((hue + 180) % 360, 0.3, 1.0))
    for k in range(3):
        base = h * (0.62 + 0.12 * k)
        col = hsv((hue + 20 * k) % 360, 0.6, 0.55 - 0.12 * k)
        c.line(-10, base + 18 * u, w * (0.3 + 0.2 * k), base - 14 * u, 26 * u, col)
        c.line(w * (0.3 + 0.2 * k), base - 14 * u, w + 10, base + 20 * u, 26 * u, col)
        c.rect(0, int(base + 14 * u), w, h, col)
    scale = max(1, int(w / 90))
    c.text_centred(int(h * 0.12), label, scale, WHITE)
    rgb = c.rgb_bytes()
    for quality in range(95, 20, -5):
        data = im.jpeg_encode(w, h, rgb, quality)
        if len(data) + 4 <= size:
            break
    return im.jpeg_encode(w, h, rgb, quality, size=size, comment=b'Fablewick recommended title picture. ')


def hsv(hdeg, s, v):
    import colorsys
    r, g, b = colorsys.hsv_to_rgb(hdeg / 360.0, s, v)
    return (r * 255, g * 255, b * 255)


# 11 x 11 pixel glyphs of our own for the sprite captions.
GLYPHS = {
    '漫': ["#...######.", ".#..#....#.", "....######.", "#..........", ".#.########",
           "...#.#.#.#.", "..#########", ".#..######.", ".#...#..#..", "#.....##...", "#...##..##."],
    '画': ["###########", "...........", ".#.......#.", ".#.#####.#.", ".#.#.#.#.#.",
           ".#.#####.#.", ".#.#.#.#.#.", ".#.#####.#.", ".#.......#.", ".#########.", "..........."],
    '动': ["........#..", "####....#..", "......#####", "#####...#.#", ".#......#.#",
           ".#......#.#", "#..#...#..#", "#####..#..#", "......#...#", ".....#..#.#", "....#....#."],
}


def _sprite(text, tone, size):
    w, h = 63, 69
    c = im.Canvas(w, h, tone, alpha=0.0)
    states = [(tone, 0, 0.0), (im.mix(tone, WHITE, 0.3), 0, 0.0), (im.mix(tone, (0, 0, 0), 0.25), 1, 0.0)]
    for k, (ground, shift, _) in enumerate(states):
        top = k * 23
        c.round_rect(1, top + 1, w - 2, 21, 6, ground)
        c.round_rect(2, top + 2, w - 4, 8, 4, WHITE, 0.18)
        x = (w - 23) // 2 + shift
        for ch in text:
            for row, bits in enumerate(GLYPHS[ch]):
                for col, b in enumerate(bits):
                    if b == '#':
                        c.rect(x + col, top + 6 + row + shift, 1, 1, WHITE)
            x += 12
    return im.png_encode_rgba(w, h, c.rgba_bytes(), size=size, comment=b'Fablewick card button sprite. ')


PICTURES = [
    # (file, C++ function, symbol, maker)
    ('magnifier.gif', 'MagnifierPicture', 'magnifier', magnifier),
    ('default_cover.jpg', 'DefaultCoverPicture', 'default_cover', default_cover),
    ('site_placeholder.gif', 'SitePlaceholderPicture', 'site_placeholder', site_placeholder),
    ('logo.png', 'LogoPicture', 'logo', logo),
    ('startup_background.bmp', 'StartupBackgroundPicture', 'startup_background', startup_background),
    ('hotlink_refusal.gif', 'HotLinkRefusalPicture', 'hotlink_refusal', hotlink_refusal),
    ('hotlink_replacement.gif', 'HotLinkReplacementPicture', 'hotlink_replacement', hotlink_replacement),
]

_BUTTONS = [('close', 'Close', 39, (3327, 3408, 3394)), ('maximize', 'Maximize', 27, (3119, 3090, 3086)),
            ('minimize', 'Minimize', 27, (3025, 3015, 3018)), ('menu', 'Menu', 27, (3214, 3193, 3200)),
            ('chat', 'Chat', 28, (3433, 3461, 3461))]
for _kind, _name, _width, _sizes in _BUTTONS:
    for _state, _size in zip(('normal', 'hover', 'pressed'), _sizes):
        PICTURES.append(('button_%s_%s.png' % (_kind, _state), '%s%sPicture' % (_name, _state.capitalize()),
                         'button_%s_%s' % (_kind, _state),
                         (lambda k=_kind, s=_state, w=_width, n=_size: _button(k, s, w, n))))
PICTURES += [
    ('gloss_strip.png', 'GlossStripPicture', 'gloss_strip', gloss_strip),
    ('resize_grip.png', 'ResizeGripPicture', 'resize_grip', resize_grip),
    ('hot_title_1.jpg', 'HotTitlePicture1', 'hot_title_1', lambda: _poster(1024, 768, 0, 160185, 'RECOMMENDED 1')),
    ('hot_title_2.jpg', 'HotTitlePicture2', 'hot_title_2', lambda: _poster(794, 1027, 1, 267311, 'RECOMMENDED 2')),
    ('hot_title_3.jpg', 'HotTitlePicture3', 'hot_title_3', lambda: _poster(240, 320, 2, 28428, 'RECOMMENDED 3')),
    ('hot_title_4.jpg', 'HotTitlePicture4', 'hot_title_4', lambda: _poster(1024, 768, 3, 174643, 'RECOMMENDED 4')),
    ('hot_title_5.jpg', 'HotTitlePicture5', 'hot_title_5', lambda: _poster(120, 160, 4, 12280, 'RECOMMENDED 5')),
    ('comic_button_sprite.png', 'ComicButtonSprite', 'comic_button_sprite',
     lambda: _sprite('漫画', (236, 112, 36), 2299)),
    ('animation_button_sprite.png', 'AnimationButtonSprite', 'animation_button_sprite',
     lambda: _sprite('动画', (52, 120, 204), 2266)),
]


def manifest(files):
    lines = ['// Generated by tools/assets/generate.py; do not edit. One X(function, symbol, file,',
             '// size) entry per embedded picture; the sizes and CRC-32 values make assets.cpp',
             '// rebuild whenever a picture changes.',
             '#pragma once', '', '#define FW_PICTURES(X) \\']
    for (name, func, sym, _), data in zip(PICTURES, files):
        lines.append('    X(%s, %s, "%s", %du) /* crc32 %08x */ \\'
                     % (func, sym, name, len(data), zlib.crc32(data) & 0xFFFFFFFF))
    lines.append('')
    return ('\n'.join(lines) + '\n').encode()


def main():
    check = '--check' in sys.argv[1:]
    files = [make() for (_, _, _, make) in PICTURES]
    outputs = [(name, data) for (name, _, _, _), data in zip(PICTURES, files)]
    outputs.append(('picture_files.h', manifest(files)))
    bad = 0
    for name, data in outputs:
        path = os.path.join(OUT, name)
        if check:
            with open(path, 'rb') as f:
                same = f.read() == data
            print('%-26s %8d bytes  %s' % (name, len(data), 'same' if same else 'DIFFERS'))
            bad += not same
        else:
            with open(path, 'wb') as f:
                f.write(data)
            print('%-26s %8d bytes' % (name, len(data)))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
