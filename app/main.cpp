#include "clock.h"
#include "eventpump.h"
#include "form19.h"
#include "localisation.h"
#include "programlifetime.h"
#include "qtdialogs.h"
#include "sdlcueplayer.h"
#include "services.h"

#include <QApplication>
#include <QDir>

namespace {

// Where the cues are looked for by bare name: the working folder first,
// then the program's own data folder, beside the program in the build tree
// or in the installed data folder.
QStringList cueFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {
        QDir::currentPath(),
        programFolder + QStringLiteral("/sounds"),
        QDir::cleanPath(programFolder + QStringLiteral("/" QUORVEX_BIN_TO_SOUNDS)),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    quorvex::installQtJapaneseTranslations(app);
    quorvex::installJapaneseFontSubstitutes();

    quorvex::ProgramLifetime lifetime;
    quorvex::QtDialogs dialogs;
    quorvex::SdlCuePlayer cues(cueFolders());
    for (const char *cue : {"pinpon.wav", "endpinpon.wav", "logoff.wav"})
        cues.preload(QString::fromLatin1(cue));
    quorvex::QtEventPump pump(lifetime);
    quorvex::SystemClock clock;
    const quorvex::Services services{dialogs, cues, pump, clock, lifetime};

    quorvex::Form19 mainWindow(services);
    mainWindow.show();
    return app.exec();
}
