/*
 * Looks and error marks are stored as dynamic properties on the widget, and a repolish then lets
 * the style sheet's rules match the new values.
 */
#include "widgets/kit/kit_style.h"

#include <QPushButton>
#include <QStyle>

namespace quorvel {

namespace {

const char *variantName(ButtonVariant variant)
{
    switch (variant) {
    case ButtonVariant::filled: return "filled";
    case ButtonVariant::tonal: return "tonal";
    case ButtonVariant::text: return "text";
    case ButtonVariant::outlined: break;
    }
    return "outlined";
}

} // namespace

// Apply this once only: "R&D" becomes "R&&D", which Qt draws with one ampersand, but a second pass
// would make four.
QString literalButtonText(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setButtonVariant(QPushButton *button, ButtonVariant variant, bool destructive)
{
    button->setProperty("variant", QString::fromLatin1(variantName(variant)));
    button->setProperty("destructive", destructive);
    repolish(button);
}

QPushButton *makeButton(const QString &text, ButtonVariant variant, QWidget *parent, bool destructive)
{
    auto *button = new QPushButton(literalButtonText(text), parent);
    button->setCursor(Qt::PointingHandCursor);
    setButtonVariant(button, variant, destructive);
    return button;
}

void setFieldError(QWidget *field, bool error)
{
    // A property never set reads as false, so clearing an unmarked field stops here and costs no
    // repolish.
    if (field->property("error").toBool() == error)
        return;
    field->setProperty("error", error);
    repolish(field);
}

} // namespace quorvel
