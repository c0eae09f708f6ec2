// Drives the real main window on the offscreen platform through scripted
// runs, with the real yield and clock, and prints a table of how fast a run
// goes, how fast Stop is honoured, how often the window is painted and how
// much memory a run takes. Not a test: it asserts nothing.
//
//   bench_run            everything, the largest run (10^8 points) included
//   bench_run --quick    without the largest run
#include "canvas.h"
#include "clock.h"
#include "drawingsurface.h"
#include "eventpump.h"
#include "fakes.h"
#include "figuredrawing.h"
#include "form19.h"
#include "localisation.h"
#include "palette.h"
#include "pointgenerator.h"
#include "programlifetime.h"
#include "targetfigure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

using namespace quorvex;
using Steady = std::chrono::steady_clock;

namespace {

// The program's own services, but scripted answers and no sound.
struct Harness {
    testing::ScriptedDialogs dialogs;
    testing::RecordingCuePlayer cues;
    testing::RecordingWindowSwitching windows;
    ProgramLifetime lifetime;
    QtEventPump pump{lifetime};
    SystemClock clock;
    Form19 form{Services{dialogs, cues, pump, clock, lifetime, windows}};

    Harness()
    {
        form.show();
        form.Form_Activate();
        QCoreApplication::processEvents();
    }
    // Seconds for one whole click on Experiment.
    double run(int experiments, int points)
    {
        dialogs.answer(QString::number(experiments)).answer(QString::number(points));
        const auto start = Steady::now();
        form.Command2_Click();
        return std::chrono::duration<double>(Steady::now() - start).count();
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double pointsPerSecond(Harness &h, int experiments, int points, int repeats)
{
    std::vector<double> rates;
    for (int i = 0; i < repeats; ++i)
        rates.push_back(double(experiments) * points / h.run(experiments, points));
    return median(rates);
}

// The run's arithmetic alone: clock, reseed, two values, the inside test
// and the dot's pixel, with nothing shown.
double arithmeticPerSecond()
{
    SystemClock clock;
    PointGenerator generator;
    Canvas canvas(QSize(349, 325), QSizeF(3000, 3000), 1.0, qRgb(255, 255, 255), QFont());
    constexpr int n = 5'000'000;
    int inside = 0;
    const auto start = Steady::now();
    for (int i = 0; i < n; ++i) {
        DrawTargetFigure(canvas);
        generator.reseed(float(clock.secondsSinceMidnight()));
        const float x = float(gridCoordinate(generator.next()));
        const float y = float(gridCoordinate(generator.next()));
        const bool in = insideCircle(x, y);
        inside += in;
        canvas.circle(x, y, 3, in ? PaletteColour::LightRed : PaletteColour::Green);
    }
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    if (inside == 0)
        std::puts("");
    return n / seconds;
}

// Clicks Stop at random moments of the largest run, through the event
// queue as a user's click arrives, and measures until the run has ended.
std::vector<double> stopLatencies(Harness &h, int stops)
{
    std::mt19937 random(7);
    std::vector<double> latencies;
    for (int i = 0; i < stops; ++i) {
        const int delayMs = std::uniform_int_distribution<int>(5, 150)(random);
        std::atomic<Steady::time_point::rep> posted{0};
        QPushButton *stop = h.form.command(4);
        // Made here: events belong to the user-interface thread; the
        // simulated user only hands them to the queue.
        const QPointF centre(stop->width() / 2.0, stop->height() / 2.0);
        auto *press = new QMouseEvent(QEvent::MouseButtonPress, centre, centre, Qt::LeftButton,
                                      Qt::LeftButton, Qt::NoModifier);
        auto *release = new QMouseEvent(QEvent::MouseButtonRelease, centre, centre, Qt::LeftButton,
                                        Qt::NoButton, Qt::NoModifier);
        std::thread user([&, press, release] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            posted = Steady::now().time_since_epoch().count();
            QCoreApplication::postEvent(stop, press);
            QCoreApplication::postEvent(stop, release);
        });
        h.dialogs.answer(QStringLiteral("10000")).answer(QStringLiteral("10000"));
        h.form.Command2_Click();
        const auto ended = Steady::now();
        user.join();
        const Steady::time_point at{Steady::duration(posted.load())};
        latencies.push_back(std::chrono::duration<double, std::milli>(ended - at).count());
    }
    return latencies;
}

// Paints of the picture a second while a run goes on.
double framesPerSecond(Harness &h)
{
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    h.form.picture1()->installEventFilter(&counter);
    const double seconds = h.run(40, 10000);
    h.form.picture1()->removeEventFilter(&counter);
    return counter.paints / seconds;
}

// A run in a process of its own, for its peak resident memory.
struct MemoryRun {
    double peakKiB = 0;
    double seconds = 0;
};

MemoryRun memoryOfRun(int experiments, int points)
{
    QProcess child;
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--memory"), QString::number(experiments), QString::number(points)});
    child.waitForFinished(-1);
    MemoryRun result;
    std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &result.peakKiB,
                &result.seconds);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installJapaneseFontSubstitutes();
    const QStringList args = QCoreApplication::arguments();

    if (args.size() == 4 && args[1] == QLatin1String("--memory")) {
        Harness h;
        const double seconds = h.run(args[2].toInt(), args[3].toInt());
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%ld %f\n", usage.ru_maxrss, seconds);
        return 0;
    }
    const bool quick = args.contains(QLatin1String("--quick"));

    Harness h;
    h.run(1, 10000); // warm up: fonts, the figure's stamp
    const double rate10 = pointsPerSecond(h, 10, 10000, 7);
    const double rate1 = pointsPerSecond(h, 1, 10000, 15);
    const double arithmetic = arithmeticPerSecond();
    const std::vector<double> stops = stopLatencies(h, 20);
    const double fps = framesPerSecond(h);
    const MemoryRun small = memoryOfRun(10, 10000);

    std::printf("| measure | value |\n|---|---|\n");
    std::printf("| points a second, 10 x 10000 (median of 7) | %.0f |\n", rate10);
    std::printf("| points a second, 1 x 10000 (median of 15) | %.0f |\n", rate1);
    std::printf("| points a second, the arithmetic alone | %.0f |\n", arithmetic);
    std::printf("| run / arithmetic alone | %.2f |\n", rate10 / arithmetic);
    std::printf("| Stop latency, median of 20 (ms) | %.3f |\n", median(stops));
    std::printf("| Stop latency, worst of 20 (ms) | %.3f |\n",
                *std::max_element(stops.begin(), stops.end()));
    std::printf("| picture frames painted a second during a run | %.1f |\n", fps);
    std::printf("| peak memory, 10^5 points (KiB) | %.0f |\n", small.peakKiB);
    if (!quick) {
        const MemoryRun large = memoryOfRun(10000, 10000);
        std::printf("| peak memory, 10^8 points (KiB) | %.0f |\n", large.peakKiB);
        std::printf("| the largest run, 10^8 points (s) | %.1f |\n", large.seconds);
    }
    return 0;
}
