#include "clock.h"
#include "cuefolders.h"
#include "displayguard.h"
#include "eventpump.h"
#include "localisation.h"
#include "programlifetime.h"
#include "qtdialogs.h"
#include "sdlcueplayer.h"
#include "windowswitcher.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    quorvex::DisplayGuard noDisplay;
    QApplication app(argc, argv);
    noDisplay.release();
    quorvex::installQtJapaneseTranslations(app);
    quorvex::installJapaneseFontSubstitutes();

    quorvex::ProgramLifetime lifetime;
    quorvex::QtDialogs dialogs;
    quorvex::SdlCuePlayer cues(
        quorvex::cueSearchFolders(QDir::currentPath(), QCoreApplication::applicationDirPath()));
    for (const char *cue : {"pinpon.wav", "endpinpon.wav", "logoff.wav"})
        cues.preload(QString::fromLatin1(cue));
    quorvex::QtEventPump pump(lifetime);
    quorvex::SystemClock clock;

    // The program ends only through its lifetime: hiding the window that
    // is left in a switch must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    quorvex::WindowSwitcher windows(dialogs, cues, pump, clock, lifetime);
    windows.showHelpWindow();
    return app.exec();
}
