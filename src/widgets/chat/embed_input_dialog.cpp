#include "widgets/chat/embed_input_dialog.h"

#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/pop_up_menu.h"
#include "widgets/kit/text_style.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

EmbedInputDialog::EmbedInputDialog(QWidget *parent, const Options &options, std::function<bool(const QString &)> onAdd)
    : GuardedDialog(parent)
{
    setObjectName(QStringLiteral("embedInputDialog"));
    setWindowTitle(options.title);
    setMinimumWidth(320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);
    column->addWidget(styledLabel(options.title, TextStyle::titleLarge, QFont::DemiBold));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("embedInput"));
    field_->setPlaceholderText(options.hint);
    if (options.numeric)
        field_->setInputMethodHints(Qt::ImhDigitsOnly);
    if (!options.iconName.isEmpty())
        field_->addAction(Icons::icon(options.iconName), QLineEdit::LeadingPosition);
    childMenusHighlightFirstOnKey(field_);
    column->addWidget(field_);
    new TypedChanges(this, QStringLiteral("the “") + options.title + QStringLiteral("” text"),
                     textChangedFrom({field_}));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::text, this);
    add_ = makeButton(QStringLiteral("Add"), ButtonVariant::filled, this);
    add_->setObjectName(QStringLiteral("embedInputAdd"));
    add_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(add_);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &GuardedDialog::cancel);
    connect(add_, &QPushButton::clicked, this, [this, onAdd = std::move(onAdd)] {
        if (onAdd && onAdd(field_->text()))
            accept();
    });
    field_->setFocus();
}

EmbedInputDialog *openEmbedInputDialog(QWidget *parent, const EmbedInputDialog::Options &options,
                                       std::function<bool(const QString &)> onAdd)
{
    auto *dialog = new EmbedInputDialog(parent, options, std::move(onAdd));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    dialog->field()->setFocus();
    return dialog;
}

} // namespace quorvel
