// A real HTML view in the shared test window showing pages served on loopback, with a
// WebPageAutomation attached to it through the view's window, as a program would attach.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "helpers/http_server.h"
#include "htmlview/view_test_util.h"
#include "runtime/htmlview/builtin_view.h"
#include "runtime/htmlview/html_view.h"
#include "web/web_page_automation.h"

namespace pagetest {

class PageFixture : public testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    // Every other address answers a small page, so the requests a click causes are recorded.
    server_.Route("GET", "/go/*", HttpTestServer::Reply{200, "text/html", "<p>landed</p>"});
    server_.Route("POST", "/go/*", HttpTestServer::Reply{200, "text/html", "<p>posted</p>"});
    ASSERT_TRUE(server_.Start(0));
    view_ = HtmlView::Create(viewtest::HostWindow::Shared(), 0, 0, 400, 300, true, &PageFixture::OnLoaded, this);
    ASSERT_NE(view_, nullptr);
    builtIn_ = dynamic_cast<htmlview::BuiltInHtmlView*>(view_.get());
    if (!builtIn_) GTEST_SKIP() << "these tests drive the built-in view; the system engine serves here";
  }

  static void OnLoaded(void* context, int event) {
    if (event == 4) ++static_cast<PageFixture*>(context)->loads_;
  }

  // Serves markup at path, shows it in the view, waits for the load and attaches to it.
  bool Show(const std::string& markup) {
    std::string path = "/page" + std::to_string(++pages_) + ".htm";
    server_.Route("GET", path, HttpTestServer::Reply{200, "text/html", markup});
    int before = loads_;
    view_->Navigate(server_.Url(path));
    bool loaded = viewtest::PumpUntil([&] { return loads_ > before && !builtIn_->IsLoading(); });
    return loaded && automation_.Attach(std::nullopt, view_->Window());
  }

  // Waits until the server has seen a request for target (path and query as sent).
  bool Requested(const std::string& target) {
    return viewtest::PumpUntil([&] {
      for (const HttpTestRequest& r : server_.Requests())
        if (r.target == target) return true;
      return false;
    }, 10000);
  }
  std::vector<std::string> Targets() {
    std::vector<std::string> out;
    for (const HttpTestRequest& r : server_.Requests()) out.push_back(r.target);
    return out;
  }

  HttpTestServer server_;
  std::unique_ptr<HtmlView> view_;
  htmlview::BuiltInHtmlView* builtIn_ = nullptr;
  WebPageAutomation automation_;
  int loads_ = 0;
  int pages_ = 0;
};

}  // namespace pagetest
