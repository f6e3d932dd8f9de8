// The HTML view's built-in backend, used where the system has no HTML engine.
//
// Its document window has class "Internet Explorer_Server" and is the only child of the
// container window. Pages are fetched (WinINet, so cookies are the ones HttpRequest keeps) or
// read from disk and parsed on a worker thread; the result is posted back, so the UI thread keeps
// processing messages meanwhile. A picture document (JPEG, PNG, GIF, BMP, told by its first
// bytes) is drawn to fit with GDI+, any other page as its text. Page scripts never run.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/htmlview/html_tree.h"
#include "runtime/htmlview/html_view.h"
#include "runtime/htmlview/view_host.h"

namespace htmlview {

// One finished background load.
struct LoadResult {
  unsigned generation = 0;
  bool ok = false;
  Text url;  // the document's address (after redirects)
  std::unique_ptr<htmltree::Tree> tree;
  Bytes picture;  // the picture's bytes for a picture document, else empty
  Text text;      // the beginning of the page's text, as painted
};

// Shared between the view and its workers; a worker whose view has gone drops its result.
struct LoadChannel {
  std::mutex mutex;
  HWND window = nullptr;
  std::vector<std::unique_ptr<LoadResult>> done;
};

// Reads an address as the view does: http(s) through WinINet, "file:" addresses and plain
// paths from disk, "about:blank" as an empty page. False when nothing could be read.
// contentType receives the served type of an http answer (lower case), else empty. With post,
// those form fields are sent to an http(s) address with the POST method.
bool ReadAddress(const Text& address, Bytes& body, Text& finalUrl, Text* contentType = nullptr,
                 const Text* post = nullptr);
// Which picture format the bytes start with: "jpeg", "png", "gif", "bmp" or empty.
const char* PictureFormat(const Bytes& bytes);
// Fetch and parse, as a worker does.
std::unique_ptr<LoadResult> LoadAddress(const Text& address, unsigned generation, const Text* post = nullptr);

class BuiltInHtmlView final : public HtmlView, private ContainerOwner {
 public:
  static std::unique_ptr<BuiltInHtmlView> Create(HWND parent, int left, int top, int width,
                                                 int height, bool visible, LoadedCallback onLoaded,
                                                 void* context);
  ~BuiltInHtmlView() override;

  HWND Window() const override { return container_; }
  void Navigate(const Text& address) override;
  // Navigates by sending a form's fields (application/x-www-form-urlencoded) to address.
  void Post(const Text& address, const Text& form);
  Text Address() const override { return address_; }
  bool UsesSystemEngine() const override { return false; }

  HWND DocumentWindow() const { return server_; }  // class "Internet Explorer_Server"
  bool IsLoading() const { return pending_ > 0; }  // a navigation has not finished yet
  IDispatch* Document() const { return document_; }  // borrowed; null before the first load
  bool ShowsPicture() const { return picture_ != nullptr; }

 private:
  BuiltInHtmlView(LoadedCallback onLoaded, void* context);
  void OnContainerResized(int width, int height) override;
  void OnContainerFocused() override;
  void OnLoadMessage() override;
  void OnContainerDestroyed() override;
  static LRESULT CALLBACK DocumentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc, const RECT& client);
  void ReleaseContent();
  void Start(const Text& address, std::shared_ptr<const Text> post);
  void Show(std::unique_ptr<LoadResult> result);

  LoadedCallback onLoaded_;
  void* context_;
  HWND container_ = nullptr;
  HWND server_ = nullptr;
  Text address_;
  unsigned generation_ = 0;
  int pending_ = 0;
  std::shared_ptr<LoadChannel> channel_;
  std::shared_ptr<int> alive_;  // expires when the view is destroyed (checked around callbacks)
  IDispatch* document_ = nullptr;
  void* picture_ = nullptr;  // GpImage
  IStream* pictureStream_ = nullptr;  // the image reads from it for its whole life
  std::wstring text_;
  unsigned textVersion_ = ~0u;
  HFONT font_ = nullptr;
};

}  // namespace htmlview
