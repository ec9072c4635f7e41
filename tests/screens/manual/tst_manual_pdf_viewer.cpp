// The manual's PDF viewer on a local 40-page file: a jump holds whatever the order of the
// document loading, the first layout, resizes (the window, the side menu, scroll bars) and the
// jump itself; and where the reader scrolls to holds across a resize in the same way.
#include "stand_in_content.h"

#include "screens/manual/manual_pdf_viewer.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPdfView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The viewer beside a panel that comes and goes like the reader's side menu.
struct Reader {
    QWidget window;
    QWidget *menu = nullptr;
    ManualPdfViewer *viewer = nullptr;
    QString path;

    explicit Reader(const QString &file)
        : path(file)
    {
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        menu = new QWidget(&window);
        menu->setFixedWidth(260);
        menu->hide();
        row->addWidget(menu);
        viewer = new ManualPdfViewer(&window);
        row->addWidget(viewer, 1);
        window.resize(720, 900);
    }

    // Every step a test can put in any order; none waits for the event loop unless it says so.
    void step(const QString &step)
    {
        const QStringList parts = step.split(QLatin1Char(' '));
        const QString what = parts.first();
        const int n = parts.value(1).toInt();
        if (what == QLatin1String("load"))
            viewer->openFile(path);
        else if (what == QLatin1String("show")) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        } else if (what == QLatin1String("jump"))
            viewer->jumpTo(n);
        else if (what == QLatin1String("width"))
            window.resize(n, window.height());
        else if (what == QLatin1String("menu"))
            menu->setVisible(n == 1);
        else if (what == QLatin1String("settle"))
            settle();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

class TstManualPdfViewer : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QString pdf_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        pdf_ = dir_.filePath(QStringLiteral("manual.pdf"));
        QFile file(pdf_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(numberedPdf(40));
    }

    void jumpHoldsWhateverTheOrder_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("page");
        QTest::newRow("jump, then a narrower window")
            << QStringList{"show", "load", "settle", "jump 8", "width 480"} << 8;
        QTest::newRow("a new width, then a jump before its layout")
            << QStringList{"show", "load", "settle", "width 500", "jump 8"} << 8;
        QTest::newRow("menu opens, jump, menu closes before any layout")
            << QStringList{"show", "load", "settle", "menu 1", "jump 8", "menu 0"} << 8;
        QTest::newRow("menu laid out, then jump and close")
            << QStringList{"show", "load", "settle", "menu 1", "settle", "jump 8", "menu 0"} << 8;
        QTest::newRow("jump before the document is ready") << QStringList{"show", "jump 18", "load"} << 18;
        QTest::newRow("jump before the first layout") << QStringList{"load", "jump 18", "show"} << 18;
        QTest::newRow("jump while hidden, resized before shown")
            << QStringList{"load", "jump 30", "width 400", "show", "width 900"} << 30;
        QTest::newRow("several resizes after a jump")
            << QStringList{"show", "load", "jump 12", "width 480", "settle", "width 1000", "menu 1", "settle", "menu 0"}
            << 12;
        QTest::newRow("past the end: the last page") << QStringList{"show", "load", "jump 99", "width 600"} << 40;
    }
    void jumpHoldsWhateverTheOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, page);
        Reader reader(pdf_);
        for (const QString &s : steps) {
            reader.step(s);
            if (QTest::currentTestFailed())
                return;
        }
        Reader::settle();
        QTRY_VERIFY(reader.viewer->isReady());
        QCOMPARE(reader.viewer->currentPage(), page);
        // Laid out again and again, it stays.
        for (const int width : {560, 820}) {
            reader.window.resize(width, 900);
            Reader::settle();
            QCOMPARE(reader.viewer->currentPage(), page);
        }
        reader.menu->show();
        Reader::settle();
        QCOMPARE(reader.viewer->currentPage(), page);
    }

    // The page the reader scrolled to holds across a resize, not the page of the last jump.
    void scrolledPageHoldsAcrossAResize()
    {
        Reader reader(pdf_);
        reader.step("show");
        reader.step("load");
        reader.viewer->jumpTo(8);
        Reader::settle();
        QCOMPARE(reader.viewer->currentPage(), 8);
        QSignalSpy changes(reader.viewer, &ManualPdfViewer::pageChanged);
        QWidget *viewport = reader.viewer->view()->viewport();
        for (int i = 0; i < 300 && reader.viewer->currentPage() < 11; ++i) {
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        const int scrolledTo = reader.viewer->currentPage();
        QVERIFY(scrolledTo >= 11);
        QCOMPARE(changes.last().first().toInt(), scrolledTo);
        reader.step("menu 1");
        Reader::settle();
        QCOMPARE(reader.viewer->currentPage(), scrolledTo);
        reader.window.resize(1000, 900);
        Reader::settle();
        QCOMPARE(reader.viewer->currentPage(), scrolledTo);
        QCOMPARE(changes.last().first().toInt(), scrolledTo);
    }

    // Asked for the section the reader is already inside, the viewer goes to that section's start;
    // and a jump's page top stays at the top through a resize.
    void jumpToTheShownPageGoesToItsTop()
    {
        Reader reader(pdf_);
        reader.step("show");
        reader.step("load");
        reader.viewer->jumpTo(8);
        Reader::settle();
        QScrollBar *bar = reader.viewer->view()->verticalScrollBar();
        // After a jump, a new width keeps the page's top at the top: jumping again moves nothing.
        reader.window.resize(600, 900);
        Reader::settle();
        const int top = bar->value();
        reader.viewer->jumpTo(8);
        QCOMPARE(bar->value(), top);
        bar->setValue(top + 40);
        QCOMPARE(reader.viewer->currentPage(), 8);
        reader.viewer->jumpTo(8);
        QCOMPARE(bar->value(), top);
        QCOMPARE(reader.viewer->currentPage(), 8);
    }
};

QTEST_MAIN(TstManualPdfViewer)
#include "tst_manual_pdf_viewer.moc"
