#include "app/displayguard.h"
#include "app/localisation.h"
#include "app/sessionplan.h"
#include "app/windowswitcher.h"
#include "desktop/hiddentextfilter.h"
#include "desktop/qtdialogs.h"
#include "desktop/qtprogramlifetime.h"
#include "desktop/qtsliceloop.h"
#include "desktop/systemclock.h"
#include "layout/layoutcontrols.h"
#include "services/clock.h"
#include "services/programlifetime.h"
#include "services/sliceloop.h"
#include "sound/cuefolders.h"
#include "sound/sdlcueplayer.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>

#include <unistd.h>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Before Qt or any thread reads the environment.
    const quorvex::EnvironmentLookup environment = quorvex::processEnvironment();
    const quorvex::SessionPlan session = quorvex::planSession(environment);
    quorvex::applySessionPlan(session);

    quorvex::DisplayGuard noDisplay(environment);
    QApplication app(argc, argv);
    quorvex::finishQtStart(session);
    noDisplay.release();
    quorvex::installHiddenTextFilter();
    quorvex::installQtJapaneseTranslations(app);
    quorvex::installJapaneseFontSubstitutes();
    if (const QByteArray line = quorvex::missingJapaneseFontLine(); !line.isEmpty())
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);

    quorvex::QtProgramLifetime lifetime;
    quorvex::QtDialogs dialogs;
    quorvex::SdlCuePlayer cues(
        quorvex::cueSearchFolders(QDir::currentPath(), QCoreApplication::applicationDirPath()),
        quorvex::allCues(), session.audioDriver, session.pulseSocket);
    quorvex::QtSliceLoop slices(lifetime);
    quorvex::SystemClock clock;

    // The program ends only through its lifetime: hiding the window that
    // is left in a switch must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    quorvex::WindowSwitcher windows(dialogs, cues, slices, clock, lifetime);
    windows.showHelpWindow();
    const int status = app.exec();

    if (!cues.shutDown()) {
        // A sound server that stopped answering holds the player's thread.
        // Ending the process leaves it behind; nothing is lost, since the
        // program writes nothing, and exit handlers must not run beside it.
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
