/*
 * Declares a card of appearance controls that are created in the constructor and brought in line
 * with the controller by refresh().
 */
#pragma once

#include "widgets/kit/card.h"

class QLabel;

namespace quorvel {

class AppController;
class ColorSwatchGrid;
class SegmentedButton;
class SettingsRow;

// Theme mode, accent colour, compact layout and high contrast.
class AppearanceCard : public Card {
    Q_OBJECT
public:
    explicit AppearanceCard(AppController &controller, QWidget *parent = nullptr);
    void refresh();

    SegmentedButton *themeMode() const { return themeMode_; }
    ColorSwatchGrid *swatches() const { return swatches_; }
    QString accentName() const;

private:
    // A plain reference that the signal handlers use unchecked, so the controller must outlive the
    // card.
    AppController &controller_;
    SegmentedButton *themeMode_ = nullptr;
    QLabel *accentName_ = nullptr;
    ColorSwatchGrid *swatches_ = nullptr;
    SettingsRow *compact_ = nullptr;
    SettingsRow *contrast_ = nullptr;
};

} // namespace quorvel
