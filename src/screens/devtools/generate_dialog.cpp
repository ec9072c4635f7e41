#include "screens/devtools/generate_dialog.h"

#include "screens/devtools/devtools_parts.h"
#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/text_style.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {
QWidget *labeledField(const QString &label, QLineEdit *edit)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(styledLabel(label, TextStyle::labelSmall, QFont::Normal, mutedTextColor()));
    edit->setAlignment(Qt::AlignCenter);
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    edit->setAccessibleName(label);
    v->addWidget(edit);
    return w;
}

// A whole number, or nothing for text that is not one ("", letters, a decimal point).
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

GenerateDialog::GenerateDialog(GenerateMode mode, bool hasTeam, const QString &ownTeamNumber, QWidget *parent)
    : GuardedDialog(parent)
    , mode_(mode)
    , hasTeam_(hasTeam)
{
    const ColorScheme &s = AppTheme::current().scheme;
    setWindowTitle(QStringLiteral("Generate Test Data"));
    setObjectName(QStringLiteral("generateDialog"));
    auto *v = new QVBoxLayout(this);
    v->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *sparkle = new QLabel;
    sparkle->setPixmap(Icons::pixmap(QStringLiteral("auto_awesome"), 18, s.primary));
    header->addWidget(sparkle);
    auto *titles = new QVBoxLayout;
    titles->addWidget(styledLabel(QStringLiteral("Generate Test Data"), TextStyle::titleMedium, QFont::Bold));
    titles->addWidget(styledLabel(QStringLiteral("Creates fake reports in event XXXX"), TextStyle::labelSmall,
                                  QFont::Normal, s.onSurfaceVariant));
    header->addLayout(titles, 1);
    v->addLayout(header);

    v->addWidget(styledLabel(QStringLiteral("Report type"), TextStyle::labelSmall, QFont::Normal, s.onSurfaceVariant));
    modes_ = new SegmentedButton;
    modes_->addSegment(QStringLiteral("All"), QString(), int(GenerateMode::all));
    modes_->addSegment(QStringLiteral("Match"), QString(), int(GenerateMode::matchOnly));
    modes_->addSegment(QStringLiteral("Pit"), QString(), int(GenerateMode::pitOnly));
    modes_->setCurrentValue(int(mode));
    connect(modes_, &SegmentedButton::currentIndexChanged, this,
            [this] { setMode(GenerateMode(modes_->currentValue().toInt())); });
    v->addWidget(modes_);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(10);
    teams_ = new QLineEdit(QStringLiteral("6"));
    matches_ = new QLineEdit(QStringLiteral("6"));
    fields->addWidget(labeledField(QStringLiteral("Teams"), teams_), 1);
    fields->addWidget(labeledField(QStringLiteral("Matches"), matches_), 1);
    connect(teams_, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (auto n = wholeNumber(t))
            teamCount_ = *n;
    });
    connect(matches_, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (auto n = wholeNumber(t))
            matchCount_ = *n;
    });
    v->addLayout(fields);
    new TypedChanges(this, QStringLiteral("the test data form"), textChangedFrom({teams_, matches_}));

    auto *own = new QPushButton(QStringLiteral("Include own team")
                                + (ownTeamNumber.isEmpty() ? QString() : QStringLiteral(" · Team ") + ownTeamNumber));
    own->setObjectName(QStringLiteral("ownTeamToggle"));
    own->setCheckable(true);
    own->setEnabled(hasTeam);
    if (!hasTeam) {
        auto *fade = new QGraphicsOpacityEffect(own);
        fade->setOpacity(0.4);
        own->setGraphicsEffect(fade);
    }
    connect(own, &QPushButton::clicked, this, [this] { toggleOwnTeam(); });
    ownToggle_ = own;
    v->addWidget(own);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::text, this);
    connect(cancel, &QPushButton::clicked, this, &GuardedDialog::cancel);
    auto *generate = makeButton(QStringLiteral("Generate"), ButtonVariant::filled, this);
    generate->setObjectName(QStringLiteral("generate"));
    generate->setIcon(Icons::icon(QStringLiteral("auto_awesome"), s.onPrimary));
    connect(generate, &QPushButton::clicked, this, [this] {
        readFields();
        accept();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(generate);
    v->addLayout(buttons);
    setMode(mode);
}

void GenerateDialog::setMode(GenerateMode mode)
{
    mode_ = mode;
    matches_->setEnabled(mode != GenerateMode::pitOnly);
    if (modes_->currentValue().toInt() != int(mode))
        modes_->setCurrentValue(int(mode));
}

void GenerateDialog::toggleOwnTeam()
{
    if (!hasTeam_)
        return;
    includeOwn_ = !includeOwn_;
    if (auto *button = qobject_cast<QPushButton *>(ownToggle_))
        button->setChecked(includeOwn_);
}

void GenerateDialog::readFields()
{
    if (auto n = wholeNumber(teams_->text()))
        teamCount_ = *n;
    if (auto n = wholeNumber(matches_->text()))
        matchCount_ = *n;
}

} // namespace quorvel
