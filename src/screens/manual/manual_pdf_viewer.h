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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> fetch(QUrl url);
    void loadDevice(std::unique_ptr<QBuffer> buffer);
    void onStatus();
    void fail();

    QPdfDocument *document_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    QPdfView *view_ = nullptr;
    QLabel *failure_ = nullptr;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<PlainHttpClient> http_;
    std::optional<int> pendingJump_;
    bool failed_ = false;
    bool announced_ = false;
};

} // namespace quorvel
