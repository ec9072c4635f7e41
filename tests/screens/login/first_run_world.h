#pragma once

#include "screenshots.h"

// What the first-run tests share: a controller over fakes on the stand-in with the program's
// services and a scope (see the app tests' world), the documents host and stateful teams on the
// same stand-in, and a window to show pages in.

#include "../../app/app_world.h"
#include "stand_in_legal.h"
#include "stand_in_teams.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/legal_web_view_modal.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace quorvel::test {

inline Timings firstRunTimings()
{
    Timings t = controllerTimings();
    t.snackBar = std::chrono::seconds(30);
    return t;
}

class FirstRunWorld : public AppWorld {
public:
    StandInLegal legal{backend()};
    ScopedDocumentsBase documents{legal.documentsBase()};
    std::unique_ptr<QWidget> window;

    explicit FirstRunWorld(std::unique_ptr<GoogleSignIn> google = nullptr)
        : AppWorld(std::move(google))
    {
        Timings::set(firstRunTimings());
    }
    ~FirstRunWorld()
    {
        window.reset();
        controller.reset();
    }

    // Teams with state and a per-member account sync on the stand-in, made on first use.
    StandInTeams &teams()
    {
        if (!teams_)
            teams_ = std::make_unique<StandInTeams>(backend());
        return *teams_;
    }

    AppController &restored()
    {
        make();
        controller->restoreLocalState();
        return *controller;
    }

    // Shows `page` alone in a fresh window of the given size; the window owns it.
    template<typename Page>
    Page *show(Page *page, QSize size = QSize(480, 820))
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the window was not shown");
        return page;
    }

    int requestsTo(const QByteArray &method, const QString &path) const { return auth.backend.countOf(method, path); }
    int accountRequests() const
    {
        return requestsTo("POST", QStringLiteral("/auth/login")) + requestsTo("POST", QStringLiteral("/auth/register"));
    }
    int teamRequests() const
    {
        return requestsTo("POST", QStringLiteral("/api/teams/join"))
            + requestsTo("POST", QStringLiteral("/api/teams/create"));
    }

    // The terms page open over the window, or nullptr.
    BottomSheet *legalSheet() const
    {
        return window ? window->findChild<BottomSheet *>(QStringLiteral("legalSheet")) : nullptr;
    }
    // Waits for the terms page, then answers with the named button ("legalAccept", "legalDecline", ...).
    bool answerTerms(const char *buttonName, bool waitForDocument = true)
    {
        if (!QTest::qWaitFor([this] { return legalSheet() != nullptr; }, 3000))
            return false;
        QPointer<BottomSheet> sheet = legalSheet();
        auto *modal = sheet->findChild<LegalWebViewModal *>();
        if (waitForDocument && !QTest::qWaitFor([modal] { return !modal->isLoading(); }, 3000))
            return false;
        auto *button = sheet->findChild<QAbstractButton *>(QString::fromLatin1(buttonName));
        if (!button)
            return false;
        button->click();
        return QTest::qWaitFor([sheet] { return !sheet; }, 3000);
    }

private:
    std::unique_ptr<StandInTeams> teams_;
};

template<typename T>
T *child(QWidget *root, const char *name)
{
    auto *found = root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        throw std::runtime_error(std::string("no child named ") + name);
    return found;
}

inline bool saveShot(QWidget *widget, const QString &name)
{
    return saveScreenshot(widget, QStringLiteral("first-run-screens"), name);
}

} // namespace quorvel::test
