#pragma once

#include <QCoroTask>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace quorvel {

class PlainHttpClient;

// A text browser that never fetches anything by itself: pictures, style sheets and other
// resources the document names stay out, and links open only as the owner decides.
class DocumentBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit DocumentBrowser(QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;
};

// Loads one document with a plain GET and shows it. No browser engine: the page's markup is
// shown as rich text, its scripts never run, and only http(s) links open, in the system browser.
// onLoaded runs once the document is shown; onError when it could not be loaded.
class LegalWebContent : public QWidget {
    Q_OBJECT
public:
    LegalWebContent(const QUrl &url, std::function<void()> onLoaded, std::function<void()> onError,
                    QWidget *parent = nullptr);

    QUrl url() const { return url_; }
    QTextBrowser *browser() const { return browser_; }

    // The terms of service on the documents host.
    static QUrl termsUrl();
    // The documents host: the build setting unless a test pointed it elsewhere. Only https, or
    // http on a loopback host, is accepted; false leaves the base unchanged.
    static QUrl documentsBase();
    static bool setDocumentsBase(const QUrl &base);
    static void resetDocumentsBase();

    // The link check: true for absolute http(s) addresses with a host.
    static bool isOpenableLink(const QUrl &url);

private:
    QCoro::Task<void> load();
    void openLink(const QUrl &url);

    QUrl url_;
    std::function<void()> onLoaded_;
    std::function<void()> onError_;
    DocumentBrowser *browser_ = nullptr;
    PlainHttpClient *http_ = nullptr;
};

// Points the documents host at another base for the scope of a test.
class ScopedDocumentsBase {
public:
    explicit ScopedDocumentsBase(const QUrl &base)
        : previous_(LegalWebContent::documentsBase())
    {
        LegalWebContent::setDocumentsBase(base);
    }
    ~ScopedDocumentsBase() { LegalWebContent::setDocumentsBase(previous_); }
    ScopedDocumentsBase(const ScopedDocumentsBase &) = delete;
    ScopedDocumentsBase &operator=(const ScopedDocumentsBase &) = delete;

private:
    QUrl previous_;
};

} // namespace quorvel
