#pragma once

#include "experiment/experimentrun.h"
#include "experiment/runwindow.h"
#include "rules/buttontable.h"
#include "services/services.h"
#include "widgets/framepacer.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QPushButton;

namespace quorvex {

class DrawingSurface;
class PacedLabel;

// The main window: the button row, the picture with the target figure and
// the points, and the labels of a run. Built from its layout every time it
// is made; the handlers change only label texts, enabled states, the
// pointer and what is drawn.
class Form19 final : public QWidget, private RunWindow {
public:
    explicit Form19(const Services &services);

    // Runs once each time the window has been shown.
    void Form_Activate();
    // Exit.
    void Command1_Click();
    // Experiment.
    void Command2_Click();
    // HELP.
    void Command3_Click();
    // Stop.
    void Command4_Click();
    // Explanation.
    void Command5_Click();

    // Controls by their layout names' numbers (Command1..5, Label1..12).
    QPushButton *command(int number) const { return commands_.at(std::size_t(number)); }
    PacedLabel *label(int number) const { return labels_.at(std::size_t(number)); }
    DrawingSurface *picture1() const { return picture_; }
    RunFields &fields() { return run_.fields(); }
    const ExperimentRun &run() const { return run_; }

protected:
    // Closing the window from the window system ends the program at once,
    // also during a run: no slice of it runs again.
    void closeEvent(QCloseEvent *event) override;

private:
    void build();

    // RunWindow; the window's own handlers set their buttons and labels
    // through these too. The keyboard focus follows the rows: on 中止 while
    // a run goes, and back on 実験 when the run ends if a row took it off
    // a button it disabled.
    void setButtons(ButtonRow row) override;
    void setLabel(RunLabel label, QStringView text) override;
    void setLabelNumbers(RunLabel label, const CaptionNumbers &numbers) override;
    void setPointNumbers(int pointIndex, int pointCount, int inside) override;
    void setBusyPointer(bool busy) override;
    Canvas &picture() override;
    void setResult(QStringView text) override;
    void presentNow() override;

    Services services_;
    FramePacer pacer_;
    std::array<QPushButton *, 6> commands_{};
    std::array<PacedLabel *, 13> labels_{};
    DrawingSurface *picture_ = nullptr;
    // A row disabled the button that had the focus; Qt moved it on.
    bool focusDisplaced_ = false;
    // The run's result, told a screen reader as the description of the
    // control that has the focus when the run ends: Orca says a focused
    // control's description with it, and a new one when it changes. Kept
    // there until the next run starts, so that Where Am I repeats it.
    QString result_;
    QPointer<QWidget> described_;
    ExperimentRun run_;
};

} // namespace quorvex
