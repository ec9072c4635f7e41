// Figures for the live chat (issue 21), side by side in one run:
//  - 10,000 MESSAGE_NEW frames over 50 conversations of 200 cached messages (decode, insert,
//    counters, changed()): under 1 ms a frame;
//  - reading 1,000 messages with 3 embeds each: under 20 ms;
//  - the ping recount over 200 conversations x 200 cached x 50 unread with 5 keys: under 16 ms.
// The service runs over the in-process stand-in backend only to load its conversation list.
#include "run_task.h"
#include "services/chat_connection.h"
#include "services/chat_service.h"
#include "stand_in_chat.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QJsonDocument>
#include <benchmark/benchmark.h>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Measures how the chat service takes in live messages, how fast message JSON is read, and what a
// change of mention keys costs. Messages are built as JSON, written out as frame text, decoded
// again and handed to the service by emitting its connection's frameReceived signal, so no socket
// is opened. Loaded prepares the service for two of the benchmarks: it loads the conversation list
// first and then feeds the cached messages through that same path. The reading benchmark needs no
// service and works on a prepared body.
QString stamp(qint64 seconds)
{
    return DateTime::fromMicros(1767225600000000LL + seconds * 1000000, true).toIsoString();
}

// Three embeds with different snapshot fields. The first leaves out display_order, so reading also
// meets an embed without one.
QJsonArray threeEmbeds(int i)
{
    QJsonArray embeds;
    embeds.append(QJsonObject{{"object_type", "quoted_message"}, {"object_id", QString::number(i)},
                              {"snapshot", QJsonObject{{"title", "Reply: earlier"}, {"author_id", "u2"}}}});
    embeds.append(QJsonObject{{"object_type", "team_ref"}, {"object_id", "254"},
                              {"snapshot", QJsonObject{{"title", "Team 254"}}}, {"display_order", 1}});
    embeds.append(QJsonObject{{"object_type", "image"}, {"object_id", "img"},
                              {"snapshot", QJsonObject{{"url", "https://cdn.example.org/a.png"}, {"size_bytes", 1200}}},
                              {"display_order", 2}});
    return embeds;
}

// The index sets both the id and the time, so a higher index is a later message. It is padded to
// six digits: index 7 in c3 gives c3-m000007, one second after index 6.
QJsonObject message(const QString &conversationId, int i, const QString &content)
{
    return QJsonObject{{"id", QStringLiteral("%1-m%2").arg(conversationId).arg(i, 6, 10, QLatin1Char('0'))},
                       {"conversation_id", conversationId},
                       {"author_id", i % 3 == 0 ? "u1" : "u2"},
                       {"content", content},
                       {"created_at", stamp(i)}};
}

QString frameText(const QJsonObject &d)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"op", "MESSAGE_NEW"}, {"d", d}}).toJson(QJsonDocument::Compact));
}

// A member with `conversations` conversations (each with `unread` unread) and `cached` messages
// cached in each.
struct Loaded {
    ChatWorld world;
    Loaded(int conversations, int cached, int unread)
    {
        QJsonArray list;
        for (int c = 0; c < conversations; ++c) {
            QJsonObject conversation = StandInChat::conversation(QStringLiteral("c%1").arg(c), stamp(0));
            conversation.insert("unread_count", unread);
            list.append(conversation);
        }
        // The backend needs the list before loadConversations() asks for it, and the messages are
        // fed only once the service has its conversations.
        world.chat.setConversations(list);
        runTask(world.service.loadConversations(world.service.sessionNow()));
        // Every seventh message mentions @ann: of 200 cached these are 0, 7 and so on up to 196,
        // 29 in all. For 200 conversations this feeds 40,000 messages, before any timing starts.
        for (int c = 0; c < conversations; ++c)
            for (int i = 0; i < cached; ++i)
                feed(message(QStringLiteral("c%1").arg(c), i, i % 7 == 0 ? "hey @ann look" : "plain words here"));
    }
    // Goes through text and decodeChatFrame() rather than passing the object on, so the cache is
    // filled the way the timed frames arrive.
    void feed(const QJsonObject &d)
    {
        const std::optional<ChatFrame> frame = decodeChatFrame(frameText(d));
        Q_EMIT world.service.connection().frameReceived(frame->op, frame->d);
    }
};

void BM_MessageNewFrames(benchmark::State &state)
{
    Loaded loaded(50, 200, 0);
    QStringList frames;
    // Far above the cached indices 0 to 199 and never reset between iterations, so no id comes
    // twice and each new message is later than the cached ones.
    int next = 1000000;
    for (auto _ : state) {
        // Building the texts is kept out of the figure; only decoding and the service's handling
        // are timed.
        state.PauseTiming();
        frames.clear();
        // The frames go round the 50 conversations, so each gets 200 per iteration.
        for (int f = 0; f < 10000; ++f)
            frames.append(frameText(message(QStringLiteral("c%1").arg(f % 50), next++, "a new message @ann")));
        state.ResumeTiming();
        for (const QString &text : std::as_const(frames)) {
            const std::optional<ChatFrame> frame = decodeChatFrame(text);
            Q_EMIT loaded.world.service.connection().frameReceived(frame->op, frame->d);
        }
    }
    state.counters["frames"] = 10000;
    // A rate turned over gives seconds per frame, printed with a unit suffix: 30,000 frames in 6
    // seconds is 0.0002 s, shown as 200u.
    state.counters["us_per_frame"] =
        benchmark::Counter(10000.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_MessageNewFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadMessagesWithThreeEmbeds(benchmark::State &state)
{
    QJsonArray list;
    for (int i = 0; i < 1000; ++i) {
        QJsonObject m = message("c0", i, "with attachments");
        m.insert("embeds", threeEmbeds(i));
        list.append(m);
    }
    // Written out once, before the loop. Each iteration parses these bytes afresh, so the JSON
    // parsing is part of the figure as well as fromJson().
    const QByteArray body = QJsonDocument(QJsonObject{{"messages", list}}).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        QList<ChatMessage> read;
        read.reserve(1000);
        for (const QJsonValue &v : QJsonDocument::fromJson(body).object().value("messages").toArray())
            read.append(ChatMessage::fromJson(v.toObject()));
        // Keeps the compiler from dropping a list that nothing else uses.
        benchmark::DoNotOptimize(read);
    }
    state.counters["messages"] = 1000;
}
BENCHMARK(BM_ReadMessagesWithThreeEmbeds)->Unit(benchmark::kMillisecond);

void BM_PingRecount(benchmark::State &state)
{
    Loaded loaded(200, 200, 50);
    // The two lists differ only in their last key. Taking them in turn makes each call a real
    // change of keys; the same list twice would not be one.
    const QStringList a{"ann", "ann lee", "annie", "a.lee", "scout-1"};
    const QStringList b{"ann", "ann lee", "annie", "a.lee", "scout-2"};
    bool flip = false;
    for (auto _ : state) {
        loaded.world.service.setMentionKeys((flip = !flip) ? a : b); // each change recounts every conversation
    }
    state.counters["conversations"] = 200;
}
BENCHMARK(BM_PingRecount)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Created before the benchmarks because the service's tasks and signals rely on Qt's
    // application object.
    QCoreApplication app(argc, argv);
    // Turns off the quorvel log categories, so writing log lines does not count in the timings.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
