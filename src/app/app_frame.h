#pragma once

#include "app/app_services.h"
#include "theme/color_scheme.h"

#include <QPointer>
#include <QRgb>
#include <QWidget>
#include <optional>

namespace quorvel {

class AppController;
class AppScope;
class SnackBar;
class SnackBarHost;

// The application frame: puts the controller in an AppScope above every screen, applies the
// member's appearance settings, and shows the first page: the update-required page while the
// server refuses this client, the onboarding page until onboarding is complete, else the shell.
// It follows the controller and the sign-in service; the page is replaced only when the kind of
// page changes, and the theme only when one of its inputs changes. The services are handed down
// to the pages through the scope.
class AppFrame : public QWidget {
    Q_OBJECT
public:
    enum class Page { none, updateRequired, onboarding, shell };
    Q_ENUM(Page)

    AppFrame(AppController &controller, const AppServices &services, QWidget *parent = nullptr);
    ~AppFrame() override;

    AppController &controller() const;
    AppScope *scope() const { return scope_; }
    Page page() const { return page_; }
    QWidget *pageWidget() const;
    SnackBarHost *snackBars() const { return snackBars_; }

    // What the theme applied last was built from.
    QRgb seedColor() const { return applied_ ? applied_->seed : 0; }
    Brightness brightness() const { return applied_ ? applied_->brightness : Brightness::light; }

    static QString title() { return QStringLiteral("Quorvel"); }
    static QString unsavedSignInText()
    {
        return QStringLiteral("Your sign-in could not be saved to the system keyring. You will need to sign in "
                              "again after a restart.");
    }

public Q_SLOTS:
    void rebuild();

Q_SIGNALS:
    void pageChanged(quorvel::AppFrame::Page page);

private:
    struct ThemeInputs {
        Brightness brightness = Brightness::light;
        QRgb seed = 0;
        bool compact = false;
        bool highContrast = false;
        bool operator==(const ThemeInputs &) const = default;
    };

    void applyTheme();
    void showFirstPage();
    Page wantedPage() const;
    QWidget *makePage(Page page);
    // A secret now lives in memory only, or no longer does.
    void followUnsavedSecrets(bool unsaved);

    QPointer<AppController> controller_;
    AppScope *scope_ = nullptr;
    SnackBarHost *snackBars_ = nullptr;
    Page page_ = Page::none;
    std::optional<ThemeInputs> applied_;
    QPointer<SnackBar> unsavedNotice_;
};

} // namespace quorvel
