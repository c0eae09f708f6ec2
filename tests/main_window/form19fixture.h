#pragma once

#include "main_window/form19.h"
#include "tests/support/windowfakes.h"
#include "widgets/drawingsurface.h"
#include "widgets/pacedlabel.h"

#include <QPushButton>

namespace quorvex::testing {

// A main window with scripted services, its clock timed by the run's
// points; the script is filled in by each test.
struct Form19Fixture {
    Form19Fixture()
    {
        fakes.clock.points = [this] { return form.run().pointsWorkedOut(); };
    }

    FakeServices fakes;
    Form19 form{fakes.services()};

    // "Exit Experiment HELP Stop Explanation" as 1 and 0.
    QString buttons() const
    {
        QString states;
        for (int n = 1; n <= 5; ++n)
            states += form.command(n)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return states;
    }
    QString label(int n) const { return form.label(n)->caption(); }
    const QImage &image() const { return form.picture1()->canvas().image(); }
    // A click on Experiment, and the event loop until the run is over.
    void click()
    {
        form.Command2_Click();
        fakes.slices.runUntilIdle();
    }
    // A whole click with the given answers to the two questions.
    void run(const QString &experiments, const QString &points)
    {
        fakes.dialogs.answer(experiments).answer(points);
        click();
    }
};

} // namespace quorvex::testing
