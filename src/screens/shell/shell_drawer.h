#pragma once

#include "models/chat_models.h"
#include "screens/shell/shell_tabs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace quorvel {

class AppController;
class AuthService;
class Drawer;

// Unread messages and pings summed over every conversation.
struct ChatBadgeCounts {
    qint64 unread = 0;
    qint64 pings = 0;
    bool shown() const { return unread >= 1 || pings >= 1; }
};
ChatBadgeCounts chatBadgeCounts(const QList<ChatConversation> &conversations);

// Signed in: a refresh token held or an offline credential verified.
bool isSignedIn(const AuthService *auth);
// The e-mail's part before the first "@" when an account is on the device and its e-mail is
// known, else the controller's user name (which may be empty).
QString resolveDisplayName(const AppController &controller, const AuthService *auth);

// What the drawer shows; two equal models draw the same drawer.
struct DrawerModel {
    QString avatarLetter;
    QString name;
    QString subtitle;
    bool signedIn = false;
    std::optional<QString> teamLine;
    bool offerSignIn = false;
    // An account is on the device (also one whose session ended): signing out erases it.
    bool offerSignOut = false;
    QList<ShellTab> tabs;
    ChatBadgeCounts chat;

    bool sameLayout(const DrawerModel &other) const;
};

DrawerModel makeDrawerModel(const AppController &controller, const AuthService *auth, const QList<ShellTab> &tabs,
                            const QList<ChatConversation> &conversations);

// The shell's navigation drawer. The drawer itself lies over the whole window, so it is made
// when first opened (the shell may have been moved into another window since it was built)
// and removed with this object.
class ShellDrawer : public QObject {
    Q_OBJECT
public:
    explicit ShellDrawer(QWidget *shell);
    ~ShellDrawer() override;

    // Refills the drawer when what it shows has changed, and marks the selected destination.
    void setModel(const DrawerModel &model, int selected);
    // Opens with the selected destination marked, also after one was chosen and not gone to (the
    // member stayed on a page that asked).
    void open();
    void close();
    // Draws the drawer anew in the current theme's colours.
    void restyle();
    Drawer *drawer() const { return drawer_; }

Q_SIGNALS:
    void destinationChosen(int index);
    void signInRequested();
    void signOutRequested();

private:
    Drawer *ensureDrawer();
    void fill();
    QWidget *buildHeader();
    void markSelected();

    QWidget *shell_;
    QPointer<Drawer> drawer_;
    DrawerModel model_;
    int selected_ = -1;
    bool filled_ = false;
};

} // namespace quorvel
