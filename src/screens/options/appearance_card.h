#pragma once

#include <QFrame>

class QLabel;

namespace quorvel {

class AppController;
class ColorSwatchGrid;
class SegmentedButton;
class SettingsRow;

// Theme mode, accent colour, compact layout and high contrast.
class AppearanceCard : public QFrame {
    Q_OBJECT
public:
    explicit AppearanceCard(AppController &controller, QWidget *parent = nullptr);
    void refresh();

    SegmentedButton *themeMode() const { return themeMode_; }
    ColorSwatchGrid *swatches() const { return swatches_; }
    QString accentName() const;

private:
    AppController &controller_;
    SegmentedButton *themeMode_ = nullptr;
    QLabel *accentName_ = nullptr;
    ColorSwatchGrid *swatches_ = nullptr;
    SettingsRow *compact_ = nullptr;
    SettingsRow *contrast_ = nullptr;
};

} // namespace quorvel
