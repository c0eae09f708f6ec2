#pragma once

#include "drawing/canvas.h"
#include "experiment/runwindow.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace quorvex::testing {

// The main window as a run sees it, without a widget: the buttons' enabled
// states, the label texts, the pointer and a picture of the main window's
// size (349 x 325 logical pixels, 3000 x 3000 units) at a device pixel
// ratio, with a record of what the run did to them.
class RecordingRunWindow final : public RunWindow {
public:
    explicit RecordingRunWindow(qreal devicePixelRatio = 1.0);

    void setButtons(ButtonRow row) override;
    void setLabel(RunLabel label, QStringView text) override;
    // Kept as numbers; their text is made when read, as the window's
    // labels make it.
    void setLabelNumbers(RunLabel label, const CaptionNumbers &numbers) override;
    void setPointNumbers(int pointIndex, int pointCount, int inside) override;
    void setBusyPointer(bool busy) override { busy_ = busy; }
    Canvas &picture() override { return picture_; }
    void setResult(QStringView text) override { results_.push_back(text.toString()); }
    void presentNow() override;

    // "Exit Experiment HELP Stop Explanation" as 1 (enabled) and 0, from
    // the window's layout on: 11100.
    QString buttons() const;
    const QString &label(RunLabel label) const;
    bool busy() const { return busy_; }
    const QImage &image() const { return picture_.image(); }

    // Told of every text the run gives a label (setLabel), once it is
    // set: a test looks at the window as the run left it at that moment.
    std::function<void(RunLabel)> onLabel;

    // The results told, in order.
    const std::vector<QString> &results() const { return results_; }
    // The rows applied, in order.
    const std::vector<ButtonRow> &rows() const { return rows_; }
    // Every label text as it was at each presentNow(), by label number.
    const std::vector<std::array<QString, 12>> &presented() const { return presented_; }

private:
    std::array<bool, 5> enabled_{true, true, true, false, false};
    const std::array<QString, 12> &labels() const;

    mutable std::array<QString, 12> labels_;
    // Labels whose text is behind their numbers.
    mutable std::array<bool, 12> pending_{};
    std::array<CaptionNumbers, 12> numbers_{};
    bool busy_ = false;
    Canvas picture_;
    std::vector<ButtonRow> rows_;
    std::vector<QString> results_;
    std::vector<std::array<QString, 12>> presented_;
};

} // namespace quorvex::testing
