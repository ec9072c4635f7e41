// The mouse wheel over the inputs of the forms: while an input does not hold the focus, a wheel
// turn over it changes nothing on the form and scrolls the page; once it holds the focus, a
// drop-down or slider changes by the wheel as it always did.
#include "options/options_world.h"
#include "scouting/scouting_world.h"
#include "wheel.h"

#include "screens/analytics/tuning_sheet.h"
#include "screens/options/report_issue_sheet.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_scouting_form.h"
#include "widgets/scouting/pit_inputs_editor.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr int kNotch = 120;

// The inputs the wheel may change.
bool turnsWithWheel(QWidget *w)
{
    if (qobject_cast<QScrollBar *>(w))
        return false;
    return qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSlider *>(w) || qobject_cast<QAbstractSpinBox *>(w);
}

// Those, and the switches, chips and segments: none may change under a passing wheel.
bool aimedAt(QWidget *w)
{
    const auto *button = qobject_cast<QAbstractButton *>(w);
    return turnsWithWheel(w) || (button && button->isCheckable());
}

// Everything the form shows as a value: texts, choices, positions and switches.
QStringList shownState(QWidget *root)
{
    QStringList state;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            state << label->text();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            state << combo->currentText();
        else if (auto *slider = qobject_cast<QAbstractSlider *>(w); slider && !qobject_cast<QScrollBar *>(w))
            state << QString::number(slider->value());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            state << button->text() + (button->isChecked() ? QStringLiteral(":on") : QStringLiteral(":off"));
        else if (auto *line = qobject_cast<QLineEdit *>(w))
            state << line->text();
        else if (auto *text = qobject_cast<QPlainTextEdit *>(w))
            state << text->toPlainText();
    }
    return state;
}

QList<QScrollBar *> barsAround(QWidget *w)
{
    QList<QScrollBar *> bars;
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p))
            bars << area->verticalScrollBar();
    return bars;
}

QList<int> positions(const QList<QScrollBar *> &bars)
{
    QList<int> out;
    for (QScrollBar *bar : bars)
        out << bar->value();
    return out;
}

void bringIntoView(QWidget *input)
{
    for (QWidget *p = input->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(input, 0, 60);
}

void wheelOver(QWidget *input, int dy)
{
    QWidget *window = input->window();
    wheelAt(window, input->mapTo(window, input->rect().center()), dy);
}

// A notch towards the end a bar can still move to (down first), or 0 when none can move.
int scrollingNotch(const QList<QScrollBar *> &bars)
{
    for (QScrollBar *bar : bars)
        if (bar->value() < bar->maximum())
            return -kNotch;
    for (QScrollBar *bar : bars)
        if (bar->value() > bar->minimum())
            return kNotch;
    return 0;
}

// A notch that moves the input's value: a drop-down goes to its next item on a turn down.
int changingNotch(QWidget *input)
{
    if (auto *combo = qobject_cast<QComboBox *>(input))
        return combo->currentIndex() < combo->count() - 1 ? -kNotch : kNotch;
    auto *slider = qobject_cast<QAbstractSlider *>(input);
    return slider && slider->value() < slider->maximum() ? kNotch : -kNotch;
}

std::unique_ptr<QSignalSpy> changeSpy(QWidget *input)
{
    if (auto *combo = qobject_cast<QComboBox *>(input))
        return std::make_unique<QSignalSpy>(combo, &QComboBox::activated);
    if (auto *slider = qobject_cast<QAbstractSlider *>(input))
        return std::make_unique<QSignalSpy>(slider, &QAbstractSlider::valueChanged);
    if (auto *button = qobject_cast<QAbstractButton *>(input))
        return std::make_unique<QSignalSpy>(button, &QAbstractButton::toggled);
    auto *spin = qobject_cast<QAbstractSpinBox *>(input);
    return std::make_unique<QSignalSpy>(spin, &QAbstractSpinBox::editingFinished);
}

QString nameOf(QWidget *w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

} // namespace

class TstWheelOnForms : public QObject {
    Q_OBJECT

    // Every input of `root` in turn: unfocused, a wheel turn changes nothing and scrolls; focused,
    // a drop-down or slider changes. At least `inputs` inputs and `turning` of those that turn.
    static void checkInputs(QWidget *root, int inputs, int turning)
    {
        QWidget *window = root->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QList<QPointer<QWidget>> found;
        for (QWidget *w : root->findChildren<QWidget *>())
            if (aimedAt(w) && w->isVisibleTo(window))
                found << w;
        QVERIFY2(found.size() >= inputs, qPrintable(QString::number(found.size())));

        int aimed = 0;
        int turned = 0;
        for (const QPointer<QWidget> &input : found) {
            // A focused change may have rebuilt part of the form.
            if (!input || !input->isVisibleTo(window))
                continue;
            ++aimed;
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            bringIntoView(input);
            const QList<QScrollBar *> bars = barsAround(input);
            const int notch = scrollingNotch(bars);
            const QStringList before = shownState(root);
            const QList<int> scrolled = positions(bars);
            std::unique_ptr<QSignalSpy> spy = changeSpy(input);

            wheelOver(input, notch ? notch : -kNotch);
            const QByteArray name = nameOf(input).toUtf8();
            QVERIFY2(spy->isEmpty(), name);
            QVERIFY2(shownState(root) == before, name);
            QVERIFY2(!input->hasFocus(), name);
            // A sheet that fits has nothing to scroll.
            if (notch)
                QVERIFY2(positions(bars) != scrolled, name);

            if (!turnsWithWheel(input))
                continue;
            bringIntoView(input);
            input->setFocus(Qt::TabFocusReason);
            QVERIFY2(input->hasFocus(), name);
            wheelOver(input, changingNotch(input));
            QVERIFY2(spy->size() == 1, name);
            ++turned;
        }
        QVERIFY2(aimed >= inputs, qPrintable(QString::number(aimed)));
        QVERIFY2(turned >= turning, qPrintable(QString::number(turned)));
    }

private Q_SLOTS:
    void scoutingForms_data()
    {
        QTest::addColumn<bool>("pit");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("turning");
        // Match: the alliance chips' switches and "Add part"; pit: drivetrain, intake, the two
        // programs' targets, the trait row's value, the role segments and the programs' toggles.
        QTest::newRow("match form") << false << 4 << 1;
        QTest::newRow("pit form with a trait") << true << 8 << 5;
    }
    void scoutingForms()
    {
        QFETCH(bool, pit);
        QFETCH(int, inputs);
        QFETCH(int, turning);
        ScoutingWorld world;
        world.restored();
        QWidget *form = nullptr;
        if (pit) {
            auto *pitForm = new PitScoutingForm(world.scope(), QStringLiteral("team-1"), std::nullopt, [] {});
            PitInputs with = pitForm->editor()->inputs();
            with.traits = {RobotTrait{QStringLiteral("auto_hub_scoring"), QStringLiteral("Good")}};
            pitForm->editor()->setInputs(with);
            form = pitForm;
        } else {
            form = new MatchScoutingForm(world.scope(), QStringLiteral("team-1"), std::nullopt, std::nullopt, [] {});
        }
        world.show(form, QSize(560, 420));
        checkInputs(form, inputs, turning);
    }

    void tuningSheet()
    {
        ScoutingWorld world;
        world.restored();
        QList<TunedTeam> teams;
        for (const char *number : {"254", "1678", "971"}) {
            TeamStats stats;
            stats.teamNumber = QString::fromLatin1(number);
            stats.avgTeleopFuel = 40;
            teams.append(TunedTeam{stats, teams.size() < 2});
        }
        int changes = 0;
        auto *sheet =
            world.show(new TuningSheet(teams, {}, [&changes](const QString &, const TeamOverride &) { ++changes; }),
                       QSize(480, 420));
        // Three sliders per team, the climb and program chips being plain buttons.
        checkInputs(sheet, 9, 9);
        QCOMPARE(changes, 9); // one per focused turn, none from the passing ones
    }

    void options()
    {
        OptionsWorld world;
        SettingsPage &page = world.open(QSize(720, 500));
        const ThemeMode theme = world.controller->themeMode();
        const int accent = world.controller->themeColorIndex();
        // The theme segments, the switches and the accent swatches.
        checkInputs(&page, 6, 0);
        QVERIFY(world.controller->themeMode() == theme);
        QCOMPARE(world.controller->themeColorIndex(), accent);

        world.click(QStringLiteral("reportIssueRow"));
        ReportIssueSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = world.find<ReportIssueSheet>(QStringLiteral("reportIssueSheet"))));
        checkInputs(sheet, 1, 1);
    }
};

QTEST_MAIN(TstWheelOnForms)
#include "tst_wheel_on_forms.moc"
