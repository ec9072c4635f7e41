#pragma once

#include "widgets/kit/typed_changes.h"

#include <functional>

class QLineEdit;
class QPushButton;

namespace quorvel {

// A small dialog with one text field, "Cancel" and "Add". "Add" hands the text to `onAdd`, which
// answers whether it was taken: blank text is not, and the dialog then stays open. Closing it
// otherwise asks first once something was typed.
class EmbedInputDialog : public GuardedDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString hint;
        QString iconName; // shown in front of the text, when set
        bool numeric = false;
    };
    EmbedInputDialog(QWidget *parent, const Options &options, std::function<bool(const QString &)> onAdd);

    QLineEdit *field() const { return field_; }
    QPushButton *addButton() const { return add_; }

private:
    QLineEdit *field_ = nullptr;
    QPushButton *add_ = nullptr;
};

// Opens the dialog (window-modal, not blocking the caller); it deletes itself when closed.
EmbedInputDialog *openEmbedInputDialog(QWidget *parent, const EmbedInputDialog::Options &options,
                                       std::function<bool(const QString &)> onAdd);

} // namespace quorvel
