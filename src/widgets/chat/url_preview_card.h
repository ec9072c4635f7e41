#pragma once

#include "logic/url_preview_meta.h"

#include <QColor>
#include <QCoroTask>
#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

class QLabel;

namespace quorvel {

class ElidedLabel;
class RemoteImageLoader;
class UrlPreviewService;

// Pieces the chat's cards share: a plain-text line of `maxLines` in a pixel size, and an icon.
ElidedLabel *chatCardLine(const QString &text, int pixels, QFont::Weight weight, const QColor &color, int maxLines,
                          QWidget *parent);
QLabel *chatCardIcon(const QString &name, int size, const QColor &color, QWidget *parent);

// How a tapped link leaves the application: opened by the desktop (false when nothing took it),
// else copied.
struct LinkActions {
    std::function<bool(const QUrl &)> open;
    std::function<void(const QString &)> copy;

    // The desktop's browser and the system clipboard.
    static LinkActions desktop();
};

// The preview of one address in a message: a loading line, then the page's picture, title,
// description and site, or the plain link when there is no preview. A tap opens the address,
// or copies it when nothing can open it. Every text is shown as plain text.
class UrlPreviewCard : public QFrame {
    Q_OBJECT
public:
    enum class State { idle, loading, preview, plainLink };
    Q_ENUM(State)

    UrlPreviewCard(UrlPreviewService *previews, RemoteImageLoader *images, QString url,
                   LinkActions actions = LinkActions::desktop(), QWidget *parent = nullptr);

    QString url() const { return url_; }
    State state() const { return state_; }
    const std::optional<UrlPreviewData> &preview() const { return preview_; }
    // The address a tap opens or copies.
    QString tapAddress() const;
    void activate();

Q_SIGNALS:
    void stateChanged(quorvel::UrlPreviewCard::State state);

protected:
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> fetch(QPointer<UrlPreviewService> previews);
    void clearContent();
    void showLoading();
    void showPlainLink();
    void showPreview(const UrlPreviewData &data);
    void setState(State state);

    QPointer<UrlPreviewService> previews_;
    QPointer<RemoteImageLoader> images_;
    QString url_;
    LinkActions actions_;
    State state_ = State::idle;
    std::optional<UrlPreviewData> preview_;
    QWidget *content_ = nullptr;
};

} // namespace quorvel
