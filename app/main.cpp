#include "clock.h"
#include "cuefolders.h"
#include "eventpump.h"
#include "form19.h"
#include "localisation.h"
#include "programlifetime.h"
#include "qtdialogs.h"
#include "sdlcueplayer.h"
#include "services.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
    const quorvex::Services services{dialogs, cues, pump, clock, lifetime};

    quorvex::Form19 mainWindow(services);
    mainWindow.show();
    return app.exec();
}
