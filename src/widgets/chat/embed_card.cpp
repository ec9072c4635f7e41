#include "widgets/chat/embed_card.h"

#include "core/app_controller.h"
#include "logic/embed_card_text.h"
#include "theme/app_theme.h"
#include "widgets/chat/chat_media_viewers.h"
#include "widgets/chat/remote_image.h"
#include "widgets/chat/url_preview_card.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int kSpaceBelow = 4;

// A video's 16:9 preview: the thumbnail (or a dark gradient), a light veil and a play sign.
class VideoPreview : public QWidget {
public:
    VideoPreview(RemoteImageLoader *loader, const std::optional<QString> &thumbnail, QWidget *parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        if (thumbnail && !thumbnail->isEmpty()) {
            image_ = new RemoteImage(loader, *thumbnail, MediaOrigin::embed, this);
            image_->setTopCornerRadius(6);
            image_->setHideOnFailure(true);
        }
        veil_ = new Veil(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return QSize(240, 135); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (image_)
            image_->setGeometry(rect());
        veil_->setGeometry(rect());
        veil_->raise();
    }
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = AppTheme::current().scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(0, 0, 0, 166));
        gradient.setColorAt(1, scheme.surfaceContainer);
        painter.fillPath(path, gradient);
    }

private:
    class Veil : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(path, QColor(0, 0, 0, 64));
            const QPixmap play = Icons::pixmap(QStringLiteral("play_circle_filled"), 44, Qt::white);
            painter.drawPixmap(QPoint((width() - 44) / 2, (height() - 44) / 2), play);
        }
    };

    RemoteImage *image_ = nullptr;
    Veil *veil_ = nullptr;
};

} // namespace

EmbedCard::EmbedCard(ChatEmbed embed, std::shared_ptr<const ChatCardContext> context,
                     std::function<void(const QString &)> onOpenReply, QWidget *parent)
    : QFrame(parent)
    , embed_(std::move(embed))
    , context_(context ? std::move(context) : std::make_shared<const ChatCardContext>())
    , onOpenReply_(std::move(onOpenReply))
{
    setObjectName(QStringLiteral("EmbedCard"));
    setCursor(Qt::PointingHandCursor);
    if (isReplyEmbed(embed_))
        buildReply();
    else
        buildCard();
}

void EmbedCard::buildReply()
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    const ReplyBlockText text = replyBlockText(embed_);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(3 + 8, 6, 8, 6 + kSpaceBelow);
    column->setSpacing(2);
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(chatCardIcon(QStringLiteral("reply"), 14, scheme.primary, this));
    ElidedLabel *title = chatCardLine(text.header, 12, QFont::Bold, scheme.primary, 1, this);
    title->setObjectName(QStringLiteral("replyHeader"));
    header->addWidget(title, 1);
    column->addLayout(header);
    ElidedLabel *quoted = chatCardLine(text.quoted, 12, QFont::Normal, scheme.onSurfaceVariant, 2, this);
    quoted->setObjectName(QStringLiteral("replyQuoted"));
    column->addWidget(quoted);
}

void EmbedCard::buildCard()
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    QString team;
    if (embed_.objectType == QLatin1String("match_report") || embed_.objectType == QLatin1String("pit_report")) {
        AppController *controller = context_->quickViews.controller;
        team = controller ? reportTeamNumber(embed_, controller->scoutingReports(), controller->pitReports())
                          : reportTeamNumber(embed_, {}, {});
    }
    const EmbedCardText text = embedCardText(embed_, team);
    const bool isImage = embed_.objectType == QLatin1String("image");
    const bool isVideo = embed_.objectType == QLatin1String("video");
    const bool isTeam = embed_.objectType == QLatin1String("team_ref");

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8 + kSpaceBelow);
    column->setSpacing(6);
    if (isImage) {
        const auto address = embed_.thumbnailUrl() ? embed_.thumbnailUrl() : embed_.mediaUrl();
        if (address) {
            auto *picture = new RemoteImage(context_->images, *address, MediaOrigin::embed, this);
            picture->setObjectName(QStringLiteral("embedPicture"));
            picture->setTopCornerRadius(6);
            column->addWidget(picture);
        }
    } else if (isVideo) {
        auto *preview = new VideoPreview(context_->images, embed_.thumbnailUrl(), this);
        preview->setObjectName(QStringLiteral("videoPreview"));
        column->addWidget(preview);
    }

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(chatCardIcon(text.leadingIcon, isTeam ? 28 : 18, scheme.primary, this), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    ElidedLabel *title = chatCardLine(text.title, isTeam ? 15 : 13, isTeam ? QFont::Bold : QFont::DemiBold, scheme.primary,
                              text.titleLines, this);
    title->setObjectName(QStringLiteral("cardTitle"));
    if (isImage && !text.subtitle.isEmpty()) {
        // The size sits at the end of the title's row.
        auto *titleRow = new QHBoxLayout;
        titleRow->addWidget(title, 1);
        ElidedLabel *size = chatCardLine(text.subtitle, 11, QFont::Normal, scheme.onSurfaceVariant, 1, this);
        size->setObjectName(QStringLiteral("cardSubtitle"));
        size->setFixedWidth(size->fontMetrics().horizontalAdvance(text.subtitle) + 4);
        titleRow->addWidget(size, 0, Qt::AlignTop);
        lines->addLayout(titleRow);
    } else {
        lines->addWidget(title);
        if (!text.subtitle.isEmpty()) {
            // The video's duration and size sit side by side.
            QString subtitle = text.subtitle;
            if (isVideo)
                subtitle.replace(QStringLiteral(" | "), QStringLiteral("  "));
            ElidedLabel *second = chatCardLine(subtitle, 11, QFont::Normal, scheme.onSurfaceVariant, text.subtitleLines, this);
            second->setObjectName(QStringLiteral("cardSubtitle"));
            lines->addWidget(second);
        }
    }
    row->addLayout(lines, 1);
    if (!text.trailingIcon.isEmpty())
        row->addWidget(chatCardIcon(text.trailingIcon, 16, scheme.onSurfaceVariant, this), 0, Qt::AlignVCenter);
    column->addLayout(row);
}

void EmbedCard::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25 - kSpaceBelow);
    if (isReplyEmbed(embed_)) {
        QPainterPath path;
        path.addRoundedRect(area, 6, 6);
        painter.fillPath(path, scheme.surfaceContainerLow);
        painter.setClipPath(path);
        painter.fillRect(QRectF(area.left(), area.top(), 3, area.height()), scheme.primary);
        return;
    }
    QPen pen(scheme.outlineVariant);
    pen.setWidthF(0.5);
    painter.setPen(pen);
    painter.setBrush(scheme.surfaceContainerLow);
    painter.drawRoundedRect(area, 8, 8);
}

void EmbedCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        activate();
    }
}

void EmbedCard::activate()
{
    const auto say = [this](const QString &text) { SnackBarHost::ensure(this)->show(text); };
    switch (embedTap(embed_)) {
    case EmbedTap::reportQuickView:
        showReportQuickView(this, context_->quickViews, embed_);
        break;
    case EmbedTap::eventQuickView:
        showEventQuickView(this, context_->quickViews, embed_);
        break;
    case EmbedTap::teamQuickView:
        showTeamRefQuickView(this, context_->quickViews, embed_);
        break;
    case EmbedTap::manualTarget:
        if (context_->openManualTarget)
            context_->openManualTarget(embed_.objectId);
        break;
    case EmbedTap::openReply:
        if (onOpenReply_)
            onOpenReply_(embed_.objectId);
        else
            say(QStringLiteral("Unable to jump to this reply here."));
        break;
    case EmbedTap::pictureViewer:
        openPictureViewer(this, *context_, *embed_.mediaUrl());
        break;
    case EmbedTap::videoDialog:
        openVideoDialog(this, context_, embed_.displayTitle(), *embed_.mediaUrl(), embed_.thumbnailUrl());
        break;
    case EmbedTap::analyticsTab:
        if (context_->openTab)
            context_->openTab(QStringLiteral("analytics"));
        break;
    case EmbedTap::message:
        say(embedTapMessage(embed_));
        break;
    case EmbedTap::nothing:
        break;
    }
}

} // namespace quorvel
