// Drives the program's own windows and switcher through HELP round trips
// (HELP, 閉じる, and a run of 1 x 10 points every second trip), as a
// classroom does over a day, and prints a table of resident memory and of
// what the heap holds along the way. The program's own boxes, answered
// from the event loop; no sound. On the
// offscreen platform unless QT_QPA_PLATFORM names another (xcb under an X
// server). Not a test: it asserts nothing.
//
//   bench_memory           readings after 1, 25, 200 and 2,000 round trips
//   bench_memory N...      readings after the round trips given, ascending
#include "app/localisation.h"
#include "app/windowswitcher.h"
#include "desktop/qtdialogs.h"
#include "desktop/qtprogramlifetime.h"
#include "desktop/qtsliceloop.h"
#include "desktop/systemclock.h"
#include "layout/layoutcontrols.h"
#include "main_window/form19.h"
#include "tests/support/fakes.h"
#include "text_pages/form2.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QInputDialog>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quorvex;

namespace {

constexpr double mib = 1024.0 * 1024.0;

// VmRSS from /proc, in bytes: what the machine gives the process now, not
// its peak.
double residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024.0;
    return 0;
}

// What the program's allocations hold, apart from what the allocator keeps
// around them: a growth here is memory held, a growth of the resident
// figure alone is the allocator's.
double heapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

struct Reading {
    int trips;
    double resident, heap;
    int widgets;
};

// The event loop as exec() turns it until nothing is left to do at once,
// so that windows retired by a switch are destroyed before the next step.
void settle()
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

// Answers the program's own input boxes as a user would, once each is on
// the screen: 1 experiment of 10 points. The boxes are built, laid out,
// placed and destroyed as in the program, which a scripted answer would
// leave out.
class BoxAnswerer final : public QObject {
public:
    BoxAnswerer() { qApp->installEventFilter(this); }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *box = qobject_cast<QInputDialog *>(object);
        if (box && event->type() == QEvent::Show) {
            const QString answer =
                (answered_++ % 2 == 0) ? QStringLiteral("1") : QStringLiteral("10");
            // Once it has been painted, as a box is that a user reads.
            QTimer::singleShot(20, box, [box, answer] {
                box->setTextValue(answer);
                box->accept();
            });
        }
        return false;
    }

private:
    int answered_ = 0;
};

struct Day {
    BoxAnswerer answerer;
    QtDialogs dialogs;
    testing::RecordingCuePlayer cues;
    QtProgramLifetime lifetime;
    QtSliceLoop slices{lifetime};
    SystemClock clock;
    WindowSwitcher windows{dialogs, cues, slices, clock, lifetime};

    Day()
    {
        windows.showHelpWindow();
        settle();
        windows.helpWindow()->command1()->click();
        settle();
    }

    // From the main window to the help window and back; a run first when
    // asked, to its end.
    void roundTrip(bool withRun)
    {
        Form19 *main = windows.mainWindow();
        if (withRun) {
            main->Command2_Click();
            while (main->run().running())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            settle();
        }
        // The cues are recorded, and would grow as the boxes would.
        cues.played.clear();
        main->command(3)->click();
        settle();
        windows.helpWindow()->command1()->click();
        settle();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen unless told otherwise: QT_QPA_PLATFORM=xcb measures the
    // same under an X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    installQtJapaneseTranslations(app);
    installJapaneseFontSubstitutes();

    std::vector<int> marks;
    for (const QString &arg : QCoreApplication::arguments().mid(1))
        if (const int trips = arg.toInt(); trips > 0)
            marks.push_back(trips);
    if (marks.empty())
        marks = {1, 25, 200, 2000};
    std::sort(marks.begin(), marks.end());

    Day day;
    std::vector<Reading> readings;
    int trips = 0;
    for (const int mark : marks) {
        while (trips < mark) {
            ++trips;
            day.roundTrip(trips % 2 == 0);
        }
        readings.push_back(
            {trips, residentBytes(), heapInUseBytes(), int(QApplication::allWidgets().size())});
    }

    std::printf("| round trips | resident memory (MiB) | heap in use (MiB) | live widgets |\n");
    std::printf("|---|---|---|---|\n");
    for (const Reading &r : readings)
        std::printf("| %d | %.1f | %.1f | %d |\n", r.trips, r.resident / mib, r.heap / mib,
                    r.widgets);
    const auto at = [&](int trips) {
        return std::find_if(readings.begin(), readings.end(),
                            [&](const Reading &r) { return r.trips == trips; });
    };
    if (at(200) != readings.end() && at(2000) != readings.end())
        std::printf("| resident memory, 2,000 less 200 round trips (MiB; want under 2) | %.2f | "
                    "%.2f | %d |\n",
                    (at(2000)->resident - at(200)->resident) / mib,
                    (at(2000)->heap - at(200)->heap) / mib, at(2000)->widgets - at(200)->widgets);
    return 0;
}
