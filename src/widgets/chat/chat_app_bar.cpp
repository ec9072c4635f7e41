/*
 * Shows the header of a conversation and keeps its connection dot in step with the two flags given
 * to setConnection. The constructor lays out back button, title and dot in one row; later changes
 * go through setTitle and setConnection. dotColor derives the colour from the stored flags, and
 * the small Dot widget just paints whatever colour it was last given.
 */
#include "widgets/chat/chat_app_bar.h"

#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace quorvel {

class ChatAppBar::Dot : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(10, 10); }
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(rect());
    }
};

ChatAppBar::ChatAppBar(std::function<void()> onBack, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chatAppBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);
    // With an empty callback no button is made and backButton() returns null, so callers have to
    // check it.
    if (onBack) {
        back_ = new QToolButton(this);
        back_->setObjectName(QStringLiteral("chatBack"));
        back_->setIcon(Icons::icon(QStringLiteral("arrow_back")));
        back_->setToolTip(QStringLiteral("Back"));
        back_->setAutoRaise(true);
        connect(back_, &QToolButton::clicked, this, [onBack] { onBack(); });
        row->addWidget(back_);
    }
    row->addSpacing(4);
    // A group's name is the member's to choose: cut, it never widens the window.
    title_ = cutLabel(QString(), TextStyle::titleMedium, QFont::DemiBold, QColor(), this);
    title_->setObjectName(QStringLiteral("chatTitle"));
    QFont f = title_->font();
    f.setPixelSize(16);
    title_->setFont(f);
    // The stretch gives the title all spare width, which pushes the dot to the right edge.
    row->addWidget(title_, 1);
    dot_ = new Dot(this);
    dot_->setObjectName(QStringLiteral("connectionDot"));
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    // Gives the dot its first colour; until setConnection is called again it shows the error
    // colour.
    setConnection(false, false);
}

void ChatAppBar::setTitle(const QString &title)
{
    title_->setText(title);
}

QString ChatAppBar::title() const { return title_->text(); }

void ChatAppBar::setConnection(bool connected, bool reconnecting)
{
    connected_ = connected;
    reconnecting_ = reconnecting;
    const QColor c = dotColor();
    // Repeated reports of the same state cause no repaint.
    if (dot_->color != c) {
        dot_->color = c;
        dot_->update();
    }
}

// The order decides: connected wins even when reconnecting is also set.
QColor ChatAppBar::dotColor() const
{
    if (connected_)
        return QColor(0x4C, 0xAF, 0x50);
    if (reconnecting_)
        return QColor(0xFF, 0xB3, 0x00);
    return AppTheme::current().scheme.error;
}

void ChatAppBar::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = AppTheme::current().scheme;
    QPainter p(this);
    p.fillRect(rect(), s.surface);
    QPen pen(s.outlineVariant);
    pen.setWidthF(0.5);
    p.setPen(pen);
    // A 0.5 pixel pen centred 0.25 above the edge stays inside the widget: at height 56 it covers
    // 55.5 to 56.
    p.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
}

} // namespace quorvel
