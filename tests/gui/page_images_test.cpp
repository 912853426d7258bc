// Page images reach the pages through the client: the web process sends them to the client's
// image scheme and the client answers from its image cache (local browser) or a fetch of its own
// (web browser), or not at all in the no-image mode.

#include <string>
#include <vector>

#include "data/image_cache.h"
#include "gui/gui_fixture.h"
#include "web/page_image_address.h"
#include "web/web_view_proxy.h"

namespace qx::test {
namespace {

// What a page's view received for one resource, as WebKit hands it to the client.
struct Received {
  std::string uri;
  guint status = 0;
  std::string mimeType;
};

class PageImagesTest : public GuiTest {
 protected:
  // Records every resource the view loads from now on.
  void watchResources(gtk_host::GtkWebView& view) {
    g_signal_connect(view.webKitView(), "resource-load-started",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*,
                                    gpointer self) {
                       g_signal_connect(resource, "finished", G_CALLBACK(onFinished), self);
                     }),
                     this);
  }
  // The finished resource of `url` (as the page or the scheme names it).
  std::optional<Received> received(const std::string& url) {
    std::optional<Received> found;
    runUntil([&] {
      for (const auto& r : received_)
        if (r.uri == url || r.uri == pageImageSchemeAddress(url)) found = r;
      return found.has_value();
    });
    return found;
  }

  std::string imagesPage(const std::vector<std::string>& urls) {
    std::string html = "<!DOCTYPE html><body>";
    for (const auto& url : urls) html += "<img src=\"" + url + "\">";
    return html + "</body>";
  }
  // Waits until every image of the page has loaded or failed.
  void waitForImages(gtk_host::GtkWebView& view) {
    EXPECT_TRUE(waitForJson(view, "Array.from(document.images).every(i => i.complete)", "true"));
  }

  std::vector<Received> received_;

 private:
  static void onFinished(WebKitWebResource* resource, gpointer self) {
    auto* test = static_cast<PageImagesTest*>(self);
    test->received_.push_back({webkit_web_resource_get_uri(resource)});
    if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
      test->received_.back().status = webkit_uri_response_get_status_code(response);
      const char* mime = webkit_uri_response_get_mime_type(response);
      test->received_.back().mimeType = mime ? mime : "";
    }
  }
};

TEST_F(PageImagesTest, ImagesComeThroughTheClientAndNotAtAllWithoutImages) {
  struct Case {
    bool localBrowser;
    bool noImages;
    const char* icon;  // one per case, so that no case finds another's entry
  } cases[] = {{true, false, "/files/icons/1001.png"},
               {true, true, "/files/icons/1002.png"},
               {false, false, "/files/icons/1003.png"},
               {false, true, "/files/icons/1004.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.localBrowser ? "local" : "web") + " browser, no-image mode " +
                 (c.noImages ? "on" : "off"));
    QXBrowser::sharedInstance().flowControl(c.noImages);
    const std::string url = portal_.baseUrl() + c.icon + "?size=57";
    auto view = c.localBrowser ? openLocalBrowser() : openWebBrowser();
    const std::string html = imagesPage({url});
    if (c.localBrowser) {
      load(*view, localPage("images.html", html));
    } else {
      webkit_web_view_load_html(view->webKitView(), html.c_str(),
                                (portal_.baseUrl() + "/").c_str());
      EXPECT_TRUE(waitForJson(*view, "document.images.length", "1"));
    }
    waitForImages(*view);

    EXPECT_EQ(portal_->inbox().count(c.icon), c.noImages ? 0u : 1u);
    EXPECT_EQ(json(*view, "document.images[0].naturalWidth"), c.noImages ? "0" : "57");
    // The local browser's images are kept in the image cache; the web browser's are not.
    EXPECT_EQ(QXImageCache::sharedInstance().imageFilePathWithURL(url).has_value(),
              c.localBrowser && !c.noImages);
  }
}

TEST_F(PageImagesTest, AnImageThatCannotBeHadIsAnswered500InEitherBrowser) {
  portal_->switches().setRule("/files/icons/missing.png", {.status = 404, .body = "gone"});
  const std::string url = portal_.baseUrl() + "/files/icons/missing.png";
  for (bool localBrowser : {true, false}) {
    SCOPED_TRACE(localBrowser ? "local browser" : "web browser");
    received_.clear();
    auto view = localBrowser ? openLocalBrowser() : openWebBrowser();
    watchResources(*view);
    const std::string html = imagesPage({url});
    if (localBrowser) {
      load(*view, localPage("missing.html", html));
    } else {
      webkit_web_view_load_html(view->webKitView(), html.c_str(),
                                (portal_.baseUrl() + "/").c_str());
    }
    auto answer = received(url);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500u);
    EXPECT_EQ(answer->mimeType, "text/plain");
  }
  // Nothing stays behind for the address: the next page asks the portal again.
  EXPECT_FALSE(QXImageCache::sharedInstance().imageFilePathWithURL(url));
}

TEST_F(PageImagesTest, ASchemeAddressThatNamesNoImageFailsAtOnce) {
  auto view = openLocalBrowser();
  load(*view, localPage("nothing.html",
                        "<!DOCTYPE html><body><script>window.failed = 0;</script>"
                        "<img src=\"kestrix-image:nothing\" onerror=\"failed++\">"
                        "<img src=\"" +
                            pageImageSchemeAddress(portal_.baseUrl() + "/index.html") +
                            "\" onerror=\"failed++\"></body>"));
  EXPECT_TRUE(waitForJson(*view, "window.failed", "2"));
  EXPECT_EQ(portal_->inbox().count("/index.html"), 0u);
}

TEST_F(PageImagesTest, AnAnswerThatComesAfterItsViewHasGoneIsDropped) {
  portal_->switches().setRule("/files/icons/1005.png", {.delayMs = 300});
  auto view = openWebBrowser();
  const std::string html = imagesPage({portal_.baseUrl() + "/files/icons/1005.png"});
  webkit_web_view_load_html(view->webKitView(), html.c_str(), (portal_.baseUrl() + "/").c_str());
  auto& proxy = QXWebViewProxy::sharedInstance();
  ASSERT_TRUE(runUntil([&] { return proxy.pendingCount() == 1; }));
  gtk_box_remove(GTK_BOX(gtk_window_get_child(GTK_WINDOW(window_))), view->widget());
  view.reset();
  EXPECT_TRUE(runUntil([&] { return proxy.pendingCount() == 0; }));
  EXPECT_EQ(portal_->inbox().count("/files/icons/1005.png"), 1u);
}

}  // namespace
}  // namespace qx::test
