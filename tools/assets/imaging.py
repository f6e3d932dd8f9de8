"""Small, plain picture encoders and a drawing canvas for Fablewick's own art.

Python 3 standard library only. Every function is deterministic: the same input gives the
same bytes, so the committed pictures can be regenerated and compared.

Encoders: GIF (LZW, GIF89a, comment blocks to reach an exact size), PNG (zlib, RGBA, no
pHYs), BMP (24-bit, bottom-up) and baseline JPEG (4:4:4, optimised Huffman tables, COM
segments to reach an exact size).
"""

import math
import operator
import struct
import zlib

# ----------------------------------------------------------------------------------------
# Canvas: floating-point RGB with signed-distance shapes (one evaluation per pixel, with a
# one-pixel ramp at the edge for antialiasing).


def _clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Canvas:
    """RGB, or RGBA with straight (not premultiplied) alpha when `alpha` is given."""

    def __init__(self, width, height, colour=(255, 255, 255), alpha=None):
        self.width = width
        self.height = height
        self.px = [list(map(float, colour)) for _ in range(width * height)]
        self.alpha = None if alpha is None else [float(alpha)] * (width * height)

    # Fills with a colour given per pixel by fn(x, y) -> (r, g, b).
    def shade(self, fn):
        w = self.width
        for y in range(self.height):
            for x in range(w):
                self.px[y * w + x] = list(fn(x, y))

    def blend(self, x, y, colour, alpha):
        if alpha <= 0.0 or x < 0 or y < 0 or x >= self.width or y >= self.height:
            return
        n = y * self.width + x
        p = self.px[n]
        if self.alpha is None:
            for i in range(3):
                p[i] += (colour[i] - p[i]) * alpha
            return
        # Source over, straight alpha.
        below = self.alpha[n] * (1.0 - alpha)
        total = alpha + below
        for i in range(3):
            p[i] = (colour[i] * alpha + p[i] * below) / total
        self.alpha[n] = total

    # Draws the shape whose signed distance (negative inside) is sdf(x, y), with pixel
    # centres at x + 0.5; colour may be a function of the pixel for gradients.
    def fill_sdf(self, sdf, colour, box, opacity=1.0):
        x0, y0, x1, y1 = box
        x0 = max(0, int(math.floor(x0)) - 1)
        y0 = max(0, int(math.floor(y0)) - 1)
        x1 = min(self.width, int(math.ceil(x1)) + 2)
        y1 = min(self.height, int(math.ceil(y1)) + 2)
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = sdf(x + 0.5, y + 0.5)
                a = _clamp(0.5 - d) * opacity
                if a > 0.0:
                    c = colour(x, y) if callable(colour) else colour
                    self.blend(x, y, c, a)

    def disc(self, cx, cy, r, colour, opacity=1.0):
        self.fill_sdf(lambda x, y: math.hypot(x - cx, y - cy) - r, colour,
                      (cx - r, cy - r, cx + r, cy + r), opacity)

    def ring(self, cx, cy, r, width, colour, opacity=1.0):
        h = width / 2.0
        self.fill_sdf(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - h, colour,
                      (cx - r - h, cy - r - h, cx + r + h, cy + r + h), opacity)

    def line(self, ax, ay, bx, by, width, colour, opacity=1.0):
        h = width / 2.0
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy or 1.0

        def sdf(x, y):
            t = _clamp(((x - ax) * dx + (y - ay) * dy) / ll)
            return math.hypot(x - ax - t * dx, y - ay - t * dy) - h

        self.fill_sdf(sdf, colour, (min(ax, bx) - h, min(ay, by) - h,
                                    max(ax, bx) + h, max(ay, by) + h), opacity)

    def round_rect(self, x, y, w, h, radius, colour, opacity=1.0):
        cx, cy = x + w / 2.0, y + h / 2.0
        hx, hy = w / 2.0 - radius, h / 2.0 - radius

        def sdf(px, py):
            qx = abs(px - cx) - hx
            qy = abs(py - cy) - hy
            outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
            return outside + min(max(qx, qy), 0.0) - radius

        self.fill_sdf(sdf, colour, (x, y, x + w, y + h), opacity)

    # A sharp-edged rectangle of whole pixels.
    def rect(self, x, y, w, h, colour, opacity=1.0):
        for yy in range(max(0, y), min(self.height, y + h)):
            for xx in range(max(0, x), min(self.width, x + w)):
                if opacity >= 1.0:
                    self.px[yy * self.width + xx] = list(map(float, colour))
                    if self.alpha is not None:
                        self.alpha[yy * self.width + xx] = 1.0
                else:
                    self.blend(xx, yy, colour, opacity)

    def text(self, x, y, s, scale, colour):
        """Writes s in the 5 x 7 pixel font, each font pixel scale x scale."""
        for ch in s:
            glyph = FONT.get(ch.upper(), FONT['?'])
            for row, bits in enumerate(glyph):
                for col, b in enumerate(bits):
                    if b == '#':
                        self.rect(x + col * scale, y + row * scale, scale, scale, colour)
            x += 6 * scale

    def text_centred(self, cy, s, scale, colour, cx=None):
        width = text_width(s, scale)
        if cx is None:
            cx = self.width / 2.0
        self.text(int(round(cx - width / 2.0)), cy, s, scale, colour)

    def rgb_bytes(self):
        out = bytearray()
        for p in self.px:
            for v in p:
                out.append(int(_clamp(round(v), 0, 255)))
        return bytes(out)

    def rgba_bytes(self):
        out = bytearray()
        for p, a in zip(self.px, self.alpha or [1.0] * len(self.px)):
            for v in p:
                out.append(int(_clamp(round(v), 0, 255)))
            out.append(int(_clamp(round(a * 255), 0, 255)))
        return bytes(out)

    def rgb_tuples(self):
        return [tuple(int(_clamp(round(v), 0, 255)) for v in p) for p in self.px]


def text_width(s, scale):
    return (6 * len(s) - 1) * scale if s else 0


_FONT_ROWS = {
    'A': ".###. #...# #...# ##### #...# #...# #...#",
    'B': "####. #...# #...# ####. #...# #...# ####.",
    'C': ".###. #...# #.... #.... #.... #...# .###.",
    'D': "###.. #..#. #...# #...# #...# #..#. ###..",
    'E': "##### #.... #.... ####. #.... #.... #####",
    'F': "##### #.... #.... ####. #.... #.... #....",
    'G': ".###. #...# #.... #.### #...# #...# .####",
    'H': "#...# #...# #...# ##### #...# #...# #...#",
    'I': ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",
    'J': "..### ...#. ...#. ...#. ...#. #..#. .##..",
    'K': "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    'L': "#.... #.... #.... #.... #.... #.... #####",
    'M': "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    'N': "#...# #...# ##..# #.#.# #..## #...# #...#",
    'O': ".###. #...# #...# #...# #...# #...# .###.",
    'P': "####. #...# #...# ####. #.... #.... #....",
    'Q': ".###. #...# #...# #...# #.#.# #..#. .##.#",
    'R': "####. #...# #...# ####. #.#.. #..#. #...#",
    'S': ".#### #.... #.... .###. ....# ....# ####.",
    'T': "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    'U': "#...# #...# #...# #...# #...# #...# .###.",
    'V': "#...# #...# #...# #...# #...# .#.#. ..#..",
    'W': "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",
    'X': "#...# #...# .#.#. ..#.. .#.#. #...# #...#",
    'Y': "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",
    'Z': "##### ....# ...#. ..#.. .#... #.... #####",
    '0': ".###. #...# #..## #.#.# ##..# #...# .###.",
    '1': "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    '2': ".###. #...# ....# ...#. ..#.. .#... #####",
    '3': "####. ....# ....# .###. ....# ....# ####.",
    '4': "...#. ..##. .#.#. #..#. ##### ...#. ...#.",
    '5': "##### #.... ####. ....# ....# #...# .###.",
    '6': "..##. .#... #.... ####. #...# #...# .###.",
    '7': "##### ....# ...#. ..#.. .#... .#... .#...",
    '8': ".###. #...# #...# .###. #...# #...# .###.",
    '9': ".###. #...# #...# .#### ....# ...#. .##..",
    ' ': "..... ..... ..... ..... ..... ..... .....",
    '-': "..... ..... ..... .###. ..... ..... .....",
    '!': "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..",
    '.': "..... ..... ..... ..... ..... ..... ..#..",
    ',': "..... ..... ..... ..... ..... ..#.. .#...",
    ':': "..... ..#.. ..... ..... ..... ..#.. .....",
    '/': "....# ....# ...#. ..#.. .#... #.... #....",
    '?': ".###. #...# ....# ...#. ..#.. ..... ..#..",
    "'": "..#.. ..#.. ..... ..... ..... ..... .....",
}
FONT = {k: v.split() for k, v in _FONT_ROWS.items()}


# ----------------------------------------------------------------------------------------
# Palette mapping for GIF: nearest colour, cached per colour (flat areas hit the cache).


def palette_with_blends(keys, pairs, steps):
    """The key colours plus `steps` evenly spaced blends between each listed pair."""
    pal = [tuple(k) for k in keys]
    for a, b in pairs:
        for s in range(1, steps + 1):
            c = mix(keys[a], keys[b], s / (steps + 1.0))
            pal.append(tuple(int(round(v)) for v in c))
    return pal


def quantise(pixels, palette):
    cache = {}
    out = bytearray(len(pixels))
    for i, p in enumerate(pixels):
        idx = cache.get(p)
        if idx is None:
            best, bestd = 0, None
            for j, q in enumerate(palette):
                d = (p[0] - q[0]) ** 2 * 3 + (p[1] - q[1]) ** 2 * 4 + (p[2] - q[2]) ** 2 * 2
                if bestd is None or d < bestd:
                    best, bestd = j, d
            cache[p] = idx = best
        out[i] = idx
    return bytes(out)


# ----------------------------------------------------------------------------------------
# GIF


def _lzw(indices, min_code_size):
    clear = 1 << min_code_size
    eoi = clear + 1
    out = bytearray()
    acc = 0
    nbits = 0

    def emit(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        return {}, min_code_size + 1, eoi + 1

    table, size, nxt = reset()
    emit(clear, size)
    if not indices:
        emit(eoi, size)
    else:
        prefix = indices[0]
        for px in indices[1:]:
            key = (prefix << 8) | px
            code = table.get(key)
            if code is not None:
                prefix = code
                continue
            emit(prefix, size)
            if nxt < 4096:
                table[key] = nxt
                # The decoder adds its entries one code late, so it widens when it has
                # added the entry just below 1 << size; the encoder widens one entry later.
                if nxt == (1 << size) and size < 12:
                    size += 1
                nxt += 1
            else:
                emit(clear, size)
                table, size, nxt = reset()
            prefix = px
        emit(prefix, size)
        # The decoder adds one more entry after the last code; when that entry reaches the
        # width limit it reads the end code one bit wider.
        if nxt < 4096 and nxt == (1 << size) and size < 12:
            size += 1
        emit(eoi, size)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def _sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def _comment_blocks(total, text):
    """GIF comment extensions of exactly `total` bytes (total >= 4), filled from `text`."""
    def one(n_data):
        body = (text * (n_data // max(1, len(text)) + 1))[:n_data]
        return b'\x21\xFE' + _sub_blocks(body)

    # One extension with d data bytes takes 3 + d + ceil(d / 255) bytes.
    for d in range(total, 0, -1):
        if 3 + d + (d + 254) // 255 == total:
            return one(d)
    # Sizes a single extension cannot hit: split off a small one first.
    small = one(1)
    return small + _comment_blocks(total - len(small), text)


def gif_encode(width, height, palette, indices, size=None, comment=b'', transparent=None):
    """A GIF89a with one global palette and one image; `size` pads it with comments."""
    n = len(palette)
    bits = 1
    while (1 << bits) < n:
        bits += 1
    pal = list(palette) + [(0, 0, 0)] * ((1 << bits) - n)
    head = bytearray(b'GIF89a')
    head += struct.pack('<HHBBB', width, height, 0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0)
    for c in pal:
        head += bytes(c)
    ext = b''
    if transparent is not None:
        ext = b'\x21\xF9\x04\x01\x00\x00' + bytes([transparent]) + b'\x00'
    image = bytearray(b'\x2C')
    image += struct.pack('<HHHHB', 0, 0, width, height, 0)
    mcs = max(2, bits)
    image.append(mcs)
    image += _sub_blocks(_lzw(indices, mcs))
    tail = b'\x3B'
    base = len(head) + len(ext) + len(image) + len(tail)
    pad = b''
    if comment and size is None:
        pad = b'\x21\xFE' + _sub_blocks(comment)
    if size is not None:
        if size - base < 5:
            raise ValueError('GIF too large for %d bytes: %d' % (size, base))
        pad = _comment_blocks(size - base, comment or b' ')
    data = bytes(head) + pad + ext + bytes(image) + tail
    if size is not None:
        assert len(data) == size
    return data


# ----------------------------------------------------------------------------------------
# PNG


def _png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_encode_rgba(width, height, rgba, size=None, comment=b''):
    """An RGBA PNG; `size` pads it to exactly that many bytes with a tEXt comment."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]
    head = (b'\x89PNG\r\n\x1a\n'
            + _png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)))
    body = _png_chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + _png_chunk(b'IEND', b'')
    text = b''
    if size is not None:
        need = size - len(head) - len(body) - 12 - len(b'Comment\0')
        if need < 0:
            raise ValueError('PNG too large for %d bytes' % size)
        fill = comment or b' '
        text = _png_chunk(b'tEXt', b'Comment\0' + (fill * (need // len(fill) + 1))[:need])
    data = head + text + body
    if size is not None:
        assert len(data) == size
    return data


# ----------------------------------------------------------------------------------------
# BMP


def bmp_encode_24(width, height, rgb):
    row = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            i = (y * width + x) * 3
            line += bytes((rgb[i + 2], rgb[i + 1], rgb[i]))
        line += b'\0' * (row - width * 3)
        pixels += line
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + bytes(pixels)


# ----------------------------------------------------------------------------------------
# Baseline JPEG

_LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
           14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
           18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
_CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
             24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32


def _zigzag():
    order = []
    for s in range(15):
        cells = [(r, s - r) for r in range(8) if 0 <= s - r < 8]
        if s % 2 == 0:
            cells.reverse()
        order.extend(r * 8 + c for (r, c) in cells)
    return order


ZIGZAG = _zigzag()
_COS = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) * 0.5
         for x in range(8)] for u in range(8)]


def _scaled_q(table, quality):
    quality = max(1, min(100, quality))
    scale = 5000 // quality if quality < 50 else 200 - quality * 2
    return [max(1, min(255, (t * scale + 50) // 100)) for t in table]


def _category(v):
    v = abs(v)
    n = 0
    while v:
        n += 1
        v >>= 1
    return n


def _huffman_table(freq):
    """Optimal code lengths limited to 16 bits (the JPEG standard's K.2 procedure)."""
    freq = list(freq) + [1]  # a reserved symbol keeps any code from being all ones
    n = len(freq)
    codesize = [0] * n
    others = [-1] * n
    while True:
        c1 = -1
        for i in range(n):
            if freq[i] and (c1 < 0 or freq[i] <= freq[c1]):
                c1 = i
        c2 = -1
        for i in range(n):
            if freq[i] and i != c1 and (c2 < 0 or freq[i] <= freq[c2]):
                c2 = i
        if c2 < 0:
            break
        freq[c1] += freq[c2]
        freq[c2] = 0
        codesize[c1] += 1
        while others[c1] >= 0:
            c1 = others[c1]
            codesize[c1] += 1
        others[c1] = c2
        codesize[c2] += 1
        while others[c2] >= 0:
            c2 = others[c2]
            codesize[c2] += 1
    bits = [0] * 33
    for i in range(n):
        if codesize[i]:
            bits[codesize[i]] += 1
    i = 32
    while i > 16:
        while bits[i] > 0:
            j = i - 2
            while bits[j] == 0:
                j -= 1
            bits[i] -= 2
            bits[i - 1] += 1
            bits[j + 1] += 2
            bits[j] -= 1
        i -= 1
    while bits[i] == 0:
        i -= 1
    bits[i] -= 1
    values = []
    for length in range(1, 33):
        for s in range(n - 1):
            if codesize[s] == length:
                values.append(s)
    bits = bits[1:17]
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return bits, values, codes


class _BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.n += length
        while self.n >= 8:
            self.n -= 8
            b = (self.acc >> self.n) & 0xFF
            self.out.append(b)
            if b == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def _segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack('>H', len(payload) + 2) + payload


def jpeg_encode(width, height, rgb, quality=75, size=None, comment=b''):
    """A baseline JFIF JPEG (96 DPI, 4:4:4); `size` pads it to exactly that many bytes."""
    qt = [_scaled_q(_LUMA_Q, quality), _scaled_q(_CHROMA_Q, quality)]
    planes = ([], [], [])
    for i in range(width * height):
        r, g, b = rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]
        planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128.0)
        planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
        planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
    bw, bh = (width + 7) // 8, (height + 7) // 8
    # Basis rows with the quantiser folded in, one per coefficient in zigzag order.
    basis = []
    for q in qt:
        rows = []
        for k in range(64):
            n = ZIGZAG[k]
            v, u = divmod(n, 8)
            rows.append([_COS[u][x] * _COS[v][y] / q[k] for y in range(8) for x in range(8)])
        basis.append(rows)
    dc_gain = [basis[0][0][0], basis[1][0][0]]
    # Quantised blocks in scan order: for each MCU, Y, Cb, Cr.
    blocks = []
    for by in range(bh):
        rows_y = [min(height - 1, by * 8 + y) * width for y in range(8)]
        for bx in range(bw):
            cols = [min(width - 1, bx * 8 + x) for x in range(8)]
            for c in range(3):
                plane = planes[c]
                block = [plane[r + s] for r in rows_y for s in cols]
                t = 0 if c == 0 else 1
                first = block[0]
                if block.count(first) == 64:
                    # A flat block has only its DC term.
                    zz = [0] * 64
                    zz[0] = int(round(first * 64 * dc_gain[t]))
                else:
                    zz = [int(round(sum(map(operator.mul, block, row)))) for row in basis[t]]
                blocks.append((c, zz))
    # Pass 1: symbol statistics; pass 2: the entropy-coded data.
    def symbols():
        pred = [0, 0, 0]
        for c, zz in blocks:
            diff = zz[0] - pred[c]
            pred[c] = zz[0]
            t = 0 if c == 0 else 1
            cat = _category(diff)
            yield ('dc', t, cat, diff)
            run = 0
            last = 63
            while last > 0 and zz[last] == 0:
                last -= 1
            for k in range(1, last + 1):
                v = zz[k]
                if v == 0:
                    run += 1
                    continue
                while run > 15:
                    yield ('ac', t, 0xF0, None)
                    run -= 16
                cat = _category(v)
                yield ('ac', t, (run << 4) | cat, v)
                run = 0
            if last < 63:
                yield ('ac', t, 0x00, None)

    freq = {('dc', 0): [0] * 256, ('dc', 1): [0] * 256, ('ac', 0): [0] * 256, ('ac', 1): [0] * 256}
    for kind, t, sym, _ in symbols():
        freq[(kind, t)][sym] += 1
    tables = {k: _huffman_table(v) for k, v in freq.items()}
    bw_ = _BitWriter()
    for kind, t, sym, v in symbols():
        code, length = tables[(kind, t)][2][sym]
        bw_.put(code, length)
        cat = sym & 0x0F if kind == 'ac' else sym
        if v is not None and cat:
            bw_.put(v if v >= 0 else v + (1 << cat) - 1, cat)
    bw_.flush()

    out = bytearray(b'\xFF\xD8')
    out += _segment(0xE0, b'JFIF\0' + struct.pack('>BBBHHBB', 1, 1, 1, 96, 96, 0, 0))
    pad_at = len(out)
    out += _segment(0xDB, bytes([0]) + bytes(qt[0]) + bytes([1]) + bytes(qt[1]))
    out += _segment(0xC0, struct.pack('>BHHB', 8, height, width, 3)
                    + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    dht = bytearray()
    for (kind, t), (bits, values, _) in sorted(tables.items(), key=lambda kv: (kv[0][0] != 'dc', kv[0][1])):
        dht.append((0 if kind == 'dc' else 0x10) | t)
        dht += bytes(bits) + bytes(values)
    out += _segment(0xC4, bytes(dht))
    out += _segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += bw_.out
    out += b'\xFF\xD9'
    pad = b''
    if size is not None:
        need = size - len(out)
        if need < 0 or (0 < need < 4):
            raise ValueError('JPEG cannot be padded to %d bytes (is %d)' % (size, len(out)))
        text = comment or b' '
        while need > 0:
            n = min(need, 65535 + 2)
            if need - n in (1, 2, 3):
                n -= 4
            body = (text * ((n - 4) // len(text) + 1))[:n - 4]
            pad += _segment(0xFE, body)
            need -= n
    elif comment:
        pad = _segment(0xFE, comment)
    data = bytes(out[:pad_at]) + pad + bytes(out[pad_at:])
    if size is not None:
        assert len(data) == size, (len(data), size)
    return data
