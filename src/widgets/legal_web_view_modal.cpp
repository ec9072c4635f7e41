/*
 * Shows the terms of service in a full-height sheet and yields whether the member accepted them.
 * show() opens the sheet around a new modal and waits; the close, decline and accept buttons emit
 * answered, which closes the sheet with that value. Inside, startLoading creates the document
 * view, whose callbacks set two flags, and refresh() derives from them what is visible. show()
 * does not store the answer: the static helpers at the end read and write the stored flag, and
 * calling them is up to the caller.
 */
#include "widgets/legal_web_view_modal.h"

#include "platform/preferences_store.h"
#include "widgets/kit/progress_indicators.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/overlay.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/theme_follow.h"
#include "widgets/legal_web_content.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace quorvel {

namespace {

// Names the stored flag: with another key, acceptances already stored would read as not given.
const QString kAcceptedKey = QStringLiteral("legal_terms_accepted");

} // namespace

LegalWebViewModal::LegalWebViewModal(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("legalModal"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Title bar: the close button declines.
    auto *bar = new AppBar(this);
    bar->row()->setContentsMargins(8, 6, 16, 6);
    closeButton_ =
        bar->setLeadingButton(QStringLiteral("close"), QStringLiteral("legalClose"), QStringLiteral("Decline"));
    bar->setTitle(QStringLiteral("Terms of Service"), QStringLiteral("legalTitle"));
    layout->addWidget(bar);
    layout->addWidget(new Divider(this));

    // Holds the document and the failure view in one column, of which refresh() shows one at a
    // time. The document is not made here but by startLoading, which inserts it above the failure
    // view.
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("legalBody"));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_, 1);

    // Failure view, shown instead of the document.
    failureView_ = new QWidget(body_);
    failureView_->setObjectName(QStringLiteral("legalFailure"));
    auto *failureLayout = new QVBoxLayout(failureView_);
    failureLayout->setContentsMargins(24, 24, 24, 24);
    failureLayout->setSpacing(16);
    failureLayout->addStretch(1);
    auto *failureIcon = new QLabel(failureView_);
    failureIcon->setObjectName(QStringLiteral("legalFailureIcon"));
    failureIcon->setAlignment(Qt::AlignCenter);
    failureLayout->addWidget(failureIcon);
    auto *failureText =
        new QLabel(QStringLiteral("Could not load the terms document.\nPlease check your connection and try again."),
                   failureView_);
    failureText->setObjectName(QStringLiteral("legalFailureText"));
    failureText->setAlignment(Qt::AlignCenter);
    failureText->setWordWrap(true);
    failureLayout->addWidget(failureText);
    auto *retry = makeButton(QStringLiteral("Retry"), ButtonVariant::tonal, failureView_);
    retry->setObjectName(QStringLiteral("legalRetry"));
    failureLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failureLayout->addStretch(1);
    bodyLayout_->addWidget(failureView_);

    // The loading indicator lies over the body, whatever it shows.
    loadingOverlay_ = new QWidget(body_);
    loadingOverlay_->setObjectName(QStringLiteral("legalLoading"));
    // Lets clicks and scrolling through to what lies beneath while the spinner shows.
    loadingOverlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *overlayLayout = new QVBoxLayout(loadingOverlay_);
    overlayLayout->addWidget(new ProgressSpinner(36, loadingOverlay_), 0, Qt::AlignCenter);

    // Bottom bar: both answers work at any time.
    layout->addWidget(new Divider(this));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 12, 16, 12);
    buttons->setSpacing(12);
    auto *decline = makeButton(QStringLiteral("Decline"), ButtonVariant::outlined, this);
    decline->setObjectName(QStringLiteral("legalDecline"));
    auto *accept = makeButton(QStringLiteral("Accept & Continue"), ButtonVariant::filled, this);
    accept->setObjectName(QStringLiteral("legalAccept"));
    buttons->addWidget(decline, 1);
    buttons->addWidget(accept, 2);
    layout->addLayout(buttons);

    // The buttons only emit the answer and do not close anything; show() connects the signal to
    // the sheet. Closing and declining give the same answer.
    connect(closeButton_, &QToolButton::clicked, this, [this] { Q_EMIT answered(false); });
    connect(decline, &QPushButton::clicked, this, [this] { Q_EMIT answered(false); });
    connect(accept, &QPushButton::clicked, this, [this] { Q_EMIT answered(true); });
    connect(retry, &QPushButton::clicked, this, &LegalWebViewModal::startLoading);

    followTheme(this, [this] { restyle(); });
    // Comes last because it ends in refresh(), which uses the body, the failure view and the
    // overlay without checking them for null.
    startLoading();
}

// Runs once from the constructor and again for each Retry. Both flags are reset first, so a retry
// hides the failure view and brings the spinner back.
void LegalWebViewModal::startLoading()
{
    loading_ = true;
    loadFailed_ = false;
    // On a retry the old view was already hidden by onError(); it is deleted once control returns
    // to the event loop.
    if (content_)
        content_->deleteLater();
    QPointer<LegalWebViewModal> self(this);
    // The callbacks come from the content, which this page owns; the guard covers a late one.
    content_ = new LegalWebContent(
        LegalWebContent::termsUrl(),
        [self] {
            if (self)
                self->onLoaded();
        },
        [self] {
            if (self)
                self->onError();
        },
        body_);
    bodyLayout_->insertWidget(0, content_);
    // The member starts by reading: the sheet opens on the document, not on its close mark.
    markOpeningFocus(content_->browser());
    // Made after the buttons, the document would come after them in the Tab order.
    keepTabOrder(this);
    refresh();
}

void LegalWebViewModal::onLoaded()
{
    loading_ = false;
    refresh();
}

// The failed view is only hidden here and stays until a retry replaces it.
void LegalWebViewModal::onError()
{
    loading_ = false;
    loadFailed_ = true;
    if (content_)
        content_->hide();
    refresh();
}

// The flags are never both set, which leaves three states: loading shows the document view under
// the spinner, failed shows the failure view alone, and loaded shows the document alone. Call it
// after each change of a flag.
void LegalWebViewModal::refresh()
{
    if (content_)
        content_->setVisible(!loadFailed_);
    failureView_->setVisible(loadFailed_);
    loadingOverlay_->setGeometry(body_->rect());
    loadingOverlay_->setVisible(loading_);
    // A retry creates its document view after the overlay, and Qt stacks newer siblings on top, so
    // the overlay has to be raised again.
    loadingOverlay_->raise();
}

void LegalWebViewModal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the overlay, so without this it would keep its old size until the next
    // refresh().
    loadingOverlay_->setGeometry(body_->rect());
}

void LegalWebViewModal::restyle()
{
    const ColorScheme &s = AppTheme::current().scheme;
    // The icon is a pixmap drawn in one colour, which a style sheet cannot recolour, so it is
    // drawn anew for each scheme. It is found by the object name set in the constructor, and the
    // selectors below depend on such names too.
    if (auto *icon = findChild<QLabel *>(QStringLiteral("legalFailureIcon")))
        icon->setPixmap(Icons::pixmap(QStringLiteral("wifi_off"), 56, s.onSurfaceVariant));
    setStyleSheet(QStringLiteral("QWidget#legalModal, QWidget#legalBody { background: %1; }"
                                 " QLabel#legalFailureText { color: %2; }")
                      .arg(cssColor(s.surface), cssColor(s.onSurfaceVariant)));
}

QCoro::Task<bool> LegalWebViewModal::show(QWidget *anyWidget)
{
    auto *modal = new LegalWebViewModal;
    // Together these make the sheet look like a page of its own: full height, square corners, no
    // handle and in effect no limit on its width.
    BottomSheetOptions options;
    options.fullHeight = true;
    options.showDragHandle = false;
    options.scrollControlled = true;
    options.cornerRadius = 0;
    options.maxWidth = std::numeric_limits<int>::max();
    BottomSheet *sheet = BottomSheet::open(anyWidget, modal, options);
    sheet->setObjectName(QStringLiteral("legalSheet"));
    QPointer<BottomSheet> guard(sheet);
    // Turns the modal's signal into the sheet's result. The sheet is also the context object, so
    // the connection ends with it.
    connect(modal, &LegalWebViewModal::answered, sheet, [guard](bool accepted) {
        if (guard)
            guard->closeWith(accepted);
    });
    const QFuture<QVariant> result = sheet->result();
    const QVariant answer = co_await result;
    // A sheet that closes without a value gives an invalid QVariant, which counts as declined;
    // only an explicit true yields true.
    co_return answer.isValid() && answer.toBool();
}

bool LegalWebViewModal::hasAccepted(const PreferencesStore &store)
{
    // A flag that was never stored reads as not accepted.
    return store.getBool(kAcceptedKey).value_or(false);
}

bool LegalWebViewModal::setAccepted(PreferencesStore &store) { return store.setBool(kAcceptedKey, true); }

// Removes the key instead of storing false; hasAccepted() gives false either way.
bool LegalWebViewModal::resetAccepted(PreferencesStore &store) { return store.remove(kAcceptedKey); }

} // namespace quorvel
