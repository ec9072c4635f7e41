#pragma once

#include "models/chat_models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace quorvel {

class AppController;
class BottomSheet;

// What a quick view works with: the app state, and the way to the scouting form (the navigator's
// request, which this floor cannot reach itself).
struct QuickViewContext {
    QPointer<AppController> controller;
    std::function<void(std::optional<QString> teamNumber, std::optional<QString> matchNumber, bool isPit)>
        openScoutingForm;
};

// The frame the quick views share: header, divider, scrolling content, optional footer. The
// content is built again whenever the app state changes, so a report that a sync brings in while
// the sheet is open shows at once.
class QuickViewSheet : public QWidget {
    Q_OBJECT
public:
    const ChatEmbed &embed() const { return embed_; }
    void rebuild();

protected:
    QuickViewSheet(QuickViewContext context, ChatEmbed embed, QWidget *parent);
    virtual void build(QVBoxLayout *header, QVBoxLayout *content, QVBoxLayout *footer) = 0;
    // Closes the sheet, then asks for the scouting form.
    void closeAndOpenScouting(std::optional<QString> teamNumber, std::optional<QString> matchNumber, bool isPit);
    AppController *controller() const;

private:
    QuickViewContext context_;
    ChatEmbed embed_;
    QWidget *body_ = nullptr;
};

// A shared match or pit report: the snapshot, the device's own copy when it has one, and
// "Open in Scouting".
class ReportQuickViewSheet : public QuickViewSheet {
    Q_OBJECT
public:
    ReportQuickViewSheet(QuickViewContext context, ChatEmbed embed, QWidget *parent = nullptr);

protected:
    void build(QVBoxLayout *header, QVBoxLayout *content, QVBoxLayout *footer) override;
};

// A shared event: its details when the device knows it, and a drive-team reminder to save.
class EventQuickViewSheet : public QuickViewSheet {
    Q_OBJECT
public:
    EventQuickViewSheet(QuickViewContext context, ChatEmbed embed, QWidget *parent = nullptr);
    std::optional<int> selectedLeadMinutes() const { return leadMinutes_; }

protected:
    void build(QVBoxLayout *header, QVBoxLayout *content, QVBoxLayout *footer) override;

private:
    QCoro::Task<void> saveReminder(int minutes);
    std::optional<int> leadMinutes_;
};

// A shared team: its details when the device knows it, and this device's reports on it.
class TeamRefQuickViewSheet : public QuickViewSheet {
    Q_OBJECT
public:
    TeamRefQuickViewSheet(QuickViewContext context, ChatEmbed embed, QWidget *parent = nullptr);

protected:
    void build(QVBoxLayout *header, QVBoxLayout *content, QVBoxLayout *footer) override;
};

// Each opens its sheet over `context`'s window and returns at once.
BottomSheet *showReportQuickView(QWidget *context, QuickViewContext quickView, const ChatEmbed &embed);
BottomSheet *showEventQuickView(QWidget *context, QuickViewContext quickView, const ChatEmbed &embed);
BottomSheet *showTeamRefQuickView(QWidget *context, QuickViewContext quickView, const ChatEmbed &embed);

} // namespace quorvel
