// The link preview card and the picture widget, over pages on the stand-in: the loading line,
// the preview (as plain text), the plain link for a miss, tapping, and broken pictures.
#include "widgets/chat/url_preview_card.h"

#include "run_task.h"
#include "services/remote_image_loader.h"
#include "services/url_preview_service.h"
#include "stand_in_pages.h"
#include "test_clock.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/chat/remote_image.h"
#include "widgets/kit/elided_label.h"

#include <algorithm>
#include "widgets/kit/snack_bar.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

AddressPolicy standInOnly() { return AddressPolicy::admittingForTests({QHostAddress(QHostAddress::LocalHost)}); }

// The order of the members matters: the cards keep pointers to `previews` and `images`, and since
// destruction runs in reverse, the window takes its cards down before those two and the backend
// go.
struct CardWorld {
    ScopedTestClock clock;
    StandInBackend backend;
    UrlPreviewService previews{standInOnly()};
    RemoteImageLoader images{standInOnly()};
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);
    QStringList opened;
    QStringList copied;
    // Read by the opener at the time of the tap, so a test can change it after the card has been
    // made.
    bool browserWorks = true;

    CardWorld()
    {
        if (!backend.start())
            qFatal("the stand-in did not start");
        installStandInPages(backend);
        window.resize(420, 600);
        window.show();
    }
    // Opening and copying are replaced by recorders, so no real browser or clipboard is touched.
    // The opener's return value tells the card whether the link opened. The window owns the card.
    UrlPreviewCard *card(const QString &url)
    {
        LinkActions actions{[this](const QUrl &u) {
                                opened.append(u.toString());
                                return browserWorks;
                            },
                            [this](const QString &text) { copied.append(text); }};
        auto *card = new UrlPreviewCard(&previews, &images, url, actions, &window);
        column->addWidget(card);
        card->show();
        return card;
    }
    // Waits up to five seconds for either final state and returns false on a timeout. It does not
    // say which state was reached, so tests that care compare state() afterwards.
    static bool settled(UrlPreviewCard *card)
    {
        return QTest::qWaitFor([card] {
            return card->state() == UrlPreviewCard::State::preview || card->state() == UrlPreviewCard::State::plainLink;
        }, 5000);
    }
};

QString textOf(QWidget *card, const char *name)
{
    auto *label = card->findChild<ElidedLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

class TstUrlPreviewCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0))); }

    void aPageShowsItsPreviewAsPlainText()
    {
        CardWorld w;
        UrlPreviewCard *card = w.card(pageUrl(w.backend, "article"));
        // Holds only because the event loop has not run since the card was made; the page cannot
        // have answered yet.
        QCOMPARE(card->state(), UrlPreviewCard::State::loading);
        QVERIFY(!card->findChildren<QWidget *>().isEmpty());
        QVERIFY(CardWorld::settled(card));
        QCOMPARE(card->state(), UrlPreviewCard::State::preview);
        QCOMPARE(textOf(card, "previewTitle"), QString("Tom & Jerry"));
        // The tags must appear as literal characters. A label that treated the description as rich
        // text would show a bold word instead.
        QCOMPARE(textOf(card, "previewDescription"), QString("<b>Cat</b> and mouse"));
        QCOMPARE(textOf(card, "previewSite"), QString("Cartoons"));
        auto *picture = card->findChild<RemoteImage *>("previewImage");
        QVERIFY(picture);
        // The picture is a load of its own, so a settled card may still be waiting for it.
        QVERIFY(QTest::qWaitFor([picture] { return picture->state() == RemoteImage::State::loaded; }, 5000));
        QCOMPARE(picture->image().size(), QSize(64, 36));

        // A tap opens the normalized address.
        card->activate();
        QCOMPARE(w.opened, QStringList{pageUrl(w.backend, "article")});
        QVERIFY(w.copied.isEmpty());
    }

    void aTitleElementAloneHeadsTheCardAndTheHostNamesTheSite()
    {
        CardWorld w;
        UrlPreviewCard *card = w.card(pageUrl(w.backend, "titled"));
        QVERIFY(CardWorld::settled(card));
        QCOMPARE(textOf(card, "previewTitle"), QString("Build Season Notes"));
        // With only a title element on the page, the site line falls back to the host, without the
        // port, and no picture widget is created.
        QCOMPARE(textOf(card, "previewSite"), QString("127.0.0.1"));
        QVERIFY(!card->findChild<RemoteImage *>());
    }

    void aMissShowsThePlainLinkAndCopiesWhenNothingOpensIt()
    {
        CardWorld w;
        // The opener now reports failure, so the tap has to fall back to copying the address and
        // saying so in a snack bar.
        w.browserWorks = false;
        const QString address = pageUrl(w.backend, "missing");
        UrlPreviewCard *card = w.card(address);
        QVERIFY(CardWorld::settled(card));
        QCOMPARE(card->state(), UrlPreviewCard::State::plainLink);
        QCOMPARE(textOf(card, "plainLink"), address);
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(w.copied, QStringList{address});
        SnackBarHost *host = SnackBarHost::of(&w.window);
        QVERIFY(host && host->current());
        QCOMPARE(host->current()->text(), QString("Unable to open link. Copied instead."));
    }

    void twoCardsOfOneAddressMakeOneRequest()
    {
        CardWorld w;
        UrlPreviewCard *first = w.card(pageUrl(w.backend, "article"));
        // Created before the event loop runs again, so the first card's request cannot have been
        // answered yet. The two cards must share that one request, not merely a stored result.
        UrlPreviewCard *second = w.card(pageUrl(w.backend, "article"));
        QVERIFY(CardWorld::settled(first) && CardWorld::settled(second));
        QCOMPARE(w.backend.countOf("GET", "/pages/article"), 1);
        // The cards' pictures finish loading before the loader goes away with the world.
        QTRY_VERIFY(std::ranges::none_of(w.window.findChildren<RemoteImage *>(),
                                         [](RemoteImage *i) { return i->state() == RemoteImage::State::loading; }));
    }

    void brokenPicturesShowTheBrokenBoxOrNothing()
    {
        CardWorld w;
        auto *broken = new RemoteImage(&w.images, imageUrl(w.backend, "broken.png"), MediaOrigin::web, &w.window);
        auto *hidden = new RemoteImage(&w.images, imageUrl(w.backend, "huge.png"), MediaOrigin::web, &w.window);
        // Both pictures fail, and this switch is the only difference in how they are set up: one
        // keeps its place on screen, the other disappears.
        hidden->setHideOnFailure(true);
        w.column->addWidget(broken);
        w.column->addWidget(hidden);
        // Shown explicitly, so that being invisible at the end comes from the failure and not from
        // never having been shown.
        hidden->show();
        QVERIFY(QTest::qWaitFor([&] {
            return broken->state() == RemoteImage::State::failed && hidden->state() == RemoteImage::State::failed;
        }, 5000));
        QVERIFY(broken->isVisible());
        QVERIFY(!hidden->isVisible());
        // Without a loader the widget is already failed when its constructor returns; no event
        // loop runs before the check.
        QVERIFY(RemoteImage(nullptr, "x", MediaOrigin::web).state() == RemoteImage::State::failed);
    }
};

QTEST_MAIN(TstUrlPreviewCard)
#include "tst_url_preview_card.moc"
