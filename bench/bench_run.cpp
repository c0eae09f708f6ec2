// Drives the real main window through scripted runs, with the real yield
// and clock, and prints a table of how fast a run goes, how fast Stop is
// honoured, how often the window is painted and how much memory a run
// takes. On the offscreen platform unless QT_QPA_PLATFORM names another
// (xcb under an X server). Not a test: it asserts nothing.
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
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
        const int x = gridCoordinateOfDraw(generator.nextDraw());
        const int y = gridCoordinateOfDraw(generator.nextDraw());
        const bool in = insideCircle(x, y);
        inside += in;
        canvas.circle(float(x), float(y), 3, in ? PaletteColour::LightRed : PaletteColour::Green);
    }
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    if (inside == 0)
        std::puts("");
    return n / seconds;
}

// The irreducible work of a point, with nothing the run could leave out
// and no virtual call: the time of day, the reseed with its cached jump,
// two draws, the whole-number coordinates and inside test, the count, the
// dot's one pixel and the figure mended under the previous dot from a bit
// mask and colour table. What a run can at best reach on this machine.
class Limit {
public:
    Limit()
    {
        constexpr QRgb blank = qRgb(1, 2, 3);
        Canvas figure(size_, QSizeF(3000, 3000), 1.0, blank, QFont());
        drawTargetFigureDotByDot(figure);
        const int pixelCount = size_.width() * size_.height();
        colourAt_.assign(std::size_t(pixelCount), 0);
        drawnAt_.assign(std::size_t(pixelCount) / 64 + 1, 0);
        pixels_.assign(std::size_t(pixelCount), qRgb(255, 255, 255));
        const QRgb *figureBits = reinterpret_cast<const QRgb *>(figure.image().constBits());
        for (int i = 0; i < pixelCount; ++i) {
            if (figureBits[i] != blank) {
                colourAt_[std::size_t(i)] = pixels_[std::size_t(i)] = figureBits[i];
                drawnAt_[std::size_t(i) / 64] |= std::uint64_t(1) << (i % 64);
            }
        }
        // Grid coordinate to pixel row and column, once for the whole lattice.
        for (int g = 0; g < 2001; ++g) {
            column_[std::size_t(g)] = figure.pixelX(500 + g);
            row_[std::size_t(g)] = figure.pixelY(500 + g) * size_.width();
        }
    }

    double perSecond(int n)
    {
        const QRgb inColour = paletteRgb(PaletteColour::LightRed);
        const QRgb outColour = paletteRgb(PaletteColour::Green);
        int inside = 0;
        std::size_t previous = 0;
        const auto start = Steady::now();
        for (int i = 0; i < n; ++i) {
            if (drawnAt_[previous / 64] >> (previous % 64) & 1)
                pixels_[previous] = colourAt_[previous];
            const float reading = float(clock_.secondsSinceMidnight());
            std::uint32_t readingBits = 0;
            std::memcpy(&readingBits, &reading, sizeof readingBits);
            engine_.jump(readingBits);
            const std::uint64_t bx = engine_() >> 8, by = engine_() >> 8;
            const int gx = int((2000 * bx + 8396996608u) >> 24);
            const int gy = int((2000 * by + 8396996608u) >> 24);
            const int dx = gx - 1500, dy = gy - 1500;
            const bool in = dx * dx + dy * dy <= 1000000;
            inside += in;
            previous = std::size_t(row_[std::size_t(gy - 500)] + column_[std::size_t(gx - 500)]);
            pixels_[previous] = in ? inColour : outColour;
        }
        const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
        if (inside == 0 || pixels_[previous] == 0)
            std::puts("");
        return n / seconds;
    }

private:
    const QSize size_{349, 325};
    std::vector<QRgb> colourAt_;
    std::vector<std::uint64_t> drawnAt_;
    std::vector<QRgb> pixels_;
    std::array<int, 2001> column_{}, row_{};
    SystemClock clock_;
    PointGenerator::Engine engine_{0x853c49e6748fea9bULL};
};

// The run and the limit measured in turns, so that a machine whose speed
// drifts from one second to the next (a shared one) slows both alike: the
// share of the limit is the median of the rounds' own shares.
struct AgainstLimit {
    double run = 0, limit = 0, share = 0;
};

AgainstLimit runAgainstLimit(Harness &h, int rounds)
{
    Limit limit;
    std::vector<double> runs, limits, shares;
    for (int i = 0; i < rounds; ++i) {
        runs.push_back(10 * 10000 / h.run(10, 10000));
        limits.push_back(limit.perSecond(2'000'000));
        shares.push_back(runs.back() / limits.back());
    }
    return {median(runs), median(limits), median(shares)};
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

// Paints of the picture a second while a run goes on, over a run of
// about a second: a shorter one counts mostly the paint its end forces.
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
    const double seconds = h.run(2000, 10000);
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
    // Offscreen unless told otherwise: QT_QPA_PLATFORM=xcb measures the
    // same under an X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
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
    const AgainstLimit rate10 = runAgainstLimit(h, 9);
    const double rate1 = pointsPerSecond(h, 1, 10000, 15);
    const double arithmetic = arithmeticPerSecond();
    const std::vector<double> stops = stopLatencies(h, 20);
    const double fps = framesPerSecond(h);
    const MemoryRun small = memoryOfRun(10, 10000);

    std::printf("| measure | value |\n|---|---|\n");
    std::printf("| points a second, 10 x 10000 (median of 9) | %.0f |\n", rate10.run);
    std::printf("| points a second, 1 x 10000 (median of 15) | %.0f |\n", rate1);
    std::printf("| points a second, the arithmetic alone | %.0f |\n", arithmetic);
    std::printf("| run / arithmetic alone | %.2f |\n", rate10.run / arithmetic);
    std::printf("| points a second, the irreducible work alone (the limit, median of 9) | %.0f |\n",
                rate10.limit);
    std::printf("| run / limit (median of 9 rounds, each run then limit) | %.2f |\n", rate10.share);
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
