#pragma once

#include "logic/manual_targets.h"
#include "models/manual_models.h"

#include <QList>
#include <QWidget>

class QListWidget;

namespace quorvel {

class ElidedLabel;
class ManualPdfViewer;

// The open manual: a title bar whose menu button shows the side menu of sections, and the PDF.
// Choosing a section closes the menu and jumps to its first page. The menu opens on the section
// being read, marked and holding the focus.
class ManualReader : public QWidget {
    Q_OBJECT
public:
    ManualReader(const QList<ManualSection> &sections, QWidget *parent = nullptr);

    ManualPdfViewer *viewer() const { return viewer_; }
    void setTitle(const QString &title);
    QString title() const;

    void setMenuOpen(bool open);
    bool isMenuOpen() const;
    QListWidget *menu() const { return menu_; }

private:
    QList<ManualSection> sections_;
    SectionNavigator navigator_;
    ElidedLabel *title_ = nullptr;
    QListWidget *menu_ = nullptr;
    ManualPdfViewer *viewer_ = nullptr;
};

} // namespace quorvel
