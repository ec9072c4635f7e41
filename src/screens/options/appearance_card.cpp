/*
 * Shows the appearance settings and passes each change straight to the controller. Values travel
 * two ways: the constructor connects every control to a controller setter, and refresh() copies
 * the controller's values back into the controls. The card stores no copy of the settings. The
 * constructor does not call refresh(), so the controls show the stored settings only after the
 * first call from outside.
 */
#include "screens/options/appearance_card.h"

#include "core/app_controller.h"
#include "screens/options/settings_parts.h"
#include "screens/options/swatch_grid.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

AppearanceCard::AppearanceCard(AppController &controller, QWidget *parent)
    : Card(parent)
    , controller_(controller)
{
    QVBoxLayout *column = body();
    // No side margins here: the rows laid out by hand bring their own 16 px.
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);

    auto *modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(16, 10, 16, 10);
    modeRow->addWidget(styledLabel(QStringLiteral("Theme Mode"), TextStyle::body, QFont::Medium));
    modeRow->addStretch(1);
    themeMode_ = new SegmentedButton;
    themeMode_->setObjectName(QStringLiteral("themeModeSegments"));
    // Each segment carries its ThemeMode as an int, which the handler below casts back; the order
    // of the segments therefore does not matter.
    themeMode_->addSegment(QStringLiteral("Auto"), QStringLiteral("brightness_auto"), int(ThemeMode::system));
    themeMode_->addSegment(QStringLiteral("Light"), QStringLiteral("light_mode"), int(ThemeMode::light));
    themeMode_->addSegment(QStringLiteral("Dark"), QStringLiteral("dark_mode"), int(ThemeMode::dark));
    // The signal's argument is ignored and the mode is read from currentValue(), so this counts on
    // the current segment having moved before the signal is sent.
    connect(themeMode_, &SegmentedButton::activated, this,
            [this](int) { controller_.setThemeMode(ThemeMode(themeMode_->currentValue().toInt())); });
    modeRow->addWidget(themeMode_);
    column->addLayout(modeRow);
    column->addWidget(indentedDivider());

    auto *accentRow = new QHBoxLayout;
    accentRow->setContentsMargins(16, 10, 16, 4);
    accentRow->addWidget(styledLabel(QStringLiteral("Accent Color"), TextStyle::body, QFont::Medium));
    accentRow->addStretch(1);
    accentName_ = styledLabel(QString(), TextStyle::bodySmall, QFont::DemiBold, AppTheme::current().scheme.primary);
    accentName_->setObjectName(QStringLiteral("accentName"));
    accentRow->addWidget(accentName_);
    column->addLayout(accentRow);
    // A pick goes only to the controller; the accent name beside the title changes at the next
    // refresh().
    swatches_ = new ColorSwatchGrid([this](int index) { controller_.setThemeColorIndex(index); });
    auto *gridHolder = new QHBoxLayout;
    gridHolder->setContentsMargins(12, 0, 12, 8);
    gridHolder->addWidget(swatches_);
    column->addLayout(gridHolder);
    column->addWidget(indentedDivider());

    compact_ = new SettingsRow(QStringLiteral("format_line_spacing"), QStringLiteral("Compact Layout"),
                               QStringLiteral("Reduce spacing and element size"));
    compact_->setObjectName(QStringLiteral("compactRow"));
    compact_->addSwitch();
    connect(compact_, &SettingsRow::toggled, this, [this](bool on) { controller_.setCompactMode(on); });
    column->addWidget(compact_);
    column->addWidget(indentedDivider());
    contrast_ = new SettingsRow(QStringLiteral("brightness_6"), QStringLiteral("High Contrast"),
                                QStringLiteral("More vibrant, saturated color scheme"));
    contrast_->setObjectName(QStringLiteral("highContrastRow"));
    contrast_->addSwitch();
    connect(contrast_, &SettingsRow::toggled, this, [this](bool on) { controller_.setHighContrast(on); });
    column->addWidget(contrast_);
}

void AppearanceCard::refresh()
{
    themeMode_->setCurrentValue(int(controller_.themeMode()));
    const int index = controller_.themeColorIndex();
    // A damaged index names the first seed, which is the colour the frame then uses.
    const bool valid = index >= 0 && index < kThemeSeedCount;
    // The range is checked first because this lookup has no check of its own. With an index equal
    // to kThemeSeedCount, the label reads the name at position 0, while the grid is given -1
    // rather than 0.
    accentName_->setText(themeSeeds[size_t(valid ? index : 0)].name);
    swatches_->setSelectedIndex(valid ? index : -1);
    // The switches are set to what the controller already holds, so a toggle reported from here
    // would only write the same value back.
    compact_->toggle()->setChecked(controller_.compactMode());
    contrast_->toggle()->setChecked(controller_.highContrast());
}

QString AppearanceCard::accentName() const { return accentName_->text(); }

} // namespace quorvel
