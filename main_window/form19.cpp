#include "form19.h"

#include "cueplayer.h"
#include "dialogs.h"
#include "drawingsurface.h"
#include "layoutcontrols.h"
#include "pacedlabel.h"
#include "programlifetime.h"
#include "runtexts.h"
#include "textpage.h"
#include "windowswitching.h"
#include "unitmapping.h"
#include "windowicon.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

#include <vector>

namespace quorvex {

namespace {

enum class Kind { Button, Label, Picture, Player, Line };

enum Flags : unsigned {
    None = 0,
    Disabled = 1u << 0,
    Hidden = 1u << 1,
    Boxed = 1u << 2, // white background, single-line border
};

// Text colour of a label; Default keeps the palette's own.
enum class Ink { Default, Black, Red, Blue };

struct Control {
    Kind kind;
    const char *name;
    int number; // the digits of the name: Command3 is 3
    int left, top, width, height; // twips; a line runs from left,top by width
    const char *caption;          // UTF-8
    int tab;                      // focus order; -1 takes no focus
    unsigned flags;
    Ink ink;
};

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

constexpr int clientWidth = 5535, clientHeight = 8910;
constexpr int screenLeft = 5115, screenTop = 1305;

QRect pixels(const Control &c)
{
    return twipsToPixels(QRect(c.left, c.top, c.width, c.height));
}

QColor inkColour(Ink ink)
{
    switch (ink) {
    case Ink::Black:
        return QColor(0, 0, 0);
    case Ink::Red:
        return QColor(255, 0, 0);
    case Ink::Blue:
        return QColor(0, 0, 255);
    case Ink::Default:
        break;
    }
    return QColor();
}

QFont labelFont()
{
    return japaneseGothic(12);
}

} // namespace

Form19::Form19(const Services &services)
    : services_(services), run_(*this, services_)
{
    build();
}

void Form19::build()
{
    setWindowTitle(QStringLiteral(" Quorvex"));
    setWindowIcon(QIcon(QPixmap::fromImage(mainWindowIcon())));
    // The client area, not the frame, goes to the layout's place.
    setGeometry(twipsToPixels(QRect(screenLeft, screenTop, clientWidth, clientHeight)));

    std::vector<std::pair<int, QWidget *>> focusOrder;
    for (const Control &c : controlLayout) {
        const QString caption = QString::fromUtf8(c.caption);
        QWidget *widget = nullptr;
        switch (c.kind) {
        case Kind::Button: {
            auto *button = new QPushButton(caption, this);
            button->setGeometry(pixels(c));
            commands_[std::size_t(c.number)] = button;
            widget = button;
            break;
        }
        case Kind::Label: {
            auto *label = new PacedLabel(pacer_, this);
            label->setCaption(caption);
            label->setFont(labelFont());
            label->setAlignment(Qt::AlignCenter);
            // A fixed size: a new text never lays the window out again.
            label->setFixedSize(pixels(c).size());
            label->move(pixels(c).topLeft());
            QPalette palette = label->palette();
            if (c.flags & Boxed) {
                label->setFrameStyle(QFrame::Box | QFrame::Plain);
                label->setLineWidth(1);
                label->setAutoFillBackground(true);
                palette.setColor(QPalette::Window, Qt::white);
            }
            if (c.ink != Ink::Default)
                palette.setColor(QPalette::WindowText, inkColour(c.ink));
            label->setPalette(palette);
            labels_[std::size_t(c.number)] = label;
            widget = label;
            break;
        }
        case Kind::Picture:
            // The layout leaves the picture's face to the toolkit; the
            // program's Japanese Gothic keeps the explanation's mixed
            // Japanese and Latin text in one face, as on the labels.
            picture_ = new DrawingSurface(pacer_, pixels(c), QSizeF(3000, 3000), labelFont(), this);
            // Screen readers name controls by their text; the picture has none.
            picture_->setAccessibleName(QStringLiteral("実験の図"));
            widget = picture_;
            break;
        case Kind::Player:
            // The cues play through the program's cue player; the layout's
            // hidden player control keeps only its place.
            widget = new QWidget(this);
            widget->setGeometry(pixels(c));
            widget->setFocusPolicy(Qt::NoFocus);
            break;
        case Kind::Line:
            widget = addLineShape(this, c.left, c.top, c.width);
            break;
        }
        widget->setObjectName(QString::fromLatin1(c.name));
        if (c.flags & Disabled)
            widget->setEnabled(false);
        if (c.flags & Hidden)
            widget->hide();
        if (c.tab >= 0 && widget->focusPolicy() != Qt::NoFocus)
            focusOrder.emplace_back(c.tab, widget);
    }
    pacer_.flushNow();

    chainTabOrder(std::move(focusOrder));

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
    services_.cues.play(QStringLiteral("endpinpon.wav"));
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
    services_.cues.play(QStringLiteral("pinpon.wav"));
    // The switch hides this window now and destroys it only after every
    // handler of it has returned, a run paused in its yield included.
    services_.windows.showHelpWindow();
}

void Form19::Command4_Click()
{
    setButtons(ButtonRow::Stop);
    run_.fields().StopFlag = 1;
    services_.cues.play(QStringLiteral("pinpon.wav"));
}

void Form19::Command5_Click()
{
    setButtons(ButtonRow::Explanation);
    services_.cues.play(QStringLiteral("pinpon.wav"));
    Canvas &canvas = picture_->canvas();
    canvas.clear();
    canvas.setFontSize(12);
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
        if (states[i] != ButtonChange::Unchanged)
            commands_[i + 1]->setEnabled(states[i] == ButtonChange::On);
    }
}

void Form19::setLabel(RunLabel label, QStringView text)
{
    labels_.at(std::size_t(label))->setCaption(text);
}

void Form19::setBusyPointer(bool busy)
{
    setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

Canvas &Form19::picture()
{
    return picture_->canvas();
}

void Form19::presentNow()
{
    pacer_.flushNow();
}

} // namespace quorvex
