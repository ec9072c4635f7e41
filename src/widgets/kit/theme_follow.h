#pragma once

#include <functional>

class QWidget;

namespace quorvel {

// Keeps a widget that colours itself by hand in the current theme: runs `restyle` once now and
// again after the widget gets a new style or palette (a theme change), but not for the style
// change that `restyle` itself causes by setting the widget's style sheet. The later runs come
// from the event loop once the change has been delivered, one per change, so a restyle may
// rebuild or remove widgets. The follower lives as a child of `widget` and goes with it.
void followTheme(QWidget *widget, std::function<void()> restyle);

} // namespace quorvel
