/*
 * Shows a link as a card that starts with a loading line and ends as either a page preview or the
 * plain address. The request is made when the card is first shown, and its result decides which
 * content replaces the loading line. Each change of content deletes the old content widget and
 * builds a new one in the same outer layout, and the state is changed only after the new content
 * stands. A tap counts once one of the two final states is reached; it tries to open the address
 * and otherwise copies it.
 */
#include "widgets/chat/url_preview_card.h"

#include "services/url_preview_service.h"
#include "theme/app_theme.h"
#include "widgets/chat/remote_image.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/progress_indicators.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorvel {

ElidedLabel *chatCardLine(const QString &text, int pixels, QFont::Weight weight, const QColor &color, int maxLines,
                          QWidget *parent)
{
    auto *label = new ElidedLabel(text, maxLines, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    label->setColor(color);
    return label;
}

QLabel *chatCardIcon(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(Icons::pixmap(name, size, color));
    // A fixed square, so the layouts beside it can neither stretch nor squeeze the icon.
    icon->setFixedSize(size, size);
    return icon;
}

namespace {

// Plain text (never markup) in a size, weight and colour, at most `maxLines` lines with an ellipsis.
} // namespace

LinkActions LinkActions::desktop()
{
    // The result of openUrl() is passed on, because activate() falls back to copying when it is
    // false.
    return LinkActions{[](const QUrl &url) { return QDesktopServices::openUrl(url); },
                       [](const QString &text) {
                           if (QClipboard *clipboard = QGuiApplication::clipboard())
                               clipboard->setText(text);
                       }};
}

UrlPreviewCard::UrlPreviewCard(UrlPreviewService *previews, RemoteImageLoader *images, QString url,
                               LinkActions actions, QWidget *parent)
    : QFrame(parent)
    , previews_(previews)
    , images_(images)
    , url_(std::move(url))
    , actions_(std::move(actions))
{
    // The style sheet selects by this name, which keeps the border and background on the card
    // itself and off its child widgets.
    setObjectName(QStringLiteral("UrlPreviewCard"));
    setCursor(Qt::PointingHandCursor);
    const ColorScheme &scheme = AppTheme::current().scheme;
    setStyleSheet(QStringLiteral("#UrlPreviewCard { background: %1; border: 0.5px solid %2; border-radius: 8px; }")
                      .arg(scheme.surfaceContainerLow.name(), scheme.outlineVariant.name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    setContentsMargins(0, 0, 0, 0);
    // Needs the outer layout made above, since clearContent() adds to it. The state stays idle
    // here: the loading line is already in place, but the request waits for the first showEvent().
    showLoading();
}

// The preview may carry another address than the one in the message; once there is a preview, its
// address is the one used.
QString UrlPreviewCard::tapAddress() const { return preview_ ? preview_->url : url_; }

void UrlPreviewCard::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // A card can be shown many times, for instance when its window is hidden and shown again. Only
    // the first time finds it idle, so the request is made once.
    if (state_ != State::idle)
        return;
    setState(State::loading);
    fetch(previews_);
}

QCoro::Task<void> UrlPreviewCard::fetch(QPointer<UrlPreviewService> previews)
{
    // The card may be deleted during the wait. The service comes in as a guarded pointer too; if
    // it is already gone, `data` stays empty and the card becomes a plain link.
    QPointer<UrlPreviewCard> self(this);
    std::optional<UrlPreviewData> data;
    if (previews)
        data = co_await previews->fetch(url_);
    if (!self)
        co_return;
    // Stored before the content is built, because that ends in stateChanged and a listener may
    // then ask for preview() or tapAddress().
    preview_ = data;
    if (data)
        showPreview(*data);
    else
        showPlainLink();
}

void UrlPreviewCard::clearContent()
{
    // Deletes the old labels and their layout at once and takes the widget out of the outer
    // layout. On the first call the pointer is null, which delete accepts. Pointers to earlier
    // content must not be kept across this call.
    delete content_;
    content_ = new QWidget(this);
    layout()->addWidget(content_);
}

void UrlPreviewCard::showLoading()
{
    clearContent();
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *row = new QHBoxLayout(content_);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    row->addWidget(new ProgressSpinner(14, content_));
    row->addWidget(chatCardLine(QStringLiteral("Loading link preview..."), 12, QFont::Normal, scheme.onSurfaceVariant, 1,
                              content_),
                   1);
}

void UrlPreviewCard::showPlainLink()
{
    clearContent();
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *row = new QHBoxLayout(content_);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    row->addWidget(chatCardIcon(QStringLiteral("link"), 14, scheme.onSurfaceVariant, content_), 0, Qt::AlignTop);
    ElidedLabel *link = chatCardLine(url_, 12, QFont::Normal, scheme.primary, 2, content_);
    link->setObjectName(QStringLiteral("plainLink"));
    row->addWidget(link, 1);
    setState(State::plainLink);
}

void UrlPreviewCard::showPreview(const UrlPreviewData &data)
{
    clearContent();
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (data.imageUrl && !data.imageUrl->isEmpty()) {
        auto *picture = new RemoteImage(images_, *data.imageUrl, MediaOrigin::web, content_);
        picture->setObjectName(QStringLiteral("previewImage"));
        // The same 8 pixels as the card's border radius, so the picture's corners follow the
        // frame.
        picture->setTopCornerRadius(8);
        // A picture that fails to load is hidden and gives up its space, leaving a card of text
        // only.
        picture->setHideOnFailure(true);
        column->addWidget(picture);
    }
    auto *text = new QVBoxLayout();
    text->setContentsMargins(10, 8, 10, 10);
    text->setSpacing(0);
    // Each missing part falls back to the next: with neither a title nor a site name, a page on
    // example.org shows example.org both as heading and in the site row.
    const QString site = data.siteName.value_or(data.host);
    ElidedLabel *heading = chatCardLine(data.title.value_or(site), 13, QFont::Bold, scheme.primary, 2, content_);
    heading->setObjectName(QStringLiteral("previewTitle"));
    text->addWidget(heading);
    if (data.description && !data.description->isEmpty()) {
        text->addSpacing(4);
        ElidedLabel *description = chatCardLine(*data.description, 12, QFont::Normal, scheme.onSurfaceVariant, 2, content_);
        description->setObjectName(QStringLiteral("previewDescription"));
        text->addWidget(description);
    }
    text->addSpacing(5);
    auto *siteRow = new QHBoxLayout();
    siteRow->setSpacing(4);
    siteRow->addWidget(chatCardIcon(QStringLiteral("link"), 12, scheme.onSurfaceVariant, content_));
    ElidedLabel *siteLabel = chatCardLine(site, 11, QFont::Normal, scheme.onSurfaceVariant, 1, content_);
    siteLabel->setObjectName(QStringLiteral("previewSite"));
    siteRow->addWidget(siteLabel, 1);
    text->addLayout(siteRow);
    column->addLayout(text);
    setState(State::preview);
}

void UrlPreviewCard::setState(State state)
{
    state_ = state;
    Q_EMIT stateChanged(state);
}

void UrlPreviewCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card cancels the tap, and while the preview is loading a tap does
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && (state_ == State::preview || state_ == State::plainLink))
        activate();
    QFrame::mouseReleaseEvent(event);
}

void UrlPreviewCard::activate()
{
    const QString address = tapAddress();
    // An address that strict parsing rejects is never passed to open(); like one the desktop
    // refuses, it goes on to the copy below.
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && actions_.open && actions_.open(url))
        return;
    // The text is copied as it stands, not as rewritten by QUrl, so even an address that did not
    // parse can be pasted elsewhere.
    if (actions_.copy)
        actions_.copy(address);
    if (SnackBarHost *host = SnackBarHost::ensure(this))
        host->show(QStringLiteral("Unable to open link. Copied instead."));
}

} // namespace quorvel
