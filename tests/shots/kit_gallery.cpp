// Renders the kit in each theme to PNG files under <build>/tests/kit-screens, for a person to
// look at. Not a test: scripts/screenshots.sh runs it on demand.
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/chat_notification_dot.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include "screenshots.h"

#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace quorvel;

namespace {

// The label has no parent until a layout takes it. The colour goes into the pixmap at once, so a
// later theme change would not recolour the icon.
QLabel *iconLabel(const QString &name, int size, const QColor &color)
{
    auto *l = new QLabel;
    l->setPixmap(Icons::pixmap(name, size, color));
    return l;
}

QWidget *appBar()
{
    // The scheme is read once, while the bar is built, so the theme must be applied before this
    // runs.
    const ColorScheme &s = AppTheme::current().scheme;
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("appBar"));
    // Lets the style paint this plain widget's background, so that a style sheet rule for the
    // object name appBar can fill it.
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    auto *menu = new QToolButton;
    menu->setIcon(Icons::icon(QStringLiteral("menu")));
    menu->setIconSize(QSize(24, 24));
    row->addWidget(menu);
    row->addWidget(iconLabel(QStringLiteral("precision_manufacturing"), 24, s.primary));
    auto *title = new QLabel(QStringLiteral("Quorvel"));
    QFont f = title->font();
    f.setBold(true);
    // Scales the label's own size, so 10 pt becomes 13 pt. It needs a font sized in points:
    // pointSizeF() is -1 for one sized in pixels.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    row->addWidget(title);
    row->addStretch(1);
    // A fixed colour instead of one from the scheme, so this icon looks the same in every theme.
    row->addWidget(iconLabel(QStringLiteral("cloud_done"), 22, QColor(0x2E, 0x7D, 0x32)));
    auto *event = new Chip(QStringLiteral("2026CASJ"));
    event->setSelectable(false);
    row->addWidget(event);
    return bar;
}

Card *buttonsCard()
{
    auto *card = new Card;
    auto *title = new QLabel(QStringLiteral("Qualification 12 · Team 254"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    card->body()->addWidget(title);
    auto *note = new QLabel(QStringLiteral("Auto: 4 fuel · Teleop: 17 fuel · Tower level 2 · Score 66"));
    // Without wrapping, the whole line would set the least width of the card and push the side
    // column narrower.
    note->setWordWrap(true);
    card->body()->addWidget(note);
    card->body()->addWidget(new Divider);
    auto *row = new QHBoxLayout;
    row->addWidget(makeButton(QStringLiteral("Save"), ButtonVariant::filled));
    row->addWidget(makeButton(QStringLiteral("Cancel"), ButtonVariant::outlined));
    row->addWidget(makeButton(QStringLiteral("Share"), ButtonVariant::tonal));
    row->addWidget(makeButton(QStringLiteral("Details"), ButtonVariant::text));
    row->addWidget(makeButton(QStringLiteral("Delete"), ButtonVariant::filled, nullptr, true));
    auto *disabled = makeButton(QStringLiteral("Off"), ButtonVariant::filled);
    disabled->setEnabled(false);
    row->addWidget(disabled);
    row->addStretch(1);
    card->body()->addLayout(row);
    return card;
}

Card *fieldsCard()
{
    auto *card = new Card;
    auto *grid = new QGridLayout;
    auto *team = new QLineEdit;
    team->setPlaceholderText(QStringLiteral("Team number"));
    grid->addWidget(team, 0, 0);
    auto *match = new QLineEdit(QStringLiteral("abc"));
    // Nothing validates the field here: the error look is set by hand, and "abc" is only a text
    // that fits the message below it.
    setFieldError(match, true);
    grid->addWidget(match, 0, 1);
    auto *error = new QLabel(QStringLiteral("Enter a match number"));
    // The colour is written into the style sheet as text (#rrggbb), so it stays as it was when the
    // card was built.
    error->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().scheme.error.name()));
    // Row 1, column 1 puts the message right under the faulty field at row 0, column 1; the cell
    // to its left stays empty.
    grid->addWidget(error, 1, 1);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Qualification"), QStringLiteral("Playoff")});
    grid->addWidget(combo, 2, 0);
    auto *focused = new QLineEdit(QStringLiteral("Focused field"));
    // render() looks the field up by this name and uses the result unchecked, so both places must
    // change together.
    focused->setObjectName(QStringLiteral("focusMe"));
    grid->addWidget(focused, 2, 1);
    card->body()->addLayout(grid);
    auto *check = new QCheckBox(QStringLiteral("Include own team"));
    check->setChecked(true);
    card->body()->addWidget(check);
    auto *progress = new QProgressBar;
    // The bar keeps its default range of 0 to 100, so 60 fills three fifths of it.
    progress->setValue(60);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    card->body()->addWidget(progress);
    return card;
}

QWidget *choices()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 4, 12, 4);
    auto *chips = new QHBoxLayout;
    auto *none = new Chip(QStringLiteral("None"));
    auto *l2 = new Chip(QStringLiteral("L2"));
    l2->setSelected(true);
    auto *filter = new Chip(QStringLiteral("Pit scouted"));
    filter->setShowCheckmark(true);
    filter->setSelected(true);
    auto *withIcon = new Chip(QStringLiteral("Sort"), QStringLiteral("sort"));
    auto *team = new Chip(QStringLiteral("254"), QStringLiteral("smart_toy"));
    team->setAccent(QColor(0x19, 0x76, 0xD2));
    team->setCloseable(true);
    // The order in this list is the order on screen; a new chip has to be added here as well, or
    // it never gets into the layout.
    for (Chip *c : {none, l2, filter, withIcon, team})
        chips->addWidget(c);
    chips->addStretch(1);
    col->addLayout(chips);

    auto *mode = new SegmentedButton;
    mode->addSegment(QStringLiteral("Auto"), QStringLiteral("brightness_auto"));
    mode->addSegment(QStringLiteral("Light"), QStringLiteral("light_mode"));
    mode->addSegment(QStringLiteral("Dark"), QStringLiteral("dark_mode"));
    // A fixed sample choice: it is not tied to the theme being drawn, so the same segment is
    // chosen in the light pictures too.
    mode->setCurrentIndex(2);
    auto *kind = new SegmentedButton;
    kind->setShowCheckmark(true);
    kind->addSegment(QStringLiteral("All"));
    kind->addSegment(QStringLiteral("Match"));
    kind->addSegment(QStringLiteral("Pit"));
    auto *row = new QHBoxLayout;
    row->addWidget(mode);
    row->addSpacing(16);
    row->addWidget(kind);
    row->addStretch(1);
    col->addLayout(row);
    return box;
}

QWidget *sideColumn()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 12, 0);
    auto *tabs = new QTabBar;
    tabs->addTab(QStringLiteral("Events"));
    tabs->addTab(QStringLiteral("Teams"));
    tabs->addTab(QStringLiteral("Matches"));
    col->addWidget(tabs);
    auto *list = new QListWidget;
    // The names hold a middle dot, which is not ASCII, so the bytes are decoded as UTF-8 and not
    // as Latin-1.
    for (const char *t : {"Team 254 · The Cheesy Poofs", "Team 1678 · Citrus Circuits", "Team 971 · Spartan Robotics",
                          "Team 118 · Robonauts"})
        list->addItem(QString::fromUtf8(t));
    list->setCurrentRow(1);
    // The fixed height stops the list from taking the spare room, which goes to the empty state
    // below through its stretch of 1.
    list->setFixedHeight(170);
    col->addWidget(list);

    auto *dots = new QHBoxLayout;
    dots->addWidget(new QLabel(QStringLiteral("Badges:")));
    // The four dots cover the first number alone (3, 0), both (3, 7), the second alone with three
    // digits (0, 150) and neither (0, 0).
    dots->addWidget(new ChatNotificationDot(3, 0, 14));
    dots->addWidget(new ChatNotificationDot(3, 7, 18));
    dots->addWidget(new ChatNotificationDot(0, 150, 18));
    dots->addWidget(new ChatNotificationDot(0, 0, 18));
    dots->addStretch(1);
    col->addLayout(dots);
    col->addWidget(new EmptyState(QStringLiteral("inbox"), QStringLiteral("No reports yet"),
                                  QStringLiteral("Scout a match and its report shows here."),
                                  QStringLiteral("Start scouting")),
                   1);
    return box;
}

// The caller owns the window, and the window owns what its layouts hold, so dropping the pointer
// ends the whole gallery. Build it after the theme is applied, since the parts read the current
// scheme as they are made.
std::unique_ptr<QWidget> gallery()
{
    auto window = std::make_unique<QWidget>();
    window->resize(1100, 720);
    auto *outer = new QVBoxLayout(window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(appBar());
    outer->addWidget(new Divider);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(buttonsCard());
    left->addWidget(fieldsCard());
    left->addWidget(choices());
    left->addStretch(1);
    // With the side column's 2 this splits the width 3 to 2: of 1100 px about 660 and 440, less
    // spacing and margins, as far as the least sizes allow.
    body->addLayout(left, 3);
    body->addWidget(sideColumn(), 2);
    // Until here the nested layouts belong to no widget and their contents have no parent. Joining
    // them to the outer layout makes the window the parent of them all.
    outer->addLayout(body, 1);
    return window;
}

// Fills the drawer but does not open it; render() does that once the gallery and sheet pictures
// are saved, so the drawer is in neither.
Drawer *drawerFor(QWidget *window)
{
    const ColorScheme &s = AppTheme::current().scheme;
    auto *drawer = new Drawer(window);
    auto *header = new QWidget;
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(20, 24, 16, 12);
    auto *avatar = new QLabel(QStringLiteral("A"));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius of 22 px is half the fixed side of 44 px, which turns the square label into a
    // circle; change the two together.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 22px; font-weight: 700;")
                              .arg(s.primaryContainer.name(), s.onPrimaryContainer.name()));
    h->addWidget(avatar);
    auto *who = new QLabel(QStringLiteral("<b>alex</b><br>alex@example.org"));
    h->addWidget(who, 1);
    drawer->setHeader(header);
    const std::pair<const char *, const char *> tabs[] = {
        {"dashboard", "Dashboard"},      {"assignment", "Scouting"}, {"analytics", "Analytics"}, {"event", "Event"},
        {"chat_bubble_outline", "Chat"}, {"menu_book", "Manual"},    {"settings", "Options"}};
    for (const auto &[icon, label] : tabs) {
        DrawerItem *item = drawer->addDestination(QLatin1String(icon), QLatin1String(label));
        // The badge is tied to the label text, so renaming the entry in the table drops it. The
        // wrappers make this compare characters; two bare char pointers would compare addresses.
        if (QLatin1String(label) == QLatin1String("Chat"))
            item->setIconBadge(new ChatNotificationDot(0, 3, 14));
    }
    drawer->setCurrentIndex(1);
    drawer->addDivider();
    drawer->addEntry(QStringLiteral("logout"), QStringLiteral("Sign Out"), true);
    return drawer;
}

} // namespace

class TstKitGallery : public QObject {
    Q_OBJECT
private:
    // A failed check returns from save() only: the row is marked as failed, but render() goes on
    // to the next picture.
    void save(QWidget *w, const QString &name)
    {
        QVERIFY2(test::saveScreenshot(w, QStringLiteral("kit-screens"), name), qPrintable(name));
    }

private Q_SLOTS:

    // Column names and types must match the QFETCH lines in render(). The row name ends up in the
    // file names, so "dark" gives kit-dark and kit-sheet-dark, and render() also compares it to
    // choose the short run.
    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("highContrast");
        QTest::addColumn<int>("seedIndex");
        QTest::newRow("light") << false << false << false << 0;
        QTest::newRow("dark") << true << false << false << 0;
        QTest::newRow("light-hc") << false << false << true << 30;
        QTest::newRow("dark-compact") << true << true << false << 23;
        QTest::newRow("light-midnight") << false << false << false << 53;
    }
    void render()
    {
        QFETCH(bool, dark);
        QFETCH(bool, compact);
        QFETCH(bool, highContrast);
        QFETCH(int, seedIndex);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QRgb seed = seedColorForIndex(seedIndex);
        // Comes before gallery(), whose parts copy colours from the current theme. It also
        // replaces the theme the row before left on the shared application.
        AppTheme::apply(*qApp,
                        dark ? AppTheme::buildDark(compact, highContrast, seed)
                             : AppTheme::buildLight(compact, highContrast, seed));
        auto window = gallery();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->findChild<QLineEdit *>(QStringLiteral("focusMe"))->setFocus();
        SnackBarOptions snack;
        snack.actionLabel = QStringLiteral("Undo");
        // Shown before the first save, so that the message is part of the gallery picture.
        SnackBarHost::ensure(window.get())->show(QStringLiteral("Report saved for Team 254"), snack);
        save(window.get(), QStringLiteral("kit-") + tag);

        // These two rows give the gallery picture only. The other three go on to the sheet, drawer
        // and dialog, which makes 3 x 4 + 2 = 14 pictures in a full run.
        if (tag == u"light-hc" || tag == u"light-midnight")
            return;
        SnackBarOptions failure;
        failure.error = true;
        SnackBarHost::of(window.get())->show(QStringLiteral("Could not join team: invalid code"), failure);
        ConfirmOptions confirm;
        confirm.title = QStringLiteral("Leave Team?");
        confirm.message = QStringLiteral("You will lose access to team data until you rejoin.");
        confirm.confirmLabel = QStringLiteral("Leave");
        confirm.destructive = true;
        confirm.iconName = QStringLiteral("group_remove");
        BottomSheet *sheet = ConfirmSheet::open(window.get(), confirm);
        save(window.get(), QStringLiteral("kit-sheet-") + tag);
        // The sheet and the messages are dismissed so that they do not stay over the window in the
        // drawer picture.
        sheet->closeWith();
        SnackBarHost::of(window.get())->removeAll();

        Drawer *drawer = drawerFor(window.get());
        drawer->openDrawer();
        // Runs the event loop until the panel has reached the left edge; saving at once could
        // catch it partway. If it never gets there, the row fails and ends here.
        QTRY_COMPARE(drawer->panel()->x(), 0);
        save(window.get(), QStringLiteral("kit-drawer-") + tag);
        drawer->closeDrawer();

        // The call returns while the dialog is still open, which is what lets the code below
        // picture it. The dialog is saved by itself, not the window. The options are given by
        // position, so they depend on the order of the fields.
        ConfirmDialog *dialog =
            ConfirmDialog::ask(window.get(),
                               {QStringLiteral("Sign Out"),
                                QStringLiteral("You will be signed out and everything "
                                               "stored on this device will be erased."),
                                QStringLiteral("Sign Out"), QStringLiteral("Cancel"), true, QString()});
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        save(dialog, QStringLiteral("kit-dialog-") + tag);
        dialog->reject();
    }
};

QTEST_MAIN(TstKitGallery)
#include "kit_gallery.moc"
