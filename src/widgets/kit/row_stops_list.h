#pragma once

#include "widgets/kit/recycling_list.h"

namespace quorvel {

// A recycling list whose rows are the Tab stops, not the list: Tab from the control before it goes
// on to the first row in view, Shift+Tab from the control after it to the last one, and Shift+Tab
// from the first row out past it. The list never holds the focus by the keyboard, so no key lands
// where none acts; a click still gives it the focus, for Home, End and the page keys.
class RowStopsList : public RecyclingList {
    Q_OBJECT
public:
    explicit RowStopsList(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // From the last row in view: its last stop, scrolled into view. False when no row has one.
    bool enterFromBelow();

    bool backingOut_ = false; // Shift+Tab from the first row passes through the list
};

} // namespace quorvel
