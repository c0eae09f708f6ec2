#pragma once

#include "services/services.h"
#include "widgets/framepacer.h"

#include <QWidget>

class QPushButton;

namespace quorvex {

class DrawingSurface;

// The help window: the problem, the idea of the experiment and how to
// operate the main window, printed on its picture each time it is shown,
// and the Close button that leads to the main window.
class Form2 final : public QWidget {
public:
    explicit Form2(const Services &services);

    // Prints the help page afresh: always exactly one copy, from the top.
    void Form_Activate();
    // Close: the switcher closes this window and shows the main window.
    void Command1_Click();

    QPushButton *command1() const { return command1_; }
    DrawingSurface *picture1() const { return picture_; }

protected:
    // Closing the window from the window system ends the program.
    void closeEvent(QCloseEvent *event) override;

private:
    void build();

    Services services_;
    FramePacer pacer_;
    QPushButton *command1_ = nullptr;
    DrawingSurface *picture_ = nullptr;
};

} // namespace quorvex
