#pragma once

#include "models/chat_models.h"
#include "models/roster_member.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace quorvel {

class Chip;
class ComposeField;
class ElidedLabel;
class FlowLayout;

// The input strip under an open conversation: the text field, the pending attachments as
// removable chips, "Attach" and "Ping teammate", and the send button, with a line under the field
// naming the keys that send; in edit mode a banner, the message's text in the field and "Save Edit". A send hands the trimmed text to `onSend` and
// empties the field at once, so whatever the member types while it runs is kept.
class ComposeBar : public QWidget {
    Q_OBJECT
public:
    explicit ComposeBar(QWidget *parent = nullptr);

    // The panel's send, edit included; the bar stays unable to send until it ends.
    std::function<QCoro::Task<void>(QString)> onSend;

    void setPendingEmbeds(const QList<ChatEmbed> &embeds);
    // Starting, switching or ending an edit: the field takes the message's text (replacing what
    // was typed) and the focus, with the caret at the end; it is emptied when the edit ends.
    void setEditing(const std::optional<QString> &messageId, const QString &text = QString());
    void setCanAttach(bool canAttach);
    void setRoster(const QList<RosterMember> &roster);

    bool canSend() const;
    bool isSending() const { return sending_; }
    bool isEditing() const { return editingId_.has_value(); }
    // The send button and the keyboard shortcut.
    QCoro::Task<void> send();
    // Puts a mention token at the caret (not counted as typing).
    void insertMentionToken(const QString &token);
    void showMentionPicker();

    ComposeField *field() const { return field_; }
    QString text() const;
    QString counterText() const;
    QToolButton *sendButton() const { return send_; }
    QToolButton *attachButton() const { return attach_; }
    QToolButton *pingButton() const { return ping_; }
    QList<Chip *> chips() const { return chips_; }

Q_SIGNALS:
    void cancelEditRequested();
    void removeEmbedRequested(int position);
    void attachRequested();
    void typing();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void rebuildChips();
    // The edit's close mark: asks before it drops a changed text.
    static QCoro::Task<void> cancelEdit(QPointer<ComposeBar> self);

    QWidget *banner_ = nullptr;
    QWidget *chipBox_ = nullptr;
    FlowLayout *chipLayout_ = nullptr;
    QList<Chip *> chips_;
    QToolButton *attach_ = nullptr;
    QToolButton *ping_ = nullptr;
    ComposeField *field_ = nullptr;
    ElidedLabel *hint_ = nullptr;
    QLabel *counter_ = nullptr;
    QToolButton *send_ = nullptr;

    QList<ChatEmbed> embeds_;
    QList<RosterMember> roster_;
    std::optional<QString> editingId_;
    QString editStart_; // the message's text as the edit began
    bool canAttach_ = false;
    bool sending_ = false;
};

} // namespace quorvel
