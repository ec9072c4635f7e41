#include "widgets/kit/confirm.h"

#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroFuture>

namespace quorvel {

namespace {

QLabel *iconBadge(const ConfirmOptions &options, QWidget *parent)
{
    const ColorScheme &s = AppTheme::current().scheme;
    const QColor fill = options.destructive ? s.errorContainer : s.primaryContainer;
    const QColor ink = options.destructive ? s.onErrorContainer : s.onPrimaryContainer;
    auto *badge = new QLabel(parent);
    badge->setObjectName(QStringLiteral("confirmIcon"));
    badge->setFixedSize(56, 56);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(Icons::pixmap(options.iconName, 28, ink));
    badge->setStyleSheet(
        QStringLiteral("QLabel#confirmIcon { background: %1; border-radius: 28px; }").arg(fill.name()));
    return badge;
}

QLabel *textLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A message may name a member, a team or a group: a long word wraps inside the sheet.
ElidedLabel *messageLabel(const QString &text, QWidget *parent)
{
    auto *label = new ElidedLabel(text, ElidedLabel::kAllLines, parent);
    label->setObjectName(QStringLiteral("confirmMessage"));
    return label;
}

QFont scaled(QFont font, qreal factor, bool bold)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qRound(font.pixelSize() * factor));
    font.setBold(bold);
    return font;
}

} // namespace

ConfirmSheet::ConfirmSheet(const ConfirmOptions &options, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("confirmSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);
    if (!options.iconName.isEmpty())
        layout->addWidget(iconBadge(options, this), 0, Qt::AlignHCenter);
    auto *title = textLabel(options.title, "confirmTitle", this);
    title->setAlignment(Qt::AlignHCenter);
    title->setFont(scaled(title->font(), 1.45, true));
    layout->addWidget(title);
    ElidedLabel *message = messageLabel(options.message, this);
    message->setAlignment(Qt::AlignHCenter);
    layout->addWidget(message);
    layout->addSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *cancel = makeButton(options.cancelLabel, ButtonVariant::outlined, this);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    auto *confirm = makeButton(options.confirmLabel, ButtonVariant::filled, this, options.destructive);
    confirm->setObjectName(QStringLiteral("confirmAccept"));
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    layout->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, [this] { Q_EMIT chosen(false); });
    connect(confirm, &QPushButton::clicked, this, [this] { Q_EMIT chosen(true); });
}

BottomSheet *ConfirmSheet::open(QWidget *anyWidget, const ConfirmOptions &options)
{
    auto *body = new ConfirmSheet(options);
    BottomSheet *sheet = BottomSheet::open(anyWidget, body);
    connect(body, &ConfirmSheet::chosen, sheet, [sheet](bool confirmed) { sheet->closeWith(confirmed); });
    return sheet;
}

ConfirmDialog::ConfirmDialog(QWidget *parent, const ConfirmOptions &options)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(options.title);
    setModal(true);
    promise_.start();
    future_ = promise_.future();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(14);
    if (!options.iconName.isEmpty())
        layout->addWidget(iconBadge(options, this), 0, Qt::AlignHCenter);
    auto *title = textLabel(options.title, "confirmTitle", this);
    title->setFont(scaled(title->font(), 1.3, true));
    if (!options.iconName.isEmpty())
        title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    ElidedLabel *message = messageLabel(options.message, this);
    message->setMinimumWidth(320);
    layout->addWidget(message);
    layout->addSpacing(6);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    auto *cancel = makeButton(options.cancelLabel, ButtonVariant::text, this);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    auto *confirm = makeButton(options.confirmLabel, ButtonVariant::filled, this, options.destructive);
    confirm->setObjectName(QStringLiteral("confirmAccept"));
    row->addWidget(cancel);
    row->addWidget(confirm);
    layout->addLayout(row);
    cancel->setFocus();

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, [this](int code) { answer(code == QDialog::Accepted); });
}

ConfirmDialog::~ConfirmDialog() { answer(false); }

void ConfirmDialog::retell(const ConfirmOptions &options)
{
    setWindowTitle(options.title);
    findChild<QLabel *>(QStringLiteral("confirmTitle"))->setText(options.title);
    findChild<ElidedLabel *>(QStringLiteral("confirmMessage"))->setText(options.message);
    findChild<QPushButton *>(QStringLiteral("confirmCancel"))->setText(literalButtonText(options.cancelLabel));
    findChild<QPushButton *>(QStringLiteral("confirmAccept"))->setText(literalButtonText(options.confirmLabel));
}

ConfirmDialog *ConfirmDialog::ask(QWidget *parent, const ConfirmOptions &options)
{
    auto *dialog = new ConfirmDialog(parent, options);
    dialog->open();
    return dialog;
}

void ConfirmDialog::answer(bool confirmed)
{
    if (answered_)
        return;
    answered_ = true;
    promise_.addResult(confirmed);
    promise_.finish();
    Q_EMIT answered(confirmed);
}

QCoro::Task<bool> confirmSheet(QWidget *anyWidget, ConfirmOptions options)
{
    const QFuture<QVariant> future = ConfirmSheet::open(anyWidget, options)->result();
    const QVariant value = co_await future;
    co_return value.toBool();
}

QCoro::Task<bool> confirmDialog(QWidget *parent, ConfirmOptions options)
{
    const QFuture<bool> future = ConfirmDialog::ask(parent, options)->result();
    co_return co_await future;
}

QCoro::Task<bool> confirmDialog(QWidget *parent, QString title, QString message, QString confirmLabel,
                                QString cancelLabel, bool destructive)
{
    ConfirmOptions options;
    options.title = std::move(title);
    options.message = std::move(message);
    options.confirmLabel = std::move(confirmLabel);
    options.cancelLabel = std::move(cancelLabel);
    options.destructive = destructive;
    return confirmDialog(parent, std::move(options));
}

} // namespace quorvel
