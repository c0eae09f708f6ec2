#include "main_window/form19.h"

#include "experiment/labeltexts.h"
#include "layout/layoutbuilder.h"
#include "layout/layoutcontrols.h"
#include "main_window/windowicon.h"
#include "rules/runtexts.h"
#include "services/cueplayer.h"
#include "services/dialogs.h"
#include "services/programlifetime.h"
#include "services/windowswitching.h"
#include "text_pages/textpage.h"
#include "widgets/drawingsurface.h"
#include "widgets/pacedlabel.h"

#include <QCloseEvent>
#include <QPushButton>

namespace quorvex {

namespace {

using namespace layout;

// The window's layout, in the order it lists its controls.
constexpr Control controlLayout[] = {
    {Kind::Button, "Command3", 3, 3600, 0, 975, 375, "HELP", 18, None, Ink::Default},
    {Kind::Button, "Command5", 5, 1680, 0, 855, 375, "解説", 9, Disabled | Hidden, Ink::Default},
    {Kind::Player, "MMControl1", 1, 840, 8400, 3615, 375, "", 4, Hidden, Ink::Default},
    {Kind::Picture, "Picture1", 1, 120, 480, 5295, 4935, "", 3, None, Ink::Default},
    {Kind::Button, "Command4", 4, 840, 0, 855, 375, "中止", 2, Disabled, Ink::Default},
    {Kind::Button, "Command2", 2, 4560, 0, 975, 375, "実験", 1, None, Ink::Default},
    {Kind::Button, "Command1", 1, 0, 0, 855, 375, "終了", 0, None, Ink::Default},
    {Kind::Label, "Label12", 12, 3000, 6000, 975, 375, "回　目", -1, Boxed, Ink::Default},
    {Kind::Label, "Label11", 11, 2160, 6000, 855, 375, "", -1, Boxed, Ink::Default},
    {Kind::Label, "Label10", 10, 1200, 6000, 975, 375, "実　験", -1, Boxed, Ink::Default},
    {Kind::Label, "Label9", 9, 4440, 5520, 855, 375, "", -1, Boxed, Ink::Default},
    {Kind::Label, "Label8", 8, 2640, 5520, 1815, 375, "打つ点の個数", -1, Boxed, Ink::Default},
    {Kind::Label, "Label7", 7, 1560, 5520, 855, 375, "", -1, Boxed, Ink::Default},
    {Kind::Label, "Label6", 6, 240, 5520, 1335, 375, "実験回数", -1, Boxed, Ink::Default},
    {Kind::Label, "Label5", 5, 240, 7920, 5055, 375, "", -1, Boxed, Ink::Red},
    {Kind::Label, "Label4", 4, 360, 8400, 4815, 375, "", -1, None, Ink::Blue},
    {Kind::Label, "Label3", 3, 240, 7440, 5055, 375, "", -1, Boxed, Ink::Black},
    {Kind::Label, "Label2", 2, 240, 6960, 5055, 375, "", -1, Boxed, Ink::Default},
    {Kind::Label, "Label1", 1, 240, 6480, 5055, 375, "", -1, Boxed, Ink::Default},
    {Kind::Line, "Line1", 1, 0, 360, 5520, 0, "", -1, None, Ink::Default},
};

// The client area's place on the screen, in twips.
constexpr QRect place(5115, 1305, 5535, 8910);

QFont labelFont()
{
    return japaneseGothic(12);
}

} // namespace

Form19::Form19(const Services &services) : services_(services), run_(*this, services_)
{
    build();
}

void Form19::build()
{
    setWindowTitle(QStringLiteral(" Quorvex"));
    setWindowIcon(mainWindowIconSet());
    const Built built = layout::build(
        *this, pacer_, place, controlLayout,
        [this](const QRect &geometry) {
            // The layout leaves the picture's face to the toolkit; the
            // program's Japanese Gothic keeps the explanation's mixed
            // Japanese and Latin text in one face, as on the labels.
            picture_ = new DrawingSurface(pacer_, geometry, QSizeF(3000, 3000), labelFont(), this);
            // Screen readers name controls by their text; the picture has none.
            picture_->setAccessibleName(QStringLiteral("実験の図"));
            return picture_;
        },
        labelFont());
    for (std::size_t n = 1; n < commands_.size(); ++n)
        commands_[n] = built.button(int(n));
    for (std::size_t n = 1; n < labels_.size(); ++n) {
        labels_[n] = built.label(int(n));
        if (const CaptionRule rule = labelRule(RunLabel(n)))
            labels_[n]->setRule(rule);
    }

    connect(commands_[1], &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(commands_[2], &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(commands_[3], &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(commands_[4], &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(commands_[5], &QPushButton::clicked, this, [this] { Command5_Click(); });
}

void Form19::Form_Activate()
{
    for (RunLabel label : pointResultLabels)
        setLabel(label, QString());
    setButtons(ButtonRow::FormActivate);
}

void Form19::Command1_Click()
{
    services_.cues.PlayCue(Cue::EndPinpon);
    RunFields &fields = run_.fields();
    fields.QuitAnswer = services_.dialogs.yesNoBox(RunText::quitPrompt.toString(),
                                                   RunText::quitTitleOnExit.toString());
    if (fields.QuitAnswer == AnswerYes)
        services_.lifetime.endProgram();
}

void Form19::Command2_Click()
{
    run_.Command2_Click();
}

void Form19::Command3_Click()
{
    services_.cues.PlayCue(Cue::Pinpon);
    // The switch hides this window now and destroys it once this handler
    // has returned.
    services_.windows.showHelpWindow();
}

void Form19::Command4_Click()
{
    setButtons(ButtonRow::Stop);
    run_.fields().StopFlag = 1;
    services_.cues.PlayCue(Cue::Pinpon);
}

void Form19::Command5_Click()
{
    setButtons(ButtonRow::Explanation);
    services_.cues.PlayCue(Cue::Pinpon);
    Canvas &canvas = picture_->canvas();
    canvas.clear();
    // The picture's own face: 12 points, at the scale the screen left the
    // window.
    canvas.setFont(picture_->font());
    printFittedPage(canvas, explanationPage());
}

void Form19::closeEvent(QCloseEvent *event)
{
    event->accept();
    services_.lifetime.endProgram();
}

void Form19::setButtons(ButtonRow row)
{
    const ButtonStates &states = buttonStates(row);
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i] == ButtonChange::Unchanged)
            continue;
        QPushButton *button = commands_[i + 1];
        const bool on = states[i] == ButtonChange::On;
        // The window's focus, not the application's: a box may be open.
        if (!on && focusWidget() == button)
            focusDisplaced_ = true;
        button->setEnabled(on);
    }
    // Qt hands the focus of a disabled button to the next control that
    // takes it, which in a run is the picture: 中止 comes before it in the
    // tab order but is enabled only after 実験 is disabled.
    QPushButton *target = nullptr;
    if (row == ButtonRow::RunStarts)
        target = commands_[4];
    else if (row == ButtonRow::RunEnds && focusDisplaced_)
        target = commands_[2];
    if (row == ButtonRow::RunStarts && described_) {
        described_->setAccessibleDescription(QString());
        described_ = nullptr;
    }
    if (row == ButtonRow::RunEnds) {
        // Before the focus moves, so that the focus is announced with it.
        QWidget *told = target ? target : focusWidget();
        described_ = told ? told : commands_[2];
        described_->setAccessibleDescription(result_);
    }
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
        focusDisplaced_ = false;
    }
}

void Form19::setLabel(RunLabel label, QStringView text)
{
    labels_.at(std::size_t(label))->setCaption(text);
}

void Form19::setLabelNumbers(RunLabel label, const CaptionNumbers &numbers)
{
    labels_.at(std::size_t(label))->setNumbers(numbers);
}

void Form19::setPointNumbers(int pointIndex, int pointCount, int inside)
{
    const auto set = [this](RunLabel label, const CaptionNumbers &numbers) {
        labels_[std::size_t(label)]->setNumbers(numbers);
    };
    set(RunLabel::Plotted, {pointIndex, pointCount});
    set(RunLabel::Inside, {inside});
    set(RunLabel::PointEstimate, {inside, pointIndex});
}

void Form19::setBusyPointer(bool busy)
{
    setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

Canvas &Form19::picture()
{
    return picture_->canvas();
}

void Form19::setResult(QStringView text)
{
    result_ = text.toString();
}

void Form19::presentNow()
{
    pacer_.flushNow();
}

} // namespace quorvex
