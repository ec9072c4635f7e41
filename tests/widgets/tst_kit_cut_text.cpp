// Text a member typed never sets a control's width: a label, a chip and a drop-down given less room
// than a long name cut it with "…" and show the whole as their tooltip, and ask only for a few
// letters; a list's rows are cut to the list, which never scrolls sideways.
#include "theme/app_theme.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/elided_label.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

using namespace quorvel;

namespace {

const QString kLong = QStringLiteral("Wolfeschlegelsteinhausenbergerdorff").repeated(2).left(64);
constexpr int kRoom = 200;

// What a control shows of `text` in a row `kRoom` wide: whether it is cut, and its tooltip.
struct Shown {
    bool cut = false;
    QString tip;
};

using Make = std::function<QWidget *(const QString &text, QWidget *row)>;
using Read = std::function<Shown(QWidget *control)>;

struct Control {
    Make make;
    Read read;
};

Control label()
{
    return {[](const QString &text, QWidget *row) { return cutLabel(text, TextStyle::body, QFont::Normal, {}, row); },
            [](QWidget *w) {
                auto *l = static_cast<ElidedLabel *>(w);
                return Shown{l->isElided() && l->shownText().endsWith(QStringLiteral("…")), l->toolTip()};
            }};
}

Control chip()
{
    return {[](const QString &text, QWidget *row) {
                auto *c = new Chip(text, QString(), row);
                c->setCloseable(true);
                return c;
            },
            [](QWidget *w) { return Shown{static_cast<Chip *>(w)->isElided(), w->toolTip()}; }};
}

Control dropDown()
{
    return {[](const QString &text, QWidget *row) {
                auto *d = new DropDown(row);
                d->addItems({QStringLiteral("Swerve"), text});
                d->setCurrentIndex(1);
                return d;
            },
            // The drop-down names the item it cuts in its tooltip.
            [](QWidget *w) { return Shown{!w->toolTip().isEmpty(), w->toolTip()}; }};
}

} // namespace

Q_DECLARE_METATYPE(Control)

class TstKitCutText : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> row_;

    QWidget *place(const Control &control, const QString &text)
    {
        row_ = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(row_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *made = control.make(text, row_.get());
        layout->addWidget(made);
        row_->resize(kRoom, 60);
        row_->show();
        if (!QTest::qWaitForWindowExposed(row_.get()))
            return nullptr;
        QCoreApplication::processEvents();
        return made;
    }

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFFE65100)); }
    void cleanup() { row_.reset(); }

    void longTextIsCutWithItsWholeAsTheTooltip_data()
    {
        QTest::addColumn<Control>("control");
        QTest::newRow("label") << label();
        QTest::newRow("chip") << chip();
        QTest::newRow("drop-down") << dropDown();
    }
    void longTextIsCutWithItsWholeAsTheTooltip()
    {
        QFETCH(Control, control);
        QWidget *made = place(control, kLong);
        QVERIFY(made);
        QVERIFY2(made->minimumSizeHint().width() < kRoom, qPrintable(QString::number(made->minimumSizeHint().width())));
        QVERIFY(row_->width() == kRoom && made->width() <= kRoom);
        const Shown shown = control.read(made);
        QVERIFY(shown.cut);
        QCOMPARE(shown.tip, kLong);

        // A short text shows whole, with no tooltip.
        made = place(control, QStringLiteral("Tank"));
        QVERIFY(made);
        QVERIFY(!control.read(made).cut);
        QVERIFY(made->toolTip().isEmpty());
    }

    // A tooltip the owner gave a chip stays, cut or not.
    void anOwnersTooltipStays()
    {
        QWidget *made = place(chip(), kLong);
        made->setToolTip(QStringLiteral("Remove"));
        made->resize(made->width() - 1, made->height());
        QCOMPARE(made->toolTip(), QStringLiteral("Remove"));
    }

    void listRowsAreCutToTheList()
    {
        row_ = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(row_.get());
        auto *list = new QListWidget(row_.get());
        cutRowsToWidth(list);
        list->addItems({QStringLiteral("Tank"), kLong + QLatin1Char('\n') + QStringLiteral("@") + kLong});
        layout->addWidget(list);
        row_->resize(kRoom, 200);
        row_->show();
        QVERIFY(QTest::qWaitForWindowExposed(row_.get()));
        QCoreApplication::processEvents();
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        QVERIFY(list->visualItemRect(list->item(1)).right() <= list->viewport()->width());
        QVERIFY(list->minimumSizeHint().width() < kRoom);
    }
};

QTEST_MAIN(TstKitCutText)
#include "tst_kit_cut_text.moc"
