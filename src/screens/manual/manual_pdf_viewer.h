#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedLayout;

namespace quorvel {

class PlainHttpClient;

// The manual's PDF, all pages in one scrolling column, from a local file or from the network.
// Pages are numbered from 1 here, as in the manifests; the Qt view counts from 0. A jump asked
// for before the document is ready waits for it; a page past the end goes to the last page.
// The page the reader is on (the last jump's, or where the reader scrolled to) holds whenever
// the view lays its pages out again for a new size, in whatever order resizes and jumps come;
// after a jump the page's top stays at the top.
class ManualPdfViewer : public QWidget {
    Q_OBJECT
public:
    explicit ManualPdfViewer(QWidget *parent = nullptr);
    ~ManualPdfViewer() override;

    void openFile(const QString &path);
    // Fetched with the content host's rules (https, or http on loopback; bounded without progress).
    void openUrl(const QUrl &url);

    void jumpTo(int page);
    bool isReady() const;
    bool hasFailed() const { return failed_; }
    int pageCount() const;
    int currentPage() const; // 1-based; 0 before the document is ready
    QPdfView *view() const { return view_; }

Q_SIGNALS:
    void pageChanged(int page);
    void documentLoaded();
    void documentFailed();

private:
    class PageView;

    QCoro::Task<void> fetch(QUrl url);
    void loadDevice(std::unique_ptr<QBuffer> buffer);
    void onStatus();
    void fail();
    void onViewPageChanged(int index);
    void onScrolled();
    // Brings the view to the held page; `toTop` also when it already shows part of that page.
    void showHeldPage(bool toTop);

    QPdfDocument *document_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    QPdfView *view_ = nullptr;
    QLabel *failure_ = nullptr;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<PlainHttpClient> http_;
    std::optional<int> pendingJump_;
    std::optional<int> heldPage_; // 0-based; set once the document is ready
    bool heldAtTop_ = false;      // a jump shows the page's top, and keeps showing it
    int layingOut_ = 0;           // inside the view's own new layout for a new size
    bool jumping_ = false;
    bool failed_ = false;
    bool announced_ = false;
};

} // namespace quorvel
