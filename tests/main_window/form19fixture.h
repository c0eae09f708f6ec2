#pragma once

#include "drawingsurface.h"
#include "fakes.h"
#include "form19.h"
#include "pacedlabel.h"

#include <QPushButton>

namespace quorvex::testing {

// A main window with scripted services; the script is filled in by each
// test.
struct Form19Fixture {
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
    // Runs a whole click with the given answers to the two questions.
    void run(const QString &experiments, const QString &points)
    {
        fakes.dialogs.answer(experiments).answer(points);
        form.Command2_Click();
    }
};

} // namespace quorvex::testing
