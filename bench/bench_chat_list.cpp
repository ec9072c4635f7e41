// The chat page's conversation list, offscreen: the list handed new conversations and drawn (a
// rebuild, as every chat notification causes), the first build of the panel, and one scroll
// step, for 50, 500 and 2,000 conversations side by side against one 60 Hz frame. Rows are made
// only for the screen, so the cost should hardly grow with the list.
#include "offscreen_main.h"
#include "models/chat_models.h"
#include "screens/chat/conversation_list_panel.h"
#include "screens/chat/conversation_list_view.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr QSize kPanelSize(300, 720);

QList<ChatConversation> conversations(int n, int round = 0)
{
    const DateTime now = DateTime::fromMicros(1767225600000000LL, true);
    static const char *kinds[] = {"team_chat", "direct_message", "group_chat", "match_thread"};
    QList<ChatConversation> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        ChatConversation c;
        c.id = QStringLiteral("conv-%1").arg(i);
        c.kind = QString::fromLatin1(kinds[i % 4]);
        c.title = QStringLiteral("Conversation number %1 with a longer title").arg(i);
        c.createdAt = now.addSecs(-86400 - i);
        c.unreadCount = (i + round) % 5 == 0 ? 3 : 0;
        c.pingCount = (i + round) % 7 == 0 ? 1 : 0;
        ChatMessage m;
        m.id = QStringLiteral("m-%1").arg(i);
        m.conversationId = c.id;
        m.authorId = QStringLiteral("u2");
        m.content = QStringLiteral("Round %1: the last message of conversation %2, long enough to be cut").arg(round).arg(i);
        m.createdAt = now.addSecs(-60 * i);
        c.lastMessage = m;
        list.append(c);
    }
    return list;
}

std::unique_ptr<ConversationListPanel> shownPanel(const QList<ChatConversation> &list)
{
    auto panel = std::make_unique<ConversationListPanel>();
    panel->resize(kPanelSize);
    panel->show();
    panel->setConversations(list, std::nullopt);
    QCoreApplication::processEvents();
    return panel;
}

void report(benchmark::State &state)
{
    state.counters["frame_ms"] = kFrameMs;
    state.counters["conversations"] = double(state.range(0));
}

// New data for the whole list (counts and last messages changed), then the panel drawn.
void BM_ChatList_Rebuild(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QList<ChatConversation> rounds[2] = {conversations(n, 0), conversations(n, 1)};
    auto panel = shownPanel(rounds[0]);
    QImage target(kPanelSize, QImage::Format_ARGB32_Premultiplied);
    int round = 0;
    for (auto _ : state) {
        round ^= 1;
        panel->setConversations(rounds[round], QStringLiteral("conv-3"));
        panel->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["tiles_made"] = panel->listView()->tilesMade();
    report(state);
}

// The panel made, filled and drawn for the first time.
void BM_ChatList_FirstBuild(benchmark::State &state)
{
    const QList<ChatConversation> list = conversations(int(state.range(0)));
    QImage target(kPanelSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto panel = shownPanel(list);
        panel->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    report(state);
}

// One row further down (wrapping at the end), drawn.
void BM_ChatList_ScrollStep(benchmark::State &state)
{
    auto panel = shownPanel(conversations(int(state.range(0))));
    QScrollBar *bar = panel->listView()->verticalScrollBar();
    QImage target(kPanelSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + 73);
        panel->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    report(state);
}

BENCHMARK(BM_ChatList_Rebuild)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatList_FirstBuild)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatList_ScrollStep)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runOffscreenBenchmarks(argc, argv); }
