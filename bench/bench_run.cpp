// Drives the real main window through scripted runs, with the real slice
// loop and clock, and prints a table: how fast a run goes, against what the
// same visible work costs at best on this machine, how fast Stop is
// honoured, how often the picture is painted, how much memory a run takes
// and how often a point's seed is not the time of day it was scattered at.
// On the offscreen platform unless QT_QPA_PLATFORM names another (xcb under
// an X server). Not a test: it asserts nothing.
//
//   bench_run              everything, the largest run (10^8 points) included
//   bench_run --quick      without the largest run, shorter seed audits
//   bench_run --memory E P one run of E x P points; prints its peak resident
//                          memory (KiB) and seconds (what the table's memory
//                          rows start, and a run to put under perf)
#include "bench/benchharness.h"
#include "desktop/qtprogramlifetime.h"
#include "desktop/qtsliceloop.h"
#include "desktop/systemclock.h"
#include "drawing/canvas.h"
#include "drawing/dotpen.h"
#include "drawing/palette.h"
#include "experiment/figuredrawing.h"
#include "experiment/pointscatter.h"
#include "layout/layoutcontrols.h"
#include "main_window/form19.h"
#include "rules/estimates.h"
#include "rules/pointgenerator.h"
#include "rules/pointpacing.h"
#include "rules/targetfigure.h"
#include "services/clock.h"
#include "services/programlifetime.h"
#include "services/sliceloop.h"
#include "tests/support/fakes.h"
#include "widgets/drawingsurface.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <thread>
#include <type_traits>
#include <vector>

using namespace quorvex;
using namespace quorvex::bench;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The clock the honest limit reads, the system's, with the latest time of
// day that anyone read from it kept for the seed audit.
class RecordingClock final : public Clock {
public:
    double secondsSinceMidnight() override { return latest = system_.secondsSinceMidnight(); }
    double steadySeconds() override { return system_.steadySeconds(); }

    double latest = 0;

private:
    SystemClock system_;
};

// What the limit does around each point when it is timed: nothing.
struct NoAudit : NoScatterAudit {
    void plotted(int /*count*/) {}
};

// Every 997th point worked out, the latest reading of the time of day
// before it was worked out (the run's own, or one the audit takes just
// before it) and a reading just after it: the time of day at the point
// lies between the two, so its seed is fresh when it is the float of
// either, and stale when it is neither. The verdicts of a batch count
// once the batch is plotted; those of a batch that is done again are
// dropped with it. 997 is prime, so the samples do not fall in step with
// batches or slices.
struct SeedAudit {
    static constexpr int every = 997;

    explicit SeedAudit(RecordingClock &clock) : clock(clock) {}

    void batch()
    {
        sampledInBatch = 0;
        staleInBatch = 0;
    }
    void computed(float seed, int /*index*/)
    {
        if (--countdown == 1) {
            clock.secondsSinceMidnight(); // just before the sampled point
            return;
        }
        if (countdown > 0)
            return;
        countdown = every;
        const double before = clock.latest;
        const double after = clock.secondsSinceMidnight();
        ++sampledInBatch;
        staleInBatch += seed != float(before) && seed != float(after);
    }
    void plotted(int /*count*/)
    {
        sampled += sampledInBatch;
        stale += staleInBatch;
        batch();
    }

    RecordingClock &clock;
    int countdown = every;
    std::int64_t sampledInBatch = 0, staleInBatch = 0;
    std::int64_t sampled = 0;
    std::int64_t stale = 0;
};

// The honest limit: the visible work of a run with no widget, no label and
// no event but one pump a slice, what a run could at best reach on this
// machine. The points go through the run's own loop, PointScatter and
// plotPoints, with its clock readings and its check of every batch's seed,
// so the limit is held to the run's staleness guarantee and no looser one;
// only what surrounds the loop is the limit's own. Per run the picture
// cleared and the figure put down; per experiment the square put back as
// the run puts it back, the estimate and the running average. Once a
// slice of half a millisecond, as in the run, Stop is looked at, the
// labels' numbers are stored and the event queue is pumped once: Stop can
// change only in the pump, and the labels show only what a frame finds, so
// doing either for every point would add work that shows nothing.
class Limit {
public:
    // On a canvas of the picture's size and scale.
    explicit Limit(const DrawingSurface &picture)
        : canvas_(picture.canvas().image().size(), picture.canvas().units(),
                  picture.devicePixelRatioF(), qRgb(255, 255, 255), QFont())
    {
    }

    template <class Audit>
    double rate(int experiments, int points, Audit &audit)
    {
        const auto start = Steady::now();
        const std::int64_t scattered = run(experiments, points, audit);
        return double(scattered) / secondsSince(start);
    }
    double rate(int experiments, int points)
    {
        NoAudit none;
        return rate(experiments, points, none);
    }

    // Whole experiments of `points` until `total` points or `seconds` have
    // gone by; the points scattered.
    template <class Audit>
    std::int64_t runFor(std::int64_t total, double seconds, int points, Audit &audit)
    {
        const auto start = Steady::now();
        std::int64_t scattered = 0;
        while (scattered < total && secondsSince(start) < seconds)
            scattered += run(1, points, audit);
        return scattered;
    }

    RecordingClock &clock() { return clock_; }

private:
    struct LabelNumbers {
        int pointIndex, pointCount, inside;
    };

    template <class Audit>
    std::int64_t run(int experiments, int points, Audit &audit)
    {
        scatter_.reset();
        double estimateSum = 0;
        std::int64_t scattered = 0;
        int experiment = 1;
        canvas_.clear();
        DrawTargetFigure(canvas_);
        beginExperiment();
        for (;;) {
            // Set only by a handler, which runs only in the pump below.
            if (stopFlag_ != 0)
                break;
            const double sliceEnd = scatter_.read() + PointPacing::sliceSeconds;
            bool firstOfSlice = true;
            bool done = false;
            while (scatterPoints(sliceEnd, firstOfSlice, points, audit)) {
                scattered += points;
                estimates_[std::size_t(experiment)] =
                    experimentEstimate(std::int16_t(inside_), std::int16_t(points));
                estimateSum += estimates_[std::size_t(experiment)];
                average_ = estimateSum / experiment;
                if (experiment == experiments) {
                    done = true;
                    break;
                }
                ++experiment;
                beginExperiment();
                scatter_.read();
            }
            if (pointIndex_ > 0)
                labels_ = {pointIndex_, points, inside_};
            if (done)
                break;
            QCoreApplication::processEvents();
        }
        return scattered;
    }

    // As the run's: only the square is put back, since no dot falls
    // outside it.
    void beginExperiment()
    {
        restoreTargetSquare(canvas_);
        pointIndex_ = 0;
        inside_ = 0;
    }

    // As the run's: batches until the slice is over (false) or the
    // experiment's last point is down (true). Kept out of the loop of
    // slices, as the run's is.
    template <class Audit>
    [[gnu::noinline]] bool scatterPoints(double sliceEnd, bool &firstOfSlice, int points,
                                         Audit &audit)
    {
        DotPen pen(canvas_, targetFigureStamp(canvas_), dotRadius);
        scatter_.scatter(
            generator_, points - pointIndex_, sliceEnd, firstOfSlice,
            [&](float, const GridPoint *batch, int count) {
                inside_ += plotPoints(pen, batch, count);
                pointIndex_ += count;
                audit.plotted(count);
            },
            audit);
        return pointIndex_ == points;
    }

    static constexpr float dotRadius = 3.0f;

    Canvas canvas_;
    RecordingClock clock_;
    PointGenerator generator_;
    PointScatter scatter_{clock_};
    int pointIndex_ = 0, inside_ = 0, stopFlag_ = 0;
    LabelNumbers labels_{0, 0, 0};
    double average_ = 0;
    std::vector<double> estimates_ = std::vector<double>(10001, 0.0);
};

// The run and the limit in turns, so that a machine whose speed drifts
// from one second to the next (a shared one) slows both alike: the share
// is the median of the rounds' own shares, not a share of two medians.
struct AgainstLimit {
    double runRate = 0, share = 0;
};

AgainstLimit runAgainstLimit(Harness &h, int rounds, int experiments)
{
    Limit limit(*h.form.picture1());
    std::vector<double> runs, shares;
    for (int i = 0; i < rounds; ++i) {
        runs.push_back(h.rate(experiments, 10000));
        shares.push_back(runs.back() / limit.rate(experiments, 10000));
    }
    return {median(runs), median(shares)};
}

// The moment a run is seen to have ended: the end's first change to the
// window, 終了 enabled again, comes right after the run stops running, and
// a filter on that one button adds nothing to the run.
struct EndWatch : QObject {
    explicit EndWatch(const Form19 &form) : form(form) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && !seen && !form.run().running()) {
            at = Steady::now();
            seen = true;
        }
        return false;
    }
    const Form19 &form;
    Steady::time_point at;
    bool seen = false;
};

// Clicks Stop at random moments of the largest run, as a user's click
// arrives: from another thread, into the event queue, while a slice may be
// running. Measured from the moment the click is posted to the moment the
// run is no longer running.
std::vector<double> stopLatencies(Harness &h, int stops)
{
    std::mt19937 random(7);
    std::vector<double> latencies;
    QPushButton *exit = h.form.command(1);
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
        h.click(10000, 10000);
        EndWatch end(h.form);
        exit->installEventFilter(&end);
        std::thread user([&, press, release] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            posted = Steady::now().time_since_epoch().count();
            QCoreApplication::postEvent(stop, press);
            QCoreApplication::postEvent(stop, release);
        });
        h.untilRunEnds();
        const auto afterPass = Steady::now();
        exit->removeEventFilter(&end);
        h.settle();
        user.join();
        const Steady::time_point at{Steady::duration(posted.load())};
        // The pass is the fallback should the end no longer enable 終了.
        latencies.push_back(
            std::chrono::duration<double, std::milli>((end.seen ? end.at : afterPass) - at)
                .count());
    }
    return latencies;
}

// Paints of the picture a second while a run goes on, over a run of about
// a second at the rate measured: a shorter one counts mostly the paint its
// end forces.
double framesPerSecond(Harness &h, double pointsPerSecond)
{
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    const int experiments = std::clamp(int(pointsPerSecond / 10000), 1, 10000);
    h.form.picture1()->installEventFilter(&counter);
    const auto start = Steady::now();
    h.click(experiments, 10000);
    h.untilRunEnds();
    const double seconds = secondsSince(start);
    h.form.picture1()->removeEventFilter(&counter);
    h.settle();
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

// Threads that only spin, so that the bench's thread is preempted as on a
// loaded machine: one for each core, free to run on any, and where the
// bench is pinned, as many again on the bench's own CPUs, since the free
// ones alone would mostly find an idle core elsewhere. A thread starts
// with its creator's CPUs, so the free ones are widened to all.
class BusyMachine {
public:
    BusyMachine()
    {
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        cpu_set_t own;
        CPU_ZERO(&own);
        sched_getaffinity(0, sizeof own, &own);
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        pinned_ = CPU_COUNT(&own) < online;
        cpu_set_t all;
        CPU_ZERO(&all);
        for (long cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu)
            CPU_SET(int(cpu), &all);
        for (int i = 0; i < cores; ++i) {
            spin();
            if (pinned_ &&
                pthread_setaffinity_np(spinners_.back().native_handle(), sizeof all, &all) != 0)
                widened_ = false;
        }
        if (pinned_)
            for (int i = 0; i < cores; ++i)
                spin();
    }
    ~BusyMachine()
    {
        stop_ = true;
        for (std::thread &spinner : spinners_)
            spinner.join();
    }
    BusyMachine(const BusyMachine &) = delete;
    BusyMachine &operator=(const BusyMachine &) = delete;

    int threads() const { return int(spinners_.size()); }
    bool pinned() const { return pinned_; }
    bool widened() const { return widened_; }

private:
    void spin()
    {
        spinners_.emplace_back([this] {
            while (!stop_.load(std::memory_order_relaxed)) {
            }
        });
    }

    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
    bool pinned_ = false;
    bool widened_ = true;
};

struct StaleCount {
    std::int64_t points = 0, sampled = 0, stale = 0;
};

StaleCount staleSeeds(const DrawingSurface &picture, std::int64_t points, double seconds)
{
    Limit limit(picture);
    SeedAudit audit(limit.clock());
    StaleCount count;
    count.points = limit.runFor(points, seconds, 10000, audit);
    count.sampled = audit.sampled;
    count.stale = audit.stale;
    return count;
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
        const auto start = Steady::now();
        h.click(args[2].toInt(), args[3].toInt());
        h.untilRunEnds();
        const double seconds = secondsSince(start);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%ld %f\n", usage.ru_maxrss, seconds);
        return 0;
    }
    const bool quick = args.contains(QLatin1String("--quick"));

    Harness h;
    h.rate(1, 10000); // warm up: fonts, the figure's stamp
    const AgainstLimit rate10 = runAgainstLimit(h, 9, 10);
    AgainstLimit largest;
    if (!quick)
        largest = runAgainstLimit(h, 3, 10000);
    const std::vector<double> stops = stopLatencies(h, 20);
    const double fps = framesPerSecond(h, rate10.runRate);
    const MemoryRun small = memoryOfRun(10, 10000);
    MemoryRun large;
    if (!quick)
        large = memoryOfRun(10000, 10000);

    // Up to 10^8 points or 10 s each, so that the loaded audit, at a
    // fraction of a core, still ends.
    const std::int64_t auditPoints = quick ? 10'000'000 : 100'000'000;
    const double auditSeconds = quick ? 2.0 : 10.0;
    const StaleCount idle = staleSeeds(*h.form.picture1(), auditPoints, auditSeconds);
    StaleCount loaded;
    int spinners = 0;
    bool pinned = false, widened = true;
    {
        const BusyMachine busy;
        spinners = busy.threads();
        pinned = busy.pinned();
        widened = busy.widened();
        loaded = staleSeeds(*h.form.picture1(), auditPoints, auditSeconds);
    }

    std::printf("| measure | value |\n|---|---|\n");
    std::printf("| points a second, 10 x 10000 (median of 9) | %.0f |\n", rate10.runRate);
    std::printf("| run / limit (median of 9 rounds, each run then limit) | %.2f |\n", rate10.share);
    if (!quick) {
        std::printf("| the largest run, 10^8 points (s) | %.2f |\n", large.seconds);
        std::printf("| the largest run / limit (median of 3 rounds) | %.2f |\n", largest.share);
    }
    std::printf("| Stop latency, median of 20 (ms) | %.3f |\n", median(stops));
    std::printf("| Stop latency, worst of 20 (ms) | %.3f |\n",
                *std::max_element(stops.begin(), stops.end()));
    std::printf("| picture frames painted a second during a run | %.1f |\n", fps);
    std::printf("| peak memory, 10^5 points (KiB) | %.0f |\n", small.peakKiB);
    if (!quick)
        std::printf("| peak memory, 10^8 points (KiB) | %.0f |\n", large.peakKiB);
    std::printf("| stale seeds / sampled points, idle (%lld points) | %lld / %lld |\n",
                static_cast<long long>(idle.points), static_cast<long long>(idle.stale),
                static_cast<long long>(idle.sampled));
    std::printf("| stale seeds / sampled points, %d spinning threads%s (%lld points) | %lld / "
                "%lld |\n",
                spinners,
                pinned ? (widened ? ", half on the bench's CPU" : ", all on the bench's CPU") : "",
                static_cast<long long>(loaded.points), static_cast<long long>(loaded.stale),
                static_cast<long long>(loaded.sampled));
    return 0;
}
