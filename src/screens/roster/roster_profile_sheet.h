#pragma once

#include "models/roster_member.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvel {

class AppScope;
class BottomSheet;
class BusyButton;
class DropDown;
class ElidedLabel;
class ErrorBox;
class MemberAvatar;

// The member's own roster entry in a sheet: register (no entry, or one without a display name)
// or edit display name, bio, subteam and picture. A picked picture is uploaded at once; its
// confirmed address joins the entry only when the member saves.
class ProfileSheet : public QWidget {
    Q_OBJECT
public:
    ProfileSheet(AppScope &scope, std::optional<RosterMember> entry, QWidget *parent = nullptr);

    // Opens the sheet over `anyWidget`'s window.
    static BottomSheet *open(QWidget *anyWidget, AppScope &scope, std::optional<RosterMember> entry);

    static const QStringList &fixedSubteams();

    bool isEditing() const { return editing_; }
    bool isUploading() const { return uploading_; }
    std::optional<QString> subteam() const { return subteam_; }
    QString pictureAddress() const { return pictureAddress_; }

    void pickImage();
    void save();
    // The custom subteam dialog's outcome (a blank text leaves the subteam as it was).
    void applyCustomSubteam(const QString &text);

    // For the upload flow.
    void setUploading(bool uploading);
    void setUploadError(const std::optional<QString> &error);
    void setPictureAddress(const QString &address);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void chooseSubteam(int index);
    QCoro::Task<void> saveFlow();
    QCoro::Task<void> askCustomSubteam();

    QPointer<AppScope> scope_;
    std::optional<RosterMember> entry_;
    bool editing_ = false;
    std::optional<QString> subteam_;
    QString pictureAddress_;
    bool uploading_ = false;
    bool saving_ = false;

    MemberAvatar *avatar_ = nullptr;
    QLabel *photoHint_ = nullptr;
    ErrorBox *uploadError_ = nullptr;
    QLineEdit *name_ = nullptr;
    QPlainTextEdit *bio_ = nullptr;
    QLabel *bioCounter_ = nullptr;
    DropDown *subteamBox_ = nullptr;
    QWidget *customRow_ = nullptr;
    ElidedLabel *customLabel_ = nullptr;
    QPushButton *cancel_ = nullptr;
    BusyButton *saveButton_ = nullptr;
};

} // namespace quorvel
