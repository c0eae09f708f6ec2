#pragma once

#include <QPushButton>

namespace quorvex {

// A push button of a layout table. Return and Enter press it when it has
// the focus, as Space does: a window that is not a dialog has no default
// button to take them. What assistive technology sees of it follows the
// layout: a button the layout hides offers no action (layoutaccessibility.h).
class LayoutButton final : public QPushButton {
    Q_OBJECT
public:
    LayoutButton(const QString &caption, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace quorvex
