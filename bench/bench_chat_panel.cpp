// Figures for the message panel, offscreen, on the test stand-in:
//  - the panel of a 200-message conversation (the cache's cap; 50 messages with addresses whose
//    previews were fetched before, 30 with embed cards) built and drawn once (goal: under 200 ms);
//  - 2,000 messages arriving one by one over the socket in the open conversation, the panel's
//    update of each, from the service's notification to the list drawn again (goal: each under
//    16 ms; the mean, the 99th percentile and the slowest are reported);
//  - one scroll step of 40 pixels up and back (goal: under 16 ms).
#include "../tests/screens/chat/chat_panel_world.h"

#include "backend_sim/chat_socket.h"
#include "logic/chat_format.h"
#include "services/remote_image_loader.h"
#include "services/url_preview_service.h"
#include "stand_in_pages.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"

#include <QApplication>
#include <algorithm>
#include <vector>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QJsonObject messageJson(int i, const DateTime &at, const QString &page = QString())
{
    QString text = QStringLiteral("Message %1 about the next match, the climb and the intake.").arg(i);
    if (i % 4 == 0 && !page.isEmpty()) // 50 of 200
        text += QStringLiteral(" ") + page + QStringLiteral("?n=%1").arg(i);
    QJsonObject m = StandInChat::message(QStringLiteral("m%1").arg(i), "c1", at.toUtc().toIsoString(), text,
                                         i % 3 ? "u2" : "u1");
    if (i % 7 == 1 && i <= 210) { // 30 of 200
        m.insert("embeds", QJsonArray{QJsonObject{{"object_type", "team_ref"},
                                                  {"object_id", QString::number(1000 + i)},
                                                  {"snapshot", QJsonObject{{"title", QStringLiteral("Team %1").arg(1000 + i)}}},
                                                  {"display_order", 0}}});
    }
    return m;
}

QJsonArray benchHistory(int count, const QString &page)
{
    QJsonArray list;
    const DateTime start = *DateTime::parse(StandInChat::at(0));
    for (int i = 1; i <= count; ++i)
        list.append(messageJson(i, start.addMicros(qint64(i) * 20'000'000), page));
    return list;
}

// The conversation's 200 messages cached, their 50 link previews fetched once (warm).
struct BenchWorld : ChatPanelWorld {
    const AddressPolicy policy = AddressPolicy::admittingForTests({QHostAddress(QHostAddress::LocalHost)});
    UrlPreviewService previews{policy};
    RemoteImageLoader images{policy};

    BenchWorld()
    {
        installStandInPages(backend());
        linkPreviews = &previews;
        chatImages = &images;
        const QJsonArray messages = benchHistory(200, pageUrl(backend(), "article"));
        for (const QJsonValue &m : messages)
            for (const QString &address : extractUrls(m.toObject().value("content").toString()))
                runTask(previews.fetch(address));
        chat.setHistory("c1", messages);
        runTask(chatService.loadMessages(chatService.sessionNow(), "c1"));
        while (chatService.getMessages("c1").size() < 200)
            runTask(chatService.loadMessages(chatService.sessionNow(), "c1", chatService.getMessages("c1").first().id));
        chatService.setActiveConversationId(QStringLiteral("c1"));
    }
    MessageViewPanel *build()
    {
        window = std::make_unique<QWidget>();
        window->resize(480, 800);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new MessageViewPanel(scope(), "c1", {}, window.get());
        layout->addWidget(panel);
        window->show();
        window->grab(); // drawn once
        return panel;
    }
};

void BM_PanelBuild200(benchmark::State &state)
{
    BenchWorld world;
    int built = 0;
    for (auto _ : state) {
        world.build();
        built = world.panel->messageList()->builtCount();
        state.PauseTiming();
        delete world.panel.data();
        world.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["messages"] = double(world.chatService.getMessages("c1").size());
    state.counters["rows_built"] = built;
}
BENCHMARK(BM_PanelBuild200)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MessagesArriving2000(benchmark::State &state)
{
    BenchWorld world;
    world.chatService.connectSocket(world.chatService.sessionNow());
    if (!waitUntil([&] { return world.chatService.isConnected(); }, 5000)) {
        state.SkipWithError("no socket");
        return;
    }
    // An update: from the service's notification, through the panel's redraw (its listener runs
    // between these two), to the list drawn again.
    QElapsedTimer timer;
    qint64 lastNs = 0;
    QObject guard;
    QObject::connect(&world.chatService, &ChatService::changed, &guard, [&] { timer.start(); });
    MessageViewPanel *panel = world.build();
    std::vector<qint64> all;
    qint64 redrawNs = 0;
    double redrawTotal = 0;
    QObject::connect(&world.chatService, &ChatService::changed, &guard, [&] {
        redrawNs = timer.nsecsElapsed();
        // What moved: the list (the header and the compose bar stay as they were).
        panel->messageList()->viewport()->repaint();
        lastNs = timer.nsecsElapsed();
    });
    const DateTime start = DateTime::parse(StandInChat::at(0))->addMicros(qint64(10'000) * 1'000'000);
    int i = 1000;
    qint64 worst = 0;
    double total = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("m%1").arg(++i);
        lastNs = 0;
        world.backend().chatSocket().sendToAll("MESSAGE_NEW", messageJson(i, start.addMicros(qint64(i) * 20'000'000)));
        while (panel->rows().isEmpty() || panel->rows().first().message.id != id)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(lastNs) / 1e9);
        worst = std::max(worst, lastNs);
        total += double(lastNs);
        redrawTotal += double(redrawNs);
        all.push_back(lastNs);
    }
    std::sort(all.begin(), all.end());
    if (!all.empty())
        state.counters["p99_ms"] = double(all[all.size() * 99 / 100]) / 1e6;
    state.counters["mean_redraw_ms"] = redrawTotal / 1e6 / std::max(1, i - 1000);
    state.counters["messages"] = double(i - 1000);
    state.counters["worst_ms"] = double(worst) / 1e6;
    state.counters["mean_ms"] = total / 1e6 / std::max(1, i - 1000);
    state.counters["rows_built"] = panel->messageList()->builtCount();
    world.chatService.disconnectSocket();
}
BENCHMARK(BM_MessagesArriving2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

void BM_ScrollStep(benchmark::State &state)
{
    BenchWorld world;
    MessageViewPanel *panel = world.build();
    MessageListView *list = panel->messageList();
    double offset = 0;
    double step = 40;
    for (auto _ : state) {
        if (offset + step > list->maxOffset() || offset + step < 0)
            step = -step;
        offset += step;
        list->setOffset(offset);
        world.window->repaint(); // drawn
    }
    state.counters["rows_built"] = list->builtCount();
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app, AppTheme::buildLight(false, false, seedColorForIndex(0)));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
