/*
 * Turns the account, the team, the tabs and the conversations into a plain model, and draws the
 * navigation drawer from that model. makeDrawerModel gathers the values; setModel compares them
 * with the last ones and either refills the drawer or only moves the mark; fill builds the header
 * and the entries anew. The model and the selected index are kept even while no drawer widget
 * exists, so a drawer made later is filled from them. What the member chooses leaves as a signal,
 * and the receiver does the switching, signing in or signing out.
 */
#include "screens/shell/shell_drawer.h"

#include "core/app_controller.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/chat_notification_dot.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/kit_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace quorvel {

namespace {

constexpr int kAvatar = 44;
constexpr int kSignedInDot = 12;

QLabel *plainLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The totals are 64-bit sums but the badge is given int: a total above INT_MAX becomes INT_MAX
// instead of wrapping to a negative number.
int clampCount(qint64 n) { return int(std::min<qint64>(n, INT_MAX)); }

} // namespace

// Two conversations with 3 unread and 1 ping, and 2 unread and no ping, give 5 and 1. An empty
// list gives zeros, for which shown() is false and no badge is set.
ChatBadgeCounts chatBadgeCounts(const QList<ChatConversation> &conversations)
{
    ChatBadgeCounts counts;
    for (const ChatConversation &c : conversations) {
        counts.unread += c.unreadCount;
        counts.pings += c.pingCount;
    }
    return counts;
}

bool isSignedIn(const AuthService *auth)
{
    return auth && (auth->refreshToken().has_value() || auth->offlineAuthorized());
}

QString resolveDisplayName(const AppController &controller, const AuthService *auth)
{
    // An e-mail without an "@" comes back whole, since the first section is then the entire text.
    if (auth && auth->holdsAccount() && auth->email())
        return auth->email()->section(QLatin1Char('@'), 0, 0);
    return controller.username();
}

bool DrawerModel::sameLayout(const DrawerModel &other) const
{
    // Tabs compare by id and order: two tabs swapped count as a change, a different label or icon
    // under the same id does not.
    const auto tabIds = [](const QList<ShellTab> &tabs) {
        QStringList ids;
        for (const ShellTab &t : tabs)
            ids.append(t.id);
        return ids;
    };
    return avatarLetter == other.avatarLetter && name == other.name && subtitle == other.subtitle
        && signedIn == other.signedIn && teamLine == other.teamLine && offerSignIn == other.offerSignIn
        && offerSignOut == other.offerSignOut && tabIds(tabs) == tabIds(other.tabs) && chat.unread == other.chat.unread
        && chat.pings == other.chat.pings;
}

DrawerModel makeDrawerModel(const AppController &controller, const AuthService *auth, const QList<ShellTab> &tabs,
                            const QList<ChatConversation> &conversations)
{
    DrawerModel model;
    model.signedIn = isSignedIn(auth);
    const QString displayName = resolveDisplayName(controller, auth);
    // An empty name is shown as "?" in the avatar and "Guest" beside it.
    model.avatarLetter = displayName.isEmpty() ? QStringLiteral("?") : displayName.left(1).toUpper();
    model.name = displayName.isEmpty() ? QStringLiteral("Guest") : displayName;
    const QString roleLabel = appRoleLabel(controller.role());
    // An account whose session ended is still that account, not a guest. A role is a role on a
    // team: a member without one has none to show.
    if (auth && auth->holdsAccount())
        model.subtitle = auth->email() ? *auth->email()
            : controller.currentTeam() ? roleLabel
                                       : QStringLiteral("No team");
    else
        model.subtitle = QStringLiteral("Guest — ") + roleLabel;
    // Without a team teamLine stays unset, and buildHeader then leaves that line out rather than
    // showing an empty one.
    if (const auto &team = controller.currentTeam())
        model.teamLine = QStringLiteral("Team ") + team->teamNumber + QStringLiteral(" – ") + team->name;
    // With no auth service the drawer offers signing in and not signing out.
    model.offerSignIn = !auth || auth->isGuest();
    model.offerSignOut = auth && auth->holdsAccount();
    model.tabs = tabs;
    model.chat = chatBadgeCounts(conversations);
    return model;
}

ShellDrawer::ShellDrawer(QWidget *shell)
    : QObject(shell)
    , shell_(shell)
{}

// drawer_ is a QPointer: if the window has already destroyed the drawer it is null here, and
// deleting null does nothing.
ShellDrawer::~ShellDrawer()
{
    // The drawer belongs to the window, which may outlive the shell.
    delete drawer_.data();
}

void ShellDrawer::setModel(const DrawerModel &model, int selected)
{
    // Compared before model_ is overwritten; afterwards the two would always match. Until the
    // first fill everything counts as changed.
    const bool changed = !filled_ || !model.sameLayout(model_);
    model_ = model;
    selected_ = selected;
    // Before the drawer is first opened the values only wait here; ensureDrawer fills the new
    // drawer from them.
    if (!drawer_)
        return;
    if (changed)
        fill();
    else
        drawer_->setCurrentIndex(selected_);
}

// The colours are written into the widgets while they are built, and a new theme leaves the model
// equal, so setModel alone would not redraw them. With no drawer yet there is nothing to do: its
// first fill reads the current theme.
void ShellDrawer::restyle()
{
    if (drawer_)
        fill();
}

void ShellDrawer::open()
{
    // Comes first, because the two calls below need a drawer in the shell's present window.
    ensureDrawer();
    markSelected();
    drawer_->openDrawer();
}

void ShellDrawer::markSelected()
{
    if (drawer_)
        drawer_->setCurrentIndex(selected_);
}

void ShellDrawer::close()
{
    if (drawer_)
        drawer_->closeDrawer();
}

Drawer *ShellDrawer::ensureDrawer()
{
    if (drawer_ && drawer_->parentWidget() == shell_->window())
        return drawer_;
    // Null on the first opening; after the shell has moved to another window this removes the
    // drawer left in the old one.
    delete drawer_.data();
    drawer_ = new Drawer(shell_);
    // Belongs to this one drawer, so each new drawer has to be connected again.
    connect(drawer_, &Drawer::destinationChosen, this, &ShellDrawer::destinationChosen);
    fill();
    return drawer_;
}

// Needs drawer_ to be set; the callers check or create it first. Everything is rebuilt from
// model_, so it can be called repeatedly.
void ShellDrawer::fill()
{
    filled_ = true;
    drawer_->setHeader(buildHeader());
    // Without this a refill would add the destinations a second time below the old ones.
    drawer_->clearItems();
    drawer_->addDivider();
    for (const ShellTab &tab : model_.tabs) {
        DrawerItem *item = drawer_->addDestination(tab.icon, tab.label, tab.selectedIcon);
        item->setObjectName(QStringLiteral("drawerTab_") + tab.id);
        if (tab.id == QLatin1String("chat") && model_.chat.shown())
            item->setIconBadge(
                new ChatNotificationDot(clampCount(model_.chat.unread), clampCount(model_.chat.pings), 14));
    }
    // Set again after the rebuild. The destinations were added in the order of model_.tabs, so the
    // index means the same tab in both.
    drawer_->setCurrentIndex(selected_);
    drawer_->addDivider();
    if (model_.offerSignOut) {
        DrawerItem *signOut = drawer_->addEntry(QStringLiteral("logout"), QStringLiteral("Sign Out"), true);
        signOut->setObjectName(QStringLiteral("drawerSignOut"));
        connect(signOut, &QPushButton::clicked, this, &ShellDrawer::signOutRequested);
    }
}

QWidget *ShellDrawer::buildHeader()
{
    const ColorScheme &s = AppTheme::current().scheme;
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("shellDrawerHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(20, 24, 16, 8);
    column->setSpacing(10);

    auto *identity = new QHBoxLayout;
    identity->setSpacing(14);
    auto *avatar = plainLabel(model_.avatarLetter, "drawerAvatar", header);
    avatar->setFixedSize(kAvatar, kAvatar);
    avatar->setAlignment(Qt::AlignCenter);
    // The selector names the avatar, which keeps the rule off the dot placed inside it. A radius
    // of 44 / 2 = 22 makes the square a circle.
    avatar->setStyleSheet(QStringLiteral("QLabel#drawerAvatar { background: %1; color: %2; border-radius: %3px; "
                                         "font-weight: 700; font-size: 18px; }")
                              .arg(cssColor(s.primaryContainer), cssColor(s.onPrimaryContainer))
                              .arg(kAvatar / 2));
    if (model_.signedIn) {
        auto *dot = new QWidget(avatar);
        dot->setObjectName(QStringLiteral("drawerSignedInDot"));
        dot->setAttribute(Qt::WA_StyledBackground);
        dot->setFixedSize(kSignedInDot, kSignedInDot);
        // No layout holds the dot: 44 - 12 = 32 puts it at (32, 32), flush with the avatar's lower
        // right corner.
        dot->move(kAvatar - kSignedInDot, kAvatar - kSignedInDot);
        dot->setStyleSheet(QStringLiteral("QWidget#drawerSignedInDot { background: #43A047; border: 2px solid %1; "
                                          "border-radius: %2px; }")
                               .arg(cssColor(s.surfaceContainerLow))
                               .arg(kSignedInDot / 2));
    }
    identity->addWidget(avatar, 0, Qt::AlignTop);

    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // One line, cut with the whole name as its tooltip: a long name must not widen the panel.
    auto *name = new ElidedLabel(model_.name, 1, header);
    name->setObjectName(QStringLiteral("drawerName"));
    name->setFullTextTip(true);
    QFont bold = name->font();
    bold.setBold(true);
    // A font sized in pixels reports a point size of -1, which must not be scaled; a 10 pt font
    // becomes 11.5 pt.
    if (bold.pointSizeF() > 0)
        bold.setPointSizeF(bold.pointSizeF() * 1.15);
    name->setFont(bold);
    // The address and the team's name are typed by members: cut the same way.
    auto *subtitle = new ElidedLabel(model_.subtitle, 2, header);
    subtitle->setObjectName(QStringLiteral("drawerSubtitle"));
    subtitle->setColor(s.onSurfaceVariant);
    subtitle->setFullTextTip(true);
    names->addWidget(name);
    names->addWidget(subtitle);
    identity->addLayout(names, 1);
    column->addLayout(identity);

    if (model_.teamLine) {
        auto *team = new ElidedLabel(*model_.teamLine, 2, header);
        team->setObjectName(QStringLiteral("drawerTeamLine"));
        team->setColor(s.primary);
        team->setFont(textFont(TextStyle::body, QFont::DemiBold, team->font()));
        team->setFullTextTip(true);
        column->addWidget(team);
    }
    if (model_.offerSignIn) {
        auto *signIn = makeButton(QStringLiteral("Sign In / Create Account"), ButtonVariant::filled, header);
        signIn->setObjectName(QStringLiteral("drawerSignIn"));
        column->addWidget(signIn);
        // The drawer is told to close before the signal goes out, so whatever the receiver opens
        // does not have to deal with an open drawer.
        connect(signIn, &QPushButton::clicked, this, [this] {
            close();
            Q_EMIT signInRequested();
        });
    }
    return header;
}

} // namespace quorvel
