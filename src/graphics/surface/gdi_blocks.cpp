// GDI_图形: pictures into the buffer, presenting, copies between surfaces, and pixel data
// (grey scale, hue/saturation/lightness, the buffer as a .bmp file image).
#include <cstring>
#include <limits>

#include "graphics/surface/gdi_surface.h"
#include "graphics/surface/gdi_surface_internal.h"
#include "runtime/file/file.h"

namespace {
// These texts go to Fail when the platform call named in them answers 0. Two are shared:
// kPictureDcMessage and kPictureSelectMessage serve both picture methods, and kBitBltMessage
// serves presenting as well as copying between surfaces, so a change of wording shows in several
// methods.
const char kPictureDcMessage[] =
    "创建用来存放的内存设备场景失败(CreateCompatibleDC()返回值为0)请检查图形是否创建成功";
const char kPictureSelectMessage[] =
    "将位图选入用来存放的内存设备场景失败(SelectObject()返回值为0)请检查图片是否创建成功";
const char kDrawPictureMessage[] =
    "将存放图片的内存设备场景内容复制到窗口设备场景失败(BitBlt()返回值为0)请检查图形是否创建成功";
const char kDrawPictureTransparentMessage[] =
    "将存放图片的内存设备场景内容复制到窗口设备场景失败(TransparentBlt()返回值为0)请检查图形是否创建成功";
const char kBitBltMessage[] =
    "将内存设备场景内容复制到窗口设备场景失败(BitBlt()返回值为0)请检查图形是否创建成功";
const char kAlphaBlendMessage[] =
    "将内存设备场景内容复制到窗口设备场景失败(AlphaBlend()返回值为0)请检查图形是否创建成功";
const char kTransparentBltMessage[] =
    "将内存设备场景内容复制到窗口设备场景失败(TransparentBlt()返回值为0)请检查图形是否创建成功";
const char kMirrorMessage[] = "变换设备场景失败(StretchBlt()返回值为0)";

BLENDFUNCTION Blend(int32_t alpha) {
  // Only the low byte of alpha counts: 255 is opaque, 256 wraps to 0 and -1 becomes 255. The last
  // field is 0, so alpha values stored in the source pixels are ignored and this one constant
  // applies to the whole block.
  return BLENDFUNCTION{AC_SRC_OVER, 0, static_cast<BYTE>(alpha & 0xFF), 0};
}

// Holds a picture's bitmap in a temporary DC for one block call.
class PictureDc {
 public:
  explicit PictureDc(HDC compatible) : dc_(CreateCompatibleDC(compatible)) {}
  ~PictureDc() {
    // The order matters: the picture's bitmap must leave the DC before the DC goes, because a
    // bitmap still held by a DC cannot be selected elsewhere or deleted. The bitmap itself is not
    // deleted here.
    if (previous_) SelectObject(dc_, previous_);
    if (dc_) DeleteDC(dc_);
  }
  PictureDc(const PictureDc&) = delete;
  PictureDc& operator=(const PictureDc&) = delete;
  HDC Dc() const { return dc_; }
  bool Select(HBITMAP bitmap) {
    // A missing DC or bitmap gives false without a call to SelectObject. previous_ doubles as the
    // success flag and as what the destructor puts back, so Select is meant to be called once per
    // object.
    previous_ = (dc_ && bitmap) ? SelectObject(dc_, bitmap) : nullptr;
    return previous_ != nullptr;
  }

 private:
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

SIZE PictureSize(HBITMAP bitmap) {
  // A null or unreadable handle gives 0 by 0, so the callers can ask for the size before they have
  // checked that the bitmap can be selected.
  BITMAP info{};
  if (bitmap && GetObjectA(bitmap, sizeof info, &info)) return SIZE{info.bmWidth, info.bmHeight};
  return SIZE{0, 0};
}
}  // namespace

bool GDI_图形::DrawPicture(GdiPictureSource& picture, int32_t x, int32_t y, int32_t sourceX,
                           int32_t sourceY, std::optional<int32_t> width,
                           std::optional<int32_t> height, DWORD rop) {
  // The temporary DC is made compatible with the window's DC, and its destructor cleans up on each
  // of the returns below. A missing DC is reported before a bitmap that cannot be selected, so one
  // call leaves one message.
  PictureDc temporary(Win());
  HBITMAP bitmap = picture.GetBitmapHandle();
  SIZE size = PictureSize(bitmap);
  if (!temporary.Dc()) {
    Fail(kPictureDcMessage);
    return false;
  }
  if (!temporary.Select(bitmap)) {
    Fail(kPictureSelectMessage);
    return false;
  }
  // BitBlt does not scale: width and height are both the area read and the area written. When
  // omitted they are the picture's full size, whatever sourceX and sourceY are.
  if (!BitBlt(Mem(), x, y, width.value_or(size.cx), height.value_or(size.cy), temporary.Dc(),
              sourceX, sourceY, rop)) {
    Fail(kDrawPictureMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawPictureTransparent(GdiPictureSource& picture, int32_t x, int32_t y,
                                      std::optional<int32_t> width, std::optional<int32_t> height,
                                      int32_t sourceX, int32_t sourceY,
                                      std::optional<int32_t> sourceWidth,
                                      std::optional<int32_t> sourceHeight, COLORREF transparent) {
  PictureDc temporary(Win());
  HBITMAP bitmap = picture.GetBitmapHandle();
  SIZE size = PictureSize(bitmap);
  if (!temporary.Dc()) {
    Fail(kPictureDcMessage);
    return false;
  }
  if (!temporary.Select(bitmap)) {
    Fail(kPictureSelectMessage);
    return false;
  }
  // Unlike DrawPicture this can scale, since the target and source sizes default separately to the
  // picture's size. A picture 100 wide drawn with width 200 and no sourceWidth comes out twice as
  // wide. Source pixels of the colour `transparent` are left out.
  if (!TransparentBlt(Mem(), x, y, width.value_or(size.cx), height.value_or(size.cy),
                      temporary.Dc(), sourceX, sourceY, sourceWidth.value_or(size.cx),
                      sourceHeight.value_or(size.cy), transparent)) {
    Fail(kDrawPictureTransparentMessage);
    return false;
  }
  return true;
}

bool GDI_图形::Present(DWORD rop) {
  // The origin is the buffer point shown in the window's top left corner. It shifts only what is
  // read, while the target always starts at 0, 0.
  if (!BitBlt(Win(), 0, 0, GetWindowWidth(), GetWindowHeight(), Mem(), originX_, originY_, rop)) {
    Fail(kBitBltMessage);
    return false;
  }
  return true;
}

void GDI_图形::OffsetOrigin(int32_t dx, int32_t dy) {
  // Subtracting makes positive offsets move the picture right and down. From an origin of 0, dx =
  // 10 gives originX_ = -10, so buffer column 0 lands in window column 10. Nothing is redrawn
  // here; the next Present, PresentRect or PresentAlpha uses the new origin.
  originX_ -= dx;
  originY_ -= dy;
}

void GDI_图形::MirrorRect(const RectI& rect, int32_t mode) {
  // A negative extent mirrors about the destination origin, which therefore sits on the far
  // edge so that the mirror image covers the rectangle itself.
  int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  // The source stays the plain rectangle and only the target is turned round. With x = 10 and w =
  // 100, the left-to-right case gives dx = 109 and dw = -100, which writes columns 109 down to 10.
  // A mode other than 0 or 1 passes both tests below and so mirrors both ways.
  int32_t dx = x, dy = y, dw = w, dh = h;
  if (mode != 1) {  // upside down (mode 0 and any other mode)
    dy = y + h - 1;
    dh = -h;
  }
  if (mode != 0) {  // left to right (mode 1 and any other mode)
    dx = x + w - 1;
    dw = -w;
  }
  if (!StretchBlt(Mem(), dx, dy, dw, dh, Mem(), x, y, w, h, SRCCOPY)) Fail(kMirrorMessage);
}

bool GDI_图形::PresentRect(int32_t x, int32_t y, int32_t width, int32_t height, DWORD rop) {
  // x and y place the block in the window only. The buffer is read from its origin, not from x, y,
  // so moving the target does not change which part of the picture is shown.
  if (!BitBlt(Win(), x, y, width, height, Mem(), originX_, originY_, rop)) {
    Fail(kBitBltMessage);
    return false;
  }
  return true;
}

bool GDI_图形::PresentAlpha(int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha) {
  // Source and target have the same size, so nothing is scaled. AlphaBlend wants the source
  // rectangle wholly inside the buffer, so the origin and the size together have to stay within
  // it.
  if (!AlphaBlend(Win(), x, y, width, height, Mem(), originX_, originY_, width, height,
                  Blend(alpha))) {
    Fail(kAlphaBlendMessage);
    return false;
  }
  return true;
}

bool GDI_图形::CopyFrom(const GDI_图形& other, DWORD rop) {
  // The area is this surface's window size, not the other's, and the other buffer is read from 0,
  // 0 without regard to its origin.
  if (!BitBlt(Mem(), 0, 0, GetWindowWidth(), GetWindowHeight(), other.Mem(), 0, 0, rop)) {
    Fail(kBitBltMessage);
    return false;
  }
  return true;
}

bool GDI_图形::TransparentCopyFrom(const GDI_图形& other, int32_t x, int32_t y, int32_t width,
                                   int32_t height, int32_t sourceX, int32_t sourceY,
                                   int32_t sourceWidth, int32_t sourceHeight, COLORREF transparent) {
  // Both rectangles come from the caller, and differing sizes scale the picture. Pixels of the
  // colour `transparent` in the other buffer leave this buffer as it was.
  if (!TransparentBlt(Mem(), x, y, width, height, other.Mem(), sourceX, sourceY, sourceWidth,
                      sourceHeight, transparent)) {
    Fail(kTransparentBltMessage);
    return false;
  }
  return true;
}

bool GDI_图形::CopyFromRect(const GDI_图形& other, int32_t x, int32_t y, int32_t width,
                            int32_t height, DWORD rop) {
  // x and y are the target only; the other buffer is always read from its top left corner.
  if (!BitBlt(Mem(), x, y, width, height, other.Mem(), 0, 0, rop)) {
    Fail(kBitBltMessage);
    return false;
  }
  return true;
}

bool GDI_图形::AlphaCopyFrom(const GDI_图形& other, int32_t x, int32_t y, int32_t width,
                             int32_t height, int32_t alpha) {
  // The blend changes this buffer, so repeating the call moves the pixels further towards the
  // other picture instead of giving the same result again.
  if (!AlphaBlend(Mem(), x, y, width, height, other.Mem(), 0, 0, width, height, Blend(alpha))) {
    Fail(kAlphaBlendMessage);
    return false;
  }
  return true;
}

// ---- pixel data ----

bool GDI_图形::ReadDib(DibImage& image, bool withBits) {
  // Works in two passes: the first GetDIBits call has no bits pointer and only fills in the
  // header, and the second reads the rows in the format settled between them. biSize has to be set
  // first, because it tells GDI which header it is given.
  HBITMAP bitmap = Bmp();
  HDC dc = Mem();
  BITMAP object{};
  if (bitmap) GetObjectA(bitmap, sizeof object, &object);
  image.height = object.bmHeight;
  image.info.header.biSize = sizeof(BITMAPINFOHEADER);
  if (!bitmap || !dc || !GetDIBits(dc, bitmap, 0, 0, nullptr, image.Info(), DIB_RGB_COLORS)) {
    return false;
  }
  // Asks for plain uncompressed rows, so the size worked out below holds for what the second pass
  // delivers.
  image.info.header.biCompression = BI_RGB;
  const BITMAPINFOHEADER& h = image.info.header;
  // Rows padded to four bytes; GetDIBits may leave the size to the caller.
  uint64_t stride = ((static_cast<uint64_t>(h.biWidth < 0 ? -h.biWidth : h.biWidth) * h.biBitCount + 31) / 32) * 4;
  // Width and height are taken without their sign, since a negative biHeight only marks rows
  // stored top down. For the stride, 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
  // so 16 bytes for 15 bytes of colour.
  uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  uint64_t size = stride * rows;
  // The products are formed in 64 bits and checked before anything is allocated, so the later cast
  // to DWORD loses nothing.
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
  image.info.header.biSizeImage = static_cast<DWORD>(size);
  // Callers that bring their own pixels stop here, with the header and biSizeImage filled in but
  // no rows read.
  if (!withBits) return true;
  image.bits.assign(static_cast<size_t>(size), 0);
  if (size && !GetDIBits(dc, bitmap, 0, static_cast<UINT>(image.height), image.bits.data(),
                         image.Info(), DIB_RGB_COLORS)) {
    // Wine and Windows fill the table again here; the bits stay as far as they were read.
  }
  return true;
}

// File header, information header, colour table (depths of 8 bits or less) and bits.
Bytes GDI_图形::AssembleFileImage(const DibImage& image, const Bytes& bits) {
  // With a table of 256 entries the bits start at 14 + 40 + 1024 = 1078; with no table they start
  // at 54.
  uint32_t tableBytes = image.TableEntries() * sizeof(RGBQUAD);
  uint32_t offBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableBytes;
  BITMAPFILEHEADER file{};
  // Stored low byte first, this makes the file begin with the letters BM, the mark of a bitmap
  // file.
  file.bfType = 0x4D42;
  // The size is taken from biSizeImage, not from bits.size(), so the header matches the result
  // only when the caller passes exactly that many bytes.
  file.bfSize = offBits + image.info.header.biSizeImage;
  file.bfOffBits = offBits;
  Bytes out(offBits);
  std::memcpy(out.data(), &file, sizeof file);
  std::memcpy(out.data() + sizeof file, &image.info.header, sizeof(BITMAPINFOHEADER));
  std::memcpy(out.data() + sizeof file + sizeof(BITMAPINFOHEADER), image.info.colours, tableBytes);
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

Bytes GDI_图形::GetBitmapFileData() {
  DibImage image;
  ReadDib(image, true);
  return AssembleFileImage(image, image.bits);
}

Bytes GDI_图形::BuildBitmapFileData(const Bytes& pixels) {
  DibImage image;
  // Only the format is taken from the current bitmap. The given pixels must already be laid out
  // that way, with the same depth, row padding and row order.
  ReadDib(image, false);
  return AssembleFileImage(image, pixels);
}

Bytes GDI_图形::GetPixelData() {
  DibImage image;
  ReadDib(image, true);
  // The move is needed because a member of a local object is not moved by a plain return; without
  // it the whole pixel block would be copied.
  return std::move(image.bits);
}

int32_t GDI_图形::SetPixelData(const Bytes& pixels) {
  DibImage image;
  // Returns the number of rows set, with 0 for a refusal as well as for a failed SetDIBits. Extra
  // bytes beyond biSizeImage are accepted and ignored.
  if (!ReadDib(image, false)) return 0;
  // Shorter data than the image would make SetDIBits read past it.
  if (pixels.size() < image.info.header.biSizeImage || pixels.empty()) return 0;
  return SetDIBits(Mem(), Bmp(), 0, static_cast<UINT>(image.height), pixels.data(), image.Info(),
                   DIB_RGB_COLORS);
}

void GDI_图形::SaveToFile(const Text& path) { WriteFileBytes(path, GetBitmapFileData()); }

void GDI_图形::ToGrayscale() {
  DibImage image;
  // Other depths are left unchanged without a message, because the loop below relies on four bytes
  // per pixel.
  if (!ReadDib(image, true) || image.info.header.biBitCount != 32) return;
  uint8_t* p = image.bits.data();
  size_t n = image.bits.size() / 4;
  for (size_t k = 0; k < n; ++k, p += 4) {
    // A plain average of the three colours, not weighted by brightness: 10, 20 and 60 give 30. The
    // sum is formed as int, so it cannot overflow a byte, and the fourth byte of the pixel is left
    // alone.
    uint8_t grey = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
    p[0] = p[1] = p[2] = grey;
  }
  SetDIBits(Mem(), Bmp(), 0, static_cast<UINT>(image.height), image.bits.data(), image.Info(),
            DIB_RGB_COLORS);
}
