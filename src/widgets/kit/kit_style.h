#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace quorvel {

// Button looks of the theme's style sheet. Plain QPushButtons are outlined.
enum class ButtonVariant { outlined, filled, tonal, text };

// Sets the look (and, for destructive actions, the error colour) of a button.
void setButtonVariant(QPushButton *button, ButtonVariant variant, bool destructive = false);
QPushButton *makeButton(const QString &text, ButtonVariant variant, QWidget *parent = nullptr,
                        bool destructive = false);

// Marks a text field as holding an error (error border) or clears the mark.
void setFieldError(QWidget *field, bool error);

// Button texts of the kit are shown as written: "&" never marks a keyboard shortcut, so names
// from the server such as "R&D Robotics" keep their ampersand.
QString literalButtonText(QString text);

// Style sheet rules keyed on dynamic properties only take effect after the widget is re-polished.
void repolish(QWidget *widget);

} // namespace quorvel
