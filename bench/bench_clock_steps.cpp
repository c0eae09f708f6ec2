// Steps the time of day under a running run and prints one row of a
// Markdown table: the longest gap between two paints of the picture from
// 0.2 s before the step to 1 s after it, how soon a click on Stop 0.15 s
// after the step is honoured, or, without Stop, whether a run that spans
// the step plots all its points. Not a test: it asserts nothing. Meant to
// run under libfaketime, one case at a time, from bench/clock-steps.sh,
// which says how to read the row.
//
//   bench_clock_steps --label TEXT --step-at EPOCH [--shift SECONDS] [--no-stop]
//
// EPOCH is the moment of the step as the faked clock's seconds since the
// epoch. Without --shift the step is one the time of day takes by itself
// there (midnight, the end of summer time); with it the bench sets the
// clock by SECONDS at that moment, by rewriting the offset "+SECONDS" in
// the file FAKETIME_TIMESTAMP_FILE names, which libfaketime then reads at
// the next clock read (FAKETIME_NO_CACHE=1). The steady clock must stay
// true (FAKETIME_DONT_FAKE_MONOTONIC=1): the bench times everything on it,
// and the event loop's timers run on it.
#include "bench/benchharness.h"
#include "desktop/systemclock.h"
#include "layout/layoutcontrols.h"
#include "main_window/form19.h"
#include "widgets/drawingsurface.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quorvex;
using namespace quorvex::bench;
using namespace std::chrono_literals;

namespace {

constexpr int pointsPerExperiment = 10000;
constexpr auto gapsFrom = 200ms;  // before the step
constexpr auto gapsUntil = 1s;    // after the step
constexpr auto stopAfter = 150ms; // after the step
constexpr auto startBefore = 300ms;
// The time of day is shown this long before and after the step, so that
// the two readings would differ by twice this without one.
constexpr auto readAround = 50ms;

struct Options {
    QString label;
    double stepAt = 0;
    std::optional<double> shift;
    bool stop = true;
};

std::optional<Options> parse(const QStringList &args)
{
    Options options;
    bool haveStep = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (arg == QLatin1String("--no-stop")) {
            options.stop = false;
        } else if (arg == QLatin1String("--label") && hasValue) {
            options.label = args[++i];
        } else if (arg == QLatin1String("--step-at") && hasValue) {
            options.stepAt = args[++i].toDouble(&ok);
            haveStep = ok;
        } else if (arg == QLatin1String("--shift") && hasValue) {
            options.shift = args[++i].toDouble(&ok);
        } else {
            return std::nullopt;
        }
        if (!ok)
            return std::nullopt;
    }
    if (!haveStep || options.label.isEmpty())
        return std::nullopt;
    return options;
}

double epochNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// What the run's clock reads, and the date it belongs to: a step of a
// whole day leaves the first alone and shows only in the second.
std::string timeOfDay(SystemClock &clock)
{
    const double seconds = clock.secondsSinceMidnight();
    const double epoch = epochNow();
    const auto whole = std::time_t(std::floor(epoch));
    tm local{};
    localtime_r(&whole, &local);
    char date[64];
    std::strftime(date, sizeof date, "%F %T", &local);
    char zone[16];
    std::strftime(zone, sizeof zone, "%Z", &local);
    char text[160];
    std::snprintf(text, sizeof text, "%.3f (%s.%03d %s)", seconds, date,
                  int((epoch - double(whole)) * 1000), zone);
    return text;
}

// Moves libfaketime's clock by `seconds`, by adding them to the offset
// "+SECONDS" its file holds. Not a start-at "@DATE": libfaketime starts
// that afresh whenever a thread first reads the clock after the file has
// changed, so every thread that reads it would step the clock again.
// Written beside and renamed over, so that no clock read finds the file
// half written.
bool setClockBy(double seconds)
{
    const char *path = std::getenv("FAKETIME_TIMESTAMP_FILE");
    if (!path) {
        std::fprintf(stderr, "bench_clock_steps: --shift needs FAKETIME_TIMESTAMP_FILE\n");
        return false;
    }
    std::string content;
    std::getline(std::ifstream(path), content);
    const char *number = content.c_str();
    char *end = nullptr;
    errno = 0;
    const double offset = std::strtod(number, &end);
    if ((*number != '+' && *number != '-') || *end != '\0' || errno != 0) {
        std::fprintf(stderr, "bench_clock_steps: %s holds \"%s\", not an offset \"+SECONDS\"\n",
                     path, content.c_str());
        return false;
    }
    char next[64];
    std::snprintf(next, sizeof next, "%+.6f", offset + seconds);
    const std::string written = std::string(path) + ".step";
    std::ofstream(written) << next << '\n';
    return std::rename(written.c_str(), path) == 0;
}

// Every paint of the picture, on the user-interface thread.
struct PaintTimes : QObject {
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            at.push_back(Steady::now());
        return false;
    }
    std::vector<Steady::time_point> at;
};

// The longest time from `from` to `until` in which the picture was not
// painted: from the last paint before `from` (or `from`) through each
// paint in between to `until`.
double longestGapMs(const std::vector<Steady::time_point> &paints, Steady::time_point from,
                    Steady::time_point until)
{
    Steady::time_point previous = from;
    Steady::duration longest{0};
    for (const Steady::time_point paint : paints) {
        if (paint <= from) {
            previous = paint;
            continue;
        }
        if (paint >= until)
            break;
        longest = std::max(longest, paint - previous);
        previous = paint;
    }
    longest = std::max(longest, until - previous);
    return std::chrono::duration<double, std::milli>(longest).count();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installJapaneseFontSubstitutes();
    const std::optional<Options> options = parse(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr, "usage: bench_clock_steps --label TEXT --step-at EPOCH "
                             "[--shift SECONDS] [--no-stop]\n");
        return 2;
    }

    // The step on the steady clock, which the faked time does not move.
    const auto step =
        Steady::now() + std::chrono::duration_cast<Steady::duration>(
                            std::chrono::duration<double>(options->stepAt - epochNow()));
    const double secondsToStep = std::chrono::duration<double>(step - Steady::now()).count();
    if (secondsToStep < 0.3 || secondsToStep > 10) {
        std::fprintf(stderr,
                     "bench_clock_steps: the step is %.1f s away; the faked clock should "
                     "start a second or two before it (bench/clock-steps.sh)\n",
                     secondsToStep);
        return 2;
    }

    Harness h;
    h.rate(1, pointsPerExperiment); // warm up: fonts, the figure's stamp
    // Without Stop, a run that would go on to a little past the window of
    // gaps at the pace measured here, so that the step falls inside it.
    int experiments = 10000;
    if (!options->stop) {
        const double rate = h.rate(10, pointsPerExperiment);
        const double seconds =
            std::chrono::duration<double>(step + gapsUntil - Steady::now()).count() + 0.2;
        experiments = std::clamp(int(std::ceil(rate * seconds / pointsPerExperiment)), 1, 10000);
    }

    QPushButton *stop = h.form.command(4);
    // Made here: events belong to the user-interface thread; the simulated
    // user only hands them to the queue.
    const QPointF centre(stop->width() / 2.0, stop->height() / 2.0);
    auto press = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, centre, centre,
                                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    auto release = std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, centre, centre,
                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier);

    // The run starts a little before the step, whatever the warm-up took,
    // so that even a run as quick as the largest one here spans it.
    std::this_thread::sleep_until(step - startBefore);

    PaintTimes paints;
    h.form.picture1()->installEventFilter(&paints);
    const std::int64_t before = h.form.run().pointsScattered();
    const auto started = Steady::now();
    h.click(experiments, pointsPerExperiment);
    if (step - started < gapsFrom)
        std::fprintf(stderr,
                     "bench_clock_steps: the run started only %.3f s before the step; the gaps "
                     "are counted from its start\n",
                     std::chrono::duration<double>(step - started).count());

    // The world outside: the clock, then the user's click, from another
    // thread, so that they come while a slice may be running.
    std::atomic<Steady::time_point::rep> posted{0};
    std::atomic<bool> stepped{true};
    std::thread world([&] {
        SystemClock clock;
        std::this_thread::sleep_until(step - readAround);
        const std::string early = timeOfDay(clock);
        std::this_thread::sleep_until(step);
        if (options->shift)
            stepped = setClockBy(*options->shift);
        std::this_thread::sleep_until(step + readAround);
        const std::string late = timeOfDay(clock);
        std::fprintf(stderr, "bench_clock_steps: %s: the time of day %s, then %s\n",
                     qPrintable(options->label), early.c_str(), late.c_str());
        if (!options->stop)
            return;
        std::this_thread::sleep_until(step + stopAfter);
        posted = Steady::now().time_since_epoch().count();
        QCoreApplication::postEvent(stop, press.release());
        QCoreApplication::postEvent(stop, release.release());
    });
    h.untilRunEnds();
    const auto ended = Steady::now();
    h.form.picture1()->removeEventFilter(&paints);
    world.join();
    h.settle();
    if (!stepped)
        return 1;

    const double gapMs = longestGapMs(paints.at, std::max(step - gapsFrom, started),
                                      std::min(step + gapsUntil, ended));
    char stopText[64] = "—";
    char plotted[128] = "—";
    if (options->stop) {
        const Steady::time_point at{Steady::duration(posted.load())};
        if (posted.load() == 0 || at > ended)
            std::snprintf(stopText, sizeof stopText, "the run ended before Stop");
        else
            std::snprintf(stopText, sizeof stopText, "%.1f",
                          std::chrono::duration<double, std::milli>(ended - at).count());
    } else {
        const std::int64_t scattered = h.form.run().pointsScattered() - before;
        const std::int64_t total = std::int64_t(experiments) * pointsPerExperiment;
        const double endedAfter = std::chrono::duration<double>(ended - step).count();
        if (scattered == total)
            std::snprintf(plotted, sizeof plotted, "all %lld, the run ended %.2f s after the step",
                          static_cast<long long>(total), endedAfter);
        else
            std::snprintf(
                plotted, sizeof plotted, "%lld of %lld, the run ended %.2f s after the step",
                static_cast<long long>(scattered), static_cast<long long>(total), endedAfter);
    }
    char run[64];
    std::snprintf(run, sizeof run, "%d x %d, %s", experiments, pointsPerExperiment,
                  options->stop ? "Stop 0.15 s after the step" : "no Stop");
    std::printf("| %s | %s | %.0f | %s | %s |\n", qPrintable(options->label), run, gapMs, stopText,
                plotted);
    return 0;
}
