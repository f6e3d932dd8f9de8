// The HTML view's system backend: the platform's browser control in a small OLE container.
#include "runtime/htmlview/system_view.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <ole2.h>

#include "runtime/htmlview/view_host.h"

namespace htmlview {
namespace {

// The system's HTML document class; MinGW's uuid library lacks it.
const CLSID kHtmlDocumentClass = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

// Declared ahead because Site holds a pointer to the view; the Site methods that call into the
// view are defined after the view's class.
class SystemHtmlView;

// The client site, in-place site and frame the control asks for, and the sink of its events.
class Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame, public IDispatch {
 public:
  explicit Site(SystemHtmlView* view) : view_(view) {}
  // The control may hold references to the site beyond the view's life. After this call, late
  // requests find a null view instead of a destroyed one.
  void Detach() { view_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // Each base has its own vtable, so every interface needs the cast to its own base. IUnknown is
    // reached through several bases; it is always answered with the IOleClientSite pointer,
    // because COM compares objects by that identity.
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame) *out = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) *out = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local, since refs_ is gone once the object has deleted itself.
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** m) override {
    if (m) *m = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override {
    if (c) *c = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (shared by the in-place site and the frame)
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow / IOleInPlaceFrame
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE tells the control that the frame did not use the keystroke.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: the browser's events (and ambient properties, left at their defaults)
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override;

 private:
  // Private, so the site can only go through Release and never by a plain delete or as a local
  // variable.
  ~Site() = default;
  // The initial reference belongs to the view that created the site; the view's destructor gives
  // it back.
  LONG refs_ = 1;
  // Not owned; null after Detach.
  SystemHtmlView* view_;
};

// Owns the container window, the browser control and the site. Start must succeed before the view
// is handed out; the destructor tests each member on its own, so it also cleans up after a Start
// that stopped halfway.
class SystemHtmlView final : public HtmlView, private ContainerOwner {
 public:
  SystemHtmlView(LoadedCallback onLoaded, void* context)
      : onLoaded_(onLoaded), context_(context), alive_(std::make_shared<int>(0)) {}

  // Builds in dependency order: container window, site, control, activation, events. A false
  // return leaves what was made so far in the members, for the destructor to release.
  bool Start(HWND parent, int left, int top, int width, int height, bool visible) {
    container_ = CreateContainerWindow(parent, left, top, width, height, visible, this);
    if (!container_) return false;
    site_ = new Site(this);
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&object_))))
      return false;
    // The site must be set before activation, because the control asks it for its window and frame
    // while it activates.
    if (FAILED(object_->SetClientSite(static_cast<IOleClientSite*>(site_)))) return false;
    OleSetContainedObject(object_, TRUE);
    RECT client;
    GetClientRect(container_, &client);
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site_), 0,
                               container_, &client)))
      return false;
    if (FAILED(object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_)))) return false;
    IConnectionPointContainer* points = nullptr;
    // Start does not depend on this step. events_ stays set only when Advise succeeded, so the
    // destructor never calls Unadvise with a cookie it was not given.
    if (SUCCEEDED(object_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)))) {
      if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_)) &&
          FAILED(events_->Advise(static_cast<IDispatch*>(site_), &cookie_))) {
        events_->Release();
        events_ = nullptr;
      }
      points->Release();
    }
    // Silent mode keeps the control from showing its own dialogs, such as script error boxes.
    browser_->put_Silent(VARIANT_TRUE);
    Resize(client.right, client.bottom);
    return true;
  }

  ~SystemHtmlView() override {
    // Goes first, so that an OnDocumentComplete still on the stack can tell that the view was
    // destroyed by its callback.
    alive_.reset();
    if (events_) {
      // Disconnected before the control is stopped and closed, so the teardown raises no events
      // into this object.
      events_->Unadvise(cookie_);
      events_->Release();
      events_ = nullptr;
    }
    if (browser_) {
      browser_->Stop();
      browser_->Release();
      browser_ = nullptr;
    }
    if (object_) {
      object_->Close(OLECLOSE_NOSAVE);
      object_->SetClientSite(nullptr);
      object_->Release();
      object_ = nullptr;
    }
    if (site_) {
      // Detach comes before Release, because this reference need not be the last one.
      site_->Detach();
      site_->Release();
      site_ = nullptr;
    }
    if (container_ && IsWindow(container_)) {
      SetWindowLongPtrA(container_, GWLP_USERDATA, 0);
      DestroyWindow(container_);
    }
    container_ = nullptr;
  }

  HWND Window() const override { return container_; }
  void Navigate(const Text& address) override {
    // Recorded before anything can fail, so Address() gives the last address asked for, not the
    // last one loaded.
    address_ = address;
    if (!browser_) return;
    // A failure left over from an earlier navigation must not swallow the events of this one.
    navigationFailed_ = false;
    std::wstring wide = Widen(address);
    BSTR url = SysAllocStringLen(wide.data(), UINT(wide.size()));
    VARIANT empty;
    VariantInit(&empty);
    // The four empty variants stand for flags, target frame, post data and headers. The caller
    // keeps ownership of the string and frees it afterwards.
    browser_->Navigate(url, &empty, &empty, &empty, &empty);
    SysFreeString(url);
  }
  Text Address() const override { return address_; }
  bool UsesSystemEngine() const override { return true; }

  HWND ContainerWindow() const { return container_; }

  void OnNavigateError(IDispatch* frame) {
    // A failing inner frame does not count: the page around it still loads and raises its events.
    if (IsTopFrame(frame)) navigationFailed_ = true;
  }
  // The top frame's document is complete: events 1 and 4, unless the navigation failed (the
  // control then shows its own error page, which is no page of ours).
  void OnDocumentComplete(IDispatch* frame) {
    // The control raises this event for inner frames too; without the test a page with frames
    // would report itself loaded several times.
    if (!IsTopFrame(frame)) return;
    if (navigationFailed_) {
      // The flag is used up by the completion of the error page.
      navigationFailed_ = false;
      return;
    }
    if (!onLoaded_) return;
    // The first callback may destroy this view. The weak pointer lives on the stack, so it can be
    // tested afterwards without touching a member; only then is it right to read onLoaded_ and
    // context_ again.
    std::weak_ptr<int> alive = alive_;
    onLoaded_(context_, 1);
    if (alive.expired()) return;
    onLoaded_(context_, 4);
  }

 private:
  // Two interface pointers to one object may differ, so both sides are asked for IUnknown, the one
  // pointer COM guarantees to be the same for an object. A null frame, or a view without a
  // browser, is never the top frame.
  bool IsTopFrame(IDispatch* frame) const {
    if (!frame || !browser_) return false;
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    bool same = false;
    if (SUCCEEDED(frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a))) &&
        SUCCEEDED(browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b))))
      same = a == b;
    // Each successful query added a reference, and the first may have succeeded where the second
    // failed, hence the separate tests.
    if (a) a->Release();
    if (b) b->Release();
    return same;
  }
  void Resize(int width, int height) {
    if (!object_) return;
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
      // The control fills the container from its origin; the same rectangle serves as position and
      // clip.
      RECT rect = {0, 0, width, height};
      inPlace->SetObjectRects(&rect, &rect);
      inPlace->Release();
    }
  }
  void OnContainerResized(int width, int height) override { Resize(width, height); }
  void OnContainerFocused() override {
    if (!object_) return;
    RECT client;
    GetClientRect(container_, &client);
    // Passes the focus on from the container to the page inside it.
    object_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, static_cast<IOleClientSite*>(site_), 0, container_, &client);
  }
  // Nothing to do here: this backend learns of loaded pages from the browser's events, through
  // Site::Invoke.
  void OnLoadMessage() override {}
  // Forgets the handle when the window goes before the view does, so the destructor does not try
  // to destroy it again.
  void OnContainerDestroyed() override { container_ = nullptr; }

  LoadedCallback onLoaded_;
  void* context_;
  // Only its lifetime matters; the number it holds is never read.
  std::shared_ptr<int> alive_;
  HWND container_ = nullptr;
  Site* site_ = nullptr;
  IOleObject* object_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* events_ = nullptr;
  DWORD cookie_ = 0;
  Text address_;
  bool navigationFailed_ = false;
};

// One override answers for both the in-place site and the frame, which share IOleWindow. It fails
// once the view is detached or its container has gone.
HRESULT Site::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = view_ ? view_->ContainerWindow() : nullptr;
  return *window ? S_OK : E_FAIL;
}

HRESULT Site::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT position,
                               LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (frame) {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The caller receives its own reference to the frame and releases it.
    AddRef();
  }
  if (doc) *doc = nullptr;
  HWND container = view_ ? view_->ContainerWindow() : nullptr;
  // Starts as zeros, so both rectangles come out empty when there is no container.
  RECT client = {};
  if (container) GetClientRect(container, &client);
  if (position) *position = client;
  if (clip) *clip = client;
  if (info) {
    info->fMDIApp = FALSE;
    // The frame window is the top-level window around the container, not the container itself.
    info->hwndFrame = container ? GetAncestor(container, GA_ROOT) : nullptr;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

HRESULT Site::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) {
  if (result) VariantInit(result);
  if (!view_ || !params) return DISP_E_MEMBERNOTFOUND;
  // The frame is the first argument, which comes last in the array.
  IDispatch* frame = nullptr;
  if (params->cArgs > 0) {
    // Automation arguments are stored in reverse. DocumentComplete passes the frame and then the
    // address, so with cArgs 2 the frame is rgvarg[1] and the address rgvarg[0].
    const VARIANT& first = params->rgvarg[params->cArgs - 1];
    // Borrowed for the length of this call, so no reference is added. Any other type leaves frame
    // null, which IsTopFrame rejects.
    if (first.vt == VT_DISPATCH) frame = first.pdispVal;
  }
  switch (id) {
    case DISPID_NAVIGATEERROR:
      view_->OnNavigateError(frame);
      return S_OK;
    case DISPID_DOCUMENTCOMPLETE:
      view_->OnDocumentComplete(frame);
      return S_OK;
    case DISPID_NAVIGATECOMPLETE2:  // the document exists but may still be loading
      return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace

bool SystemEngineAvailable() {
  // Probed once; the answer then holds for the rest of the process.
  static const bool available = [] {
    // COM must be initialised on this thread before an object can be created.
    EnsureOleForThread();
    IUnknown* document = nullptr;
    // Creating a real document object is the test; it is released at once, since only success
    // matters.
    HRESULT hr = CoCreateInstance(kHtmlDocumentClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&document));
    if (SUCCEEDED(hr) && document) {
      document->Release();
      return true;
    }
    return false;
  }();
  return available;
}

std::unique_ptr<HtmlView> CreateSystemView(HWND parent, int left, int top, int width, int height, bool visible,
                                           HtmlView::LoadedCallback onLoaded, void* context) {
  EnsureOleForThread();
  auto view = std::make_unique<SystemHtmlView>(onLoaded, context);
  // Dropping the view here runs its destructor, which releases whatever Start had made. The null
  // result sends HtmlView::Create on to the built-in backend.
  if (!view->Start(parent, left, top, width, height, visible)) return nullptr;
  return view;
}

}  // namespace htmlview
