// Pictures and previews of the chat's media against a running dev backend, for a person to look
// at: one member uploads a picture through the chat service, a teammate's device shows it (the
// production address policy), a link preview card and the quick views. Not a test; run by hand:
//   QUORVEL_BACKEND=http://127.0.0.1:<port> QT_QPA_PLATFORM=offscreen shots_chat_media <out dir>
#include "../core/tst_app_controller_world.h"
#include "base/api_config.h"
#include "fake_secure_storage.h"
#include "run_task.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/device_key_service.h"
#include "services/oac_service.h"
#include "services/remote_image_loader.h"
#include "services/sync_service.h"
#include "services/url_preview_service.h"
#include "stand_in_pages.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/chat/chat_quick_views.h"
#include "widgets/chat/remote_image.h"
#include "widgets/chat/url_preview_card.h"
#include "widgets/kit/bottom_sheet.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One device with its own storage, keys and session, so two of them in one process act as separate
// users. The order of the fields matters: each service takes references to those declared before
// it, and destruction runs the other way round.
struct Member {
    FakeSecureStorage storage;
    DeviceKeyService keys{storage};
    OacService oac{storage, keys};
    AuthService auth{storage, oac};
    SyncService sync{auth};
    ChatService chat{auth};
};

// Gives the exit code back so that main can report and leave in a single return statement.
int fail(const char *what)
{
    std::fprintf(stderr, "shots_chat_media: %s\n", what);
    return 1;
}

// Handles only the events already pending and does not wait for loads or animations; callers wait
// first for whatever the picture should contain.
bool save(QWidget *widget, const QString &dir, const QString &name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots/i22-media");
    QDir().mkpath(out);
    AppTheme::apply(app, AppTheme::buildLight(false, false, seedColorForIndex(0)));
    // The base address is set before any Member exists, so all their requests go to this backend.
    // A refused address ends the run here.
    if (!ApiConfig::setBase(QUrl(qEnvironmentVariable("QUORVEL_BACKEND", QStringLiteral("http://127.0.0.1:8787")))))
        return fail("the backend address is not allowed");

    // Two teammates on the dev backend; Ann uploads a picture, Bo's device shows it.
    Member ann, bo;
    // The time in milliseconds makes the e-mail addresses new on each run, so the program can be
    // repeated against a backend that still has the earlier accounts.
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    if (runTask(ann.auth.registerAccount("ann" + stamp + "@example.org", "long enough password")).type
            != AuthResultType::success
        || runTask(bo.auth.registerAccount("bo" + stamp + "@example.org", "long enough password")).type
            != AuthResultType::success)
        return fail("registration failed");
    // Ann creates the team and Bo joins with the team_code from the answer. That answer is read
    // only after success was checked, as the || stops at the first failure.
    const TeamActionResponse team = runTask(ann.sync.createTeam(ann.auth.sessionWork(), "Media Bots", "9043", "Ann"));
    if (!team.success
        || !runTask(bo.sync.joinTeam(bo.auth.sessionWork(), team.team->value("team_code").toString(), "Bo")).success)
        return fail("team set-up failed");
    // Loads Ann's conversations to learn the id of the team's chat; the first in the list is taken
    // as that chat.
    runTask(ann.chat.loadConversations(ann.chat.sessionNow()));
    if (ann.chat.conversations().isEmpty())
        return fail("no team conversation");
    const QString teamChat = ann.chat.conversations().constFirst().id;
    QTemporaryDir dir;
    // A blue picture with a centred yellow bar of 480 by 60 pixels: 80 pixels are left on either
    // side and 150 above and below. Cropping or stretching is therefore easy to see.
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(QColor(20, 90, 160));
    for (int y = 150; y < 210; ++y)
        for (int x = 80; x < 560; ++x)
            picture.setPixelColor(x, y, QColor(250, 190, 40));
    const QString path = dir.filePath("robot.png");
    picture.save(path, "PNG");
    const ChatUploadResult uploaded = runTask(ann.chat.uploadMediaAttachment(
        ann.chat.sessionNow(), teamChat, ChatPickedFile{path, "robot.png"}, ChatMediaKind::image));
    // Both are checked because the embed is dereferenced when the message is sent; without an
    // error text the report says "no embed".
    if (uploaded.failed() || !uploaded.embed)
        return fail(qPrintable("upload failed: " + uploaded.error.value_or("no embed")));
    // The upload only yields an embed; sending it in a message is what brings it to the chat. Bo
    // then loads the messages through his own service, so the address shown below is the one his
    // device received, not Ann's local copy.
    runTask(ann.chat.sendMessage(ann.chat.sessionNow(), teamChat, {*uploaded.embed}, QString("Our robot, week 3")));
    runTask(bo.chat.loadMessages(bo.chat.sessionNow(), teamChat));
    const QList<ChatMessage> received = bo.chat.getMessages(teamChat);
    if (received.isEmpty() || received.constLast().embeds.isEmpty())
        return fail("the message did not arrive");
    const QString mediaUrl = received.constLast().embeds.constFirst().mediaUrl().value_or(QString());
    std::printf("uploaded: %s\n", qPrintable(mediaUrl));

    RemoteImageLoader images; // the production policy: only the backend's own files are trusted
    QWidget window;
    window.resize(420, 560);
    auto *column = new QVBoxLayout(&window);
    auto *caption = new QLabel(QStringLiteral("Bo sees Ann's upload:"), &window);
    column->addWidget(caption);
    auto *shown = new RemoteImage(&images, mediaUrl, MediaOrigin::embed, &window);
    shown->setTopCornerRadius(8);
    column->addWidget(shown);

    // Link previews come from a page on an in-process stand-in, admitted for this run only.
    StandInBackend pages;
    if (!pages.start())
        return fail("the page stand-in did not start");
    installStandInPages(pages);
    const AddressPolicy local = AddressPolicy::admittingForTests({QHostAddress(QHostAddress::LocalHost)});
    UrlPreviewService previews(local);
    RemoteImageLoader pageImages(local);
    column->addWidget(new UrlPreviewCard(&previews, &pageImages, pageUrl(pages, "article"), LinkActions(), &window));
    // The second card asks for the page named "missing", to set it beside the one that has an
    // article.
    column->addWidget(new UrlPreviewCard(&previews, &pageImages, pageUrl(pages, "missing"), LinkActions(), &window));
    // The suffix turns the uploaded picture's address into one nothing was uploaded to, which
    // pictures the failed look next to the loaded one.
    auto *broken = new RemoteImage(&images, mediaUrl + "-gone", MediaOrigin::embed, &window);
    broken->setFixedHeight(60);
    column->addWidget(broken);
    column->addStretch(1);
    window.show();
    (void)QTest::qWaitFor([&] { return shown->state() != RemoteImage::State::loading; }, 10000);
    // The wait above follows only Bo's picture; this extra time is for the preview cards and the
    // broken picture, whose states are not watched.
    QTest::qWait(800);
    bool ok = save(&window, out, "media_and_previews");

    // The quick views over a controller holding a report, an event and a team.
    ControllerWorld world;
    // The report, the pit report and the event are written to the store before restoreLocalState()
    // runs, since that call is what brings stored state into the controller. Storing them
    // afterwards would leave the quick views without them.
    ScoutingReport report = matchReport("r1");
    report.autoFuelScored = 6;
    report.teleopFuelScored = 14;
    report.autoSuccessful = true;
    report.defenseRating = 3.5;
    report.driverSkillRating = 4;
    report.disabled = true;
    report.notes = "Tipped once in teleop, recovered.";
    report.scoutName = "Ann";
    EventData event;
    event.eventCode = "2025abc";
    event.name = "Sample Regional";
    event.location = "Springfield, IL";
    event.venue = "State Fair Arena";
    event.startDate = *DateTime::fromFields(2025, 3, 5, 9, 0, 0, 0, false);
    event.endDate = *DateTime::fromFields(2025, 3, 7, 9, 0, 0, 0, false);
    world.storeJson("scoutingReports", QJsonArray{report.toJson()});
    world.storeJson("pitReports", QJsonArray{pitReport("p1").toJson()});
    world.storeJson("events", QJsonArray{event.toJson()});
    world.prefs.setString("selectedEventCode", "2025abc");
    world.make().restoreLocalState();
    const QuickViewContext context{world.controller.get(), {}};
    QWidget host;
    host.resize(480, 860);
    host.show();
    // The embed names the stored report by its id, "r1", and also carries a small snapshot of its
    // own, as a chat message would.
    ChatEmbed reportEmbed;
    reportEmbed.objectType = "match_report";
    reportEmbed.objectId = "r1";
    reportEmbed.snapshot = QJsonObject{{"teamNumber", "254"}, {"matchNumber", 12}, {"score", "57"}};
    BottomSheet *sheet = showReportQuickView(&host, context, reportEmbed);
    QTest::qWait(400);
    // save() stands to the left of && so that it runs even when an earlier picture failed; the
    // other way round, one failure would skip all later pictures.
    ok = save(&host, out, "report_quick_view") && ok;
    // The sheet is dismissed and given 400 ms to close, so that it does not show in the next
    // picture of the same host.
    sheet->dismiss();
    QTest::qWait(400);
    ChatEmbed eventEmbed;
    eventEmbed.objectType = "event";
    eventEmbed.objectId = "2025abc";
    eventEmbed.snapshot = QJsonObject{{"name", "Sample Regional"}, {"dateRange", "Mar 5 - Mar 7"}};
    sheet = showEventQuickView(&host, context, eventEmbed);
    QTest::qWait(400);
    ok = save(&host, out, "event_quick_view") && ok;
    sheet->dismiss();
    QTest::qWait(400);
    ChatEmbed teamEmbed;
    teamEmbed.objectType = "team_ref";
    teamEmbed.objectId = "1678";
    teamEmbed.snapshot = QJsonObject{{"nickname", "Citrus Circuits"}};
    // The returned sheet is not kept, because this is the last picture and nothing has to be
    // cleared from the host after it.
    showTeamRefQuickView(&host, context, teamEmbed);
    QTest::qWait(400);
    ok = save(&host, out, "team_quick_view") && ok;
    // Exit code 0 needs every picture written and Bo's copy of the upload really loaded. The
    // preview cards and the broken picture do not count, so their look is left to the person
    // viewing.
    return ok && shown->state() == RemoteImage::State::loaded ? 0 : 1;
}
